#pragma once
// A fresh world per test with the UI input service, fake text metrics and finger helpers. The UI
// camera maps world units to reference-screen pixels, so positions below are screen pixels.

#include <gtest/gtest.h>

#include "engine/input.h"
#include "engine/world.h"
#include "tests/ui/fake_graphics.h"
#include "ui/ui_input.h"

namespace UiTest {

class UiWorld : public testing::Test {
protected:
    UiWorld() : world(Options(graphics)) { Ui::UiInput::Instance(); }

    static Engine::WorldOptions Options(FakeGraphics& g) {
        Engine::WorldOptions options;
        options.graphics = &g;
        return options;
    }

    void Finger(Engine::TouchPhase phase, Engine::Vec2 at, int finger = 0) {
        world.GetInput().QueueTouch(finger, phase, at, world.GetTime().RealtimeSinceStartup());
        world.Step();
    }
    void Down(Engine::Vec2 at, int finger = 0) { Finger(Engine::TouchPhase::Began, at, finger); }
    void Move(Engine::Vec2 at, int finger = 0) { Finger(Engine::TouchPhase::Moved, at, finger); }
    void Up(Engine::Vec2 at, int finger = 0) { Finger(Engine::TouchPhase::Ended, at, finger); }
    void Tap(Engine::Vec2 at, int finger = 0) {
        Down(at, finger);
        Up(at, finger);
    }
    void Steps(int frames) {
        for (int i = 0; i < frames; ++i) world.Step();
    }
    void Key(Engine::Key key) {
        world.GetInput().QueueKey(key, true, world.GetTime().RealtimeSinceStartup());
        world.Step();
        world.GetInput().QueueKey(key, false, world.GetTime().RealtimeSinceStartup());
        world.Step();
    }

    FakeGraphics graphics;
    Engine::World world;
};

}  // namespace UiTest
