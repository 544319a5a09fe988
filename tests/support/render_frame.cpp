#include "tests/support/render_frame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/world.h"

namespace Testing {

std::unique_ptr<Sdl::Platform> MakeOffscreenPlatform(std::string& error) {
    const Sdl::PlatformOptions options = Sdl::PlatformOptions::Offscreen();
    return Sdl::Platform::Create(options, error);
}

std::unique_ptr<Engine::World> MakeDrawingWorld(Sdl::Platform& platform) {
    Engine::WorldOptions worldOptions;
    worldOptions.graphics = &platform.GetGraphics();
    auto world = std::make_unique<Engine::World>(worldOptions);
    if (const auto font = Sdl::Graphics::SystemFont(true); !font.empty())
        platform.GetGraphics().SetDefaultFont(platform.GetGraphics().LoadFont(font));
    return world;
}

Sdl::Image CaptureFrame(Sdl::Platform& platform, Engine::World& world, const char* name, const char* folderVariable) {
    world.Step();
    Sdl::Graphics& graphics = platform.GetGraphics();
    graphics.CaptureNextFrame();
    graphics.Render(world.GetDrawList());
    EXPECT_NE(graphics.CapturedFrame(), nullptr);
    Sdl::Image frame = graphics.CapturedFrame() ? *graphics.CapturedFrame() : Sdl::Image{};
    if (const char* folder = std::getenv(folderVariable)) {
        std::string error;
        Sdl::Platform::SavePng(frame, std::filesystem::path(folder) / (std::string(name) + ".png"), error);
    }
    return frame;
}

Engine::Color AtReference(const Sdl::Image& frame, float x, float y) {
    return frame.At(static_cast<int>(x / 2), static_cast<int>(y / 2));
}

void RenderTest::SetUp() {
    std::string error;
    platform = MakeOffscreenPlatform(error);
    ASSERT_NE(platform, nullptr) << error;
    world = MakeDrawingWorld(*platform);
}

void RenderTest::TearDown() {
    world.reset();
    platform.reset();
}

}  // namespace Testing
