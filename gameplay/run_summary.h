#pragma once
// Figures of a run for the command line and the benchmarks: the logic time of each frame of the run
// (the whole frame before drawing: run controller, note field and tiles) and a JSON summary; and
// the timing of a run's correct touches (PerfectSystem's judgements) as counts and shares.

#include <array>
#include <cstdint>

#include "engine/json.h"

namespace Kesto::Orvane {

class OrvaneGamePlay;
class PerfectSystem;

// How many correct touches were judged Perfect, Great and Cool.
struct JudgementCounts {
    std::int64_t perfect = 0;
    std::int64_t great = 0;
    std::int64_t cool = 0;

    std::int64_t Total() const { return perfect + great + cool; }
    // The touches judged since `earlier` (each count at least 0).
    JudgementCounts Since(const JudgementCounts& earlier) const;
};

// Whole percentages of the total that add up to exactly 100 (the largest remainders are rounded up,
// ties in the order perfect, great, cool); all 0 without judgements.
struct JudgementShares {
    int perfect = 0;
    int great = 0;
    int cool = 0;
};
JudgementShares SharesOf(const JudgementCounts& counts);

// Everything `judge` has shown since it was made.
JudgementCounts CountsOf(const PerfectSystem& judge);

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

// {"storeID", "state", "tilesPlayed", "tilesGenerated", "score", "stars", "speed", "startSpeed" (at the
//  start tile's touch), "continues", "diamonds", "frames", "logicMicros": {"median", "p99", "max"},
//  "judgements": {"perfect", "great", "cool"} (whole percentages of the correct touches)}.
Engine::Json::Value RunSummary(const OrvaneGamePlay& run, const FrameTimes& times);

}  // namespace Kesto::Orvane
