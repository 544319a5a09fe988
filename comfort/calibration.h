#pragma once
// The arithmetic of the guided calibration: the player taps along with clicks at a steady tempo; each
// tap is compared with the click nearest to it, taps far off are ignored, and the average of the rest
// gives the suggested sound offset. Plain code over times in seconds (the real-time clock).

#include <cstdint>
#include <span>
#include <vector>

namespace Kesto::Orvane {

struct CalibrationResult {
    bool valid = false;            // enough taps were kept to suggest anything
    std::int32_t suggestedMs = 0;  // the sound offset that lines the clicks up with the taps, -300..300
    double meanErrorMs = 0.0;      // average lateness of the kept taps (negative: early)
    int kept = 0;
    int ignored = 0;
};

struct CalibrationRule {
    static constexpr double MAX_ERROR_MS = 250.0;  // a tap further from every click is a stray touch
    static constexpr double MAD_LIMIT = 2.5;       // ... and so is one further than this many MADs from the median
    static constexpr double MIN_MAD_MS = 2.0;      // a MAD below this counts as this (very steady tapping)
    static constexpr int MIN_KEPT = 6;
};

// Tap errors in milliseconds (tap time minus the time of its click). Taps beyond MAX_ERROR_MS, then
// those beyond MAD_LIMIT median absolute deviations from the median, are ignored; the suggestion is the
// negated mean of the rest (a player who hears the clicks late taps late, so the sound moves earlier),
// rounded and brought into -300..300. Invalid below MIN_KEPT kept taps.
CalibrationResult SuggestOffset(std::span<const double> errorsMs);

// Clicks every `period` seconds from `firstClick` on.
class ClickTrack {
public:
    ClickTrack(double firstClick, double period) : first(firstClick), step(period) {}
    double ClickTime(int index) const { return first + step * index; }
    double Period() const { return step; }
    // The tap's distance to its nearest click, in milliseconds (positive: after the click).
    double ErrorMs(double tapTime) const;

private:
    double first;
    double step;
};

}  // namespace Kesto::Orvane
