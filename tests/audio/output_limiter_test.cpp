// The limiter at the end of the mix: a peak over full scale never leaves it, the turn-down comes back
// once the peak has passed, and a signal below the ceiling is not touched.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/audio/output_limiter.h"

namespace {

using Orvane::Audio::OutputLimiter;

constexpr double RATE = 48000.0;

// Interleaved stereo: a 440 Hz tone at `amplitude` for `seconds`, the right channel at `rightShare`.
std::vector<float> Tone(float amplitude, double seconds, float rightShare = 1.0f) {
    const int frames = static_cast<int>(seconds * RATE);
    std::vector<float> out(static_cast<std::size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        const float v = amplitude * static_cast<float>(std::sin(2.0 * 3.14159265358979 * 440.0 * i / RATE));
        out[2 * static_cast<std::size_t>(i)] = v;
        out[2 * static_cast<std::size_t>(i) + 1] = v * rightShare;
    }
    return out;
}

float Peak(const std::vector<float>& samples) {
    float peak = 0.0f;
    for (float s : samples) peak = std::max(peak, std::fabs(s));
    return peak;
}

TEST(OutputLimiter, LoudChordsStayUnderTheCeilingAndTheGainComesBack) {
    OutputLimiter limiter;
    // In blocks of 128 frames, as the device asks for them.
    const auto run = [&](std::vector<float>& samples) {
        for (std::size_t at = 0; at < samples.size(); at += 256)
            limiter.Process(samples.data() + at, static_cast<int>(std::min<std::size_t>(256, samples.size() - at) / 2),
                            RATE);
    };
    std::vector<float> loud = Tone(1.8f, 0.3, 0.5f);
    run(loud);
    EXPECT_LE(Peak(loud), OutputLimiter::CEILING + 1e-6f) << "no sample reaches full scale";
    EXPECT_GT(Peak(loud), OutputLimiter::CEILING * 0.95f) << "turned down to the ceiling, not far below it";
    // Linked channels: the right channel keeps its half of the left.
    EXPECT_NEAR(loud[2 * 1000 + 1], loud[2 * 1000] * 0.5f, 1e-6f);

    std::vector<float> after = Tone(0.5f, 1.0);
    run(after);
    EXPECT_GT(limiter.Gain(), 0.99f) << "the gain comes back once the peak has passed";
    const std::vector<float> untouched = Tone(0.5f, 1.0);
    const std::size_t lastQuarter = after.size() * 3 / 4;
    for (std::size_t i = lastQuarter; i < after.size(); ++i) ASSERT_NEAR(after[i], untouched[i], 0.01f) << i;
}

TEST(OutputLimiter, ASignalUnderTheCeilingPassesUntouched) {
    OutputLimiter limiter;
    std::vector<float> quiet = Tone(0.9f, 0.2);
    const std::vector<float> original = quiet;
    limiter.Process(quiet.data(), static_cast<int>(quiet.size() / 2), RATE);
    EXPECT_EQ(quiet, original);
    EXPECT_EQ(limiter.Gain(), 1.0f);
}

}  // namespace
