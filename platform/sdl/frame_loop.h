#pragma once
// The desktop frame loop, one drawn frame at a time: the events of the frame handed to the world, a step
// that draws, then the wait for the frame's pace (Platform::EndFrame, Platform::WaitForPress). A press
// that arrives during the wait is not left for the next frame: it is handed to the world at once with a
// step that does not draw, so a tile sounds from the moment it was touched rather than up to a frame
// later. The next drawn frame shows what that step did. Steps are timed on the world's clock.

#include <atomic>
#include <cstdint>

namespace Engine {
class World;
}

namespace Sdl {

class Platform;

class FrameLoop {
public:
    static constexpr double LONGEST_FRAME_SECONDS = 0.25;  // a longer stall (window dragged, debugger) counts as this

    // Both must outlive the loop.
    FrameLoop(Platform& platform, Engine::World& world);

    // One drawn frame and the wait after it, with the presses of the wait handled as they come. False
    // once the world was asked to quit (by the window, or by `stop` when given and set).
    bool RunFrame(const std::atomic<bool>* stop = nullptr);

    std::uint64_t Frames() const { return frames; }          // drawn frames
    std::uint64_t InputSteps() const { return inputSteps; }  // steps taken for presses between them

private:
    float Delta();
    bool Quitting(const std::atomic<bool>* stop);

    Platform& platform;
    Engine::World& world;
    double last = -1.0;
    std::uint64_t frames = 0;
    std::uint64_t inputSteps = 0;
};

}  // namespace Sdl
