// Frame pacing at 60 frames a second, on a counter of 60,000 ticks a second (one frame: 1,000 ticks).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sdl/frame_pacer.h"

namespace {

constexpr std::uint64_t TICKS_PER_SECOND = 60000;

struct Step {
    std::uint64_t now;   // counter when the frame was presented
    std::uint64_t wait;  // ticks the pacer should ask to wait
};

TEST(FramePacer, TheTimerHoldsSixtyFramesASecondAndDoesNotRushAfterAStall) {
    Sdl::FramePacer pacer(TICKS_PER_SECOND, false);
    const Step steps[] = {
        {5000, 0},    // first frame: the schedule starts here, next deadline 6000
        {5200, 800},  // a quick frame waits out its period
        {7000, 0},    // a little late for 7000: no wait, the schedule stays
        {7100, 900},  // and the next frame makes up for it, still on the 1000-tick grid
        {9200, 0},    // late again, within a frame
        {12000, 0},   // a stall of several frames: start afresh
        {12100, 900},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE("at " + std::to_string(step.now));
        EXPECT_EQ(pacer.EndFrame(step.now), step.wait);
    }
    EXPECT_TRUE(pacer.UsesTimer());
}

TEST(FramePacer, APresentThatWaitsForTheDisplayNeedsNoTimerUntilItStopsWaiting) {
    Sdl::FramePacer pacer(TICKS_PER_SECOND, true);
    std::uint64_t now = 1000;
    for (int frame = 0; frame < 200; ++frame, now += 1000) EXPECT_EQ(pacer.EndFrame(now), 0u);
    EXPECT_FALSE(pacer.UsesTimer());

    // Presents returning almost at once, but not for long enough: still no timer.
    for (int frame = 0; frame < Sdl::FramePacer::FAST_FRAMES_BEFORE_TIMER - 1; ++frame, now += 100) pacer.EndFrame(now);
    now += 1000;
    pacer.EndFrame(now);
    EXPECT_FALSE(pacer.UsesTimer());

    // Kept up, the timer takes over and frames wait out their period.
    std::uint64_t waited = 0;
    for (int frame = 0; frame < Sdl::FramePacer::FAST_FRAMES_BEFORE_TIMER + 10; ++frame, now += 100) {
        waited += pacer.EndFrame(now);
    }
    EXPECT_TRUE(pacer.UsesTimer());
    EXPECT_GT(waited, 0u);
}

TEST(FramePacer, AFrameNotPresentedWaitsOutItsPeriodEvenWhenPresentsWaitForTheDisplay) {
    Sdl::FramePacer pacer(TICKS_PER_SECOND, true);
    EXPECT_EQ(pacer.EndFrame(1000), 0u);           // presented: the display kept the pace
    EXPECT_EQ(pacer.EndFrame(1100, false), 900u);  // an unchanged picture waits for nothing: the timer does
    EXPECT_EQ(pacer.EndFrame(2050, false), 950u);
    // Presents right after a wait for the timer are quick, but they say nothing about the display.
    std::uint64_t now = 3000;
    for (int frame = 0; frame < 3 * Sdl::FramePacer::FAST_FRAMES_BEFORE_TIMER; ++frame) {
        pacer.EndFrame(now + 50);
        now += 50 + pacer.EndFrame(now + 100, false) + 100;
    }
    EXPECT_FALSE(pacer.UsesTimer());
}

}  // namespace
