#include "platform/sdl/frame_loop.h"

#include <algorithm>

#include "engine/world.h"
#include "platform/sdl/sdl_platform.h"

namespace Sdl {

FrameLoop::FrameLoop(Platform& platform_, Engine::World& world_) : platform(platform_), world(world_) {}

float FrameLoop::Delta() {
    const double now = world.GetTime().Clock().Realtime();
    const double delta = last < 0.0 ? 0.0 : std::clamp(now - last, 0.0, LONGEST_FRAME_SECONDS);
    last = now;
    return static_cast<float>(delta);
}

bool FrameLoop::Quitting(const std::atomic<bool>* stop) {
    if (stop && stop->load()) world.RequestQuit();
    return world.QuitRequested();
}

bool FrameLoop::RunFrame(const std::atomic<bool>* stop) {
    platform.PumpEvents(world);
    if (Quitting(stop)) return false;
    world.Step(Delta());
    ++frames;
    if (world.QuitRequested()) return false;
    platform.EndFrame();
    while (platform.WaitForPress()) {
        platform.PumpEvents(world);
        if (Quitting(stop)) return false;
        world.StepWithoutDrawing(Delta());
        ++inputSteps;
    }
    return !world.QuitRequested();
}

}  // namespace Sdl
