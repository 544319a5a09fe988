#pragma once
// 60 frames a second: after each presented frame, how long to wait before the next. When presenting
// waits for a 60 Hz display (vsync) nothing more is needed; otherwise, or once presents keep returning
// much sooner than 1/60 s (a virtual display, a driver that ignores vsync), a timer keeps the pace.
// A frame that was not presented (the picture had not changed) waited for nothing, so the timer paces
// it even while presents wait for the display.
// Times are ticks of a steady counter with `ticksPerSecond` ticks a second.

#include <cstdint>

namespace Sdl {

class FramePacer {
public:
    static constexpr int FAST_FRAMES_BEFORE_TIMER = 30;

    FramePacer(std::uint64_t ticksPerSecond, bool presentWaitsForDisplay)
        : period(ticksPerSecond / 60), useTimer(!presentWaitsForDisplay) {}

    // Called at the end of a frame, with the counter now and whether the frame was presented; the ticks
    // to wait before starting the next frame.
    std::uint64_t EndFrame(std::uint64_t now, bool presented = true) {
        if (!useTimer) {
            if (!presented) {
                const std::uint64_t due = last + period;
                const std::uint64_t wait = last != 0 && now < due ? due - now : 0;
                last = now + wait;
                previousPresented = false;
                return wait;
            }
            // Only a present after a present tells how long presenting waits.
            const bool fast = previousPresented && last != 0 && now - last < period * 3 / 4;
            previousPresented = true;
            fastFrames = fast ? fastFrames + 1 : 0;
            last = now;
            if (fastFrames < FAST_FRAMES_BEFORE_TIMER) return 0;
            useTimer = true;
        }
        if (deadline == 0 || now > deadline + period) {
            // First frame, or fell behind by more than a frame: pace from here rather than rush.
            deadline = now + period;
            return 0;
        }
        const std::uint64_t wait = now < deadline ? deadline - now : 0;
        deadline += period;
        return wait;
    }
    bool UsesTimer() const { return useTimer; }
    // Forgets the schedule (after a pause such as a minimised window).
    void Reset() {
        deadline = 0;
        last = 0;
        fastFrames = 0;
        previousPresented = false;
    }

private:
    std::uint64_t period;
    bool useTimer;
    std::uint64_t deadline = 0;
    std::uint64_t last = 0;
    int fastFrames = 0;
    bool previousPresented = false;
};

}  // namespace Sdl
