#pragma once
// Frames of a world drawn by the desktop renderer (offscreen driver, software), for render checks.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/types.h"
#include "platform/sdl/sdl_platform.h"

namespace Engine {
class World;
}

namespace Testing {

// The desktop platform on the offscreen driver, drawing in software without vsync at the default window
// size (half the reference screen); null with the reason in `error`.
std::unique_ptr<Sdl::Platform> MakeOffscreenPlatform(std::string& error);

// A world drawing on `platform`, with the system's bold UI font as its default font when one is installed.
std::unique_ptr<Engine::World> MakeDrawingWorld(Sdl::Platform& platform);

// Steps `world` once, renders its draw list on `platform` and reads the frame back. When the environment
// variable `folderVariable` names a folder, the frame is also written there as <name>.png to look at.
Sdl::Image CaptureFrame(Sdl::Platform& platform, Engine::World& world, const char* name, const char* folderVariable);

// A test that draws: before each test the offscreen platform (the test fails without one) and a drawing
// world on it; after it the world goes, then the platform.
class RenderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<Sdl::Platform> platform;
    std::unique_ptr<Engine::World> world;
};

// The pixel of a reference-screen point (1080 x 1920) in a frame of the default window, half that size.
Engine::Color AtReference(const Sdl::Image& frame, float x, float y);

}  // namespace Testing
