#pragma once
// Figures of a run for the command line and the benchmarks: the logic time of each frame (the run
// controller's Update: touches, scrolling, misses, recycling and generation) and a JSON summary.

#include <array>
#include <cstdint>

#include "engine/json.h"

namespace Kesto::Orvane {

class OrvaneGamePlay;

// Frame times in whole microseconds, kept as a histogram: recording never allocates.
class FrameTimes {
public:
    static constexpr std::size_t MAX_MICROS = 20000;  // longer frames count in the last bucket

    void Record(double micros);
    std::uint64_t Count() const { return count; }
    // The smallest whole-microsecond time that at least `fraction` of the frames did not exceed, never
    // above the slowest frame (0 without frames).
    double Percentile(double fraction) const;
    double Median() const { return Percentile(0.5); }
    double Max() const { return max; }

private:
    std::array<std::uint32_t, MAX_MICROS + 1> buckets{};
    std::uint64_t count = 0;
    double max = 0.0;
};

// {"storeID", "state", "tilesPlayed", "tilesGenerated", "score", "stars", "speed", "continues",
//  "diamonds", "frames", "logicMicros": {"median", "p99", "max"}}.
Engine::Json::Value RunSummary(const OrvaneGamePlay& run, const FrameTimes& times);

} // namespace Kesto::Orvane
