// The calibration's arithmetic: stray taps are ignored, the rest give the suggested sound offset.

#include "comfort/calibration.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Kesto::Orvane::ClickTrack;
using Kesto::Orvane::SuggestOffset;

TEST(Calibration, IgnoresStrayTapsAndSuggestsTheNegatedMeanOfTheRest) {
    struct Case {
        const char* name;
        std::vector<double> errorsMs;
        bool valid;
        int suggestedMs;
        int kept;
    };
    const Case cases[] = {
        {"steady late taps", {40, 42, 38, 41, 39, 40, 40, 40}, true, -40, 8},
        {"early taps move the sound later", {-20, -22, -18, -21, -19, -20}, true, 20, 6},
        {"a tap beyond 250 ms is a stray touch", {30, 31, 29, 30, 30, 30, 280}, true, -30, 6},
        {"a tap far from the others by MADs is ignored", {10, 12, 8, 11, 9, 10, 10, 150}, true, -10, 7},
        {"identical taps keep their neighbours within the smallest MAD", {25, 25, 25, 25, 25, 26}, true, -25, 6},
        {"too few taps suggest nothing", {40, 40, 40, 40, 40}, false, 0, 5},
        {"only stray taps suggest nothing", {300, -400, 260, 900, -251, 1000}, false, 0, 0},
        {"no taps", {}, false, 0, 0},
    };
    for (const Case& c : cases) {
        const auto result = SuggestOffset(c.errorsMs);
        EXPECT_EQ(result.valid, c.valid) << c.name;
        EXPECT_EQ(result.suggestedMs, c.suggestedMs) << c.name;
        EXPECT_EQ(result.kept, c.kept) << c.name;
        EXPECT_EQ(result.kept + result.ignored, static_cast<int>(c.errorsMs.size())) << c.name;
    }
}

TEST(Calibration, EachTapIsMeasuredFromItsNearestClick) {
    const ClickTrack clicks(10.0, 0.6);
    EXPECT_NEAR(clicks.ErrorMs(10.04), 40.0, 1e-6);
    EXPECT_NEAR(clicks.ErrorMs(10.58), -20.0, 1e-6);  // early for the second click
    EXPECT_NEAR(clicks.ErrorMs(11.25), 50.0, 1e-6);   // the third
    EXPECT_NEAR(clicks.ErrorMs(9.9), -100.0, 1e-6);   // before the first: measured from it
}

}  // namespace
