#pragma once
// A fresh World per test, with an empty scene "Test" loaded to build nodes in, stepped by its own fake
// clock at exactly 1/60 s per frame.

#include <gtest/gtest.h>

#include <string>

#include "engine/world.h"

namespace Testing {

class WorldFixture : public ::testing::Test {
protected:
    WorldFixture();

    // Runs `frames` frames of 1/60 s.
    void StepFrames(int frames = 1);
    // The root of the loaded "Test" scene.
    Engine::Node& Scene();
    // A new node under the test scene.
    Engine::Node& AddNode(std::string name = "Node");

    Engine::World world;
};

}  // namespace Testing
