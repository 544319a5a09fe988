#include "gameplay/run_summary.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "gameplay/game_state.h"
#include "gameplay/note_effects.h"
#include "gameplay/orvane_game_play.h"

namespace Kesto::Orvane {

void FrameTimes::Record(double micros) {
    if (!(micros >= 0.0)) micros = 0.0;
    const auto bucket = static_cast<std::size_t>(std::min(std::ceil(micros), static_cast<double>(MAX_MICROS)));
    buckets[bucket] += 1;
    count += 1;
    max = std::max(max, micros);
}

double FrameTimes::Percentile(double fraction) const {
    if (count == 0) return 0.0;
    const auto needed =
        static_cast<std::uint64_t>(std::ceil(std::clamp(fraction, 0.0, 1.0) * static_cast<double>(count)));
    std::uint64_t seen = 0;
    for (std::size_t i = 0; i < buckets.size(); ++i) {
        seen += buckets[i];
        if (seen >= std::max<std::uint64_t>(needed, 1)) return std::min(static_cast<double>(i), max);
    }
    return static_cast<double>(MAX_MICROS);
}

JudgementCounts JudgementCounts::Since(const JudgementCounts& earlier) const {
    JudgementCounts d;
    d.perfect = std::max<std::int64_t>(perfect - earlier.perfect, 0);
    d.great = std::max<std::int64_t>(great - earlier.great, 0);
    d.cool = std::max<std::int64_t>(cool - earlier.cool, 0);
    return d;
}

JudgementShares SharesOf(const JudgementCounts& counts) {
    JudgementShares shares;
    const std::int64_t total = counts.Total();
    if (total <= 0) return shares;
    const std::int64_t parts[3] = {counts.perfect, counts.great, counts.cool};
    int* out[3] = {&shares.perfect, &shares.great, &shares.cool};
    std::int64_t remainders[3];
    int given = 0;
    for (int i = 0; i < 3; ++i) {
        const std::int64_t scaled = std::max<std::int64_t>(parts[i], 0) * 100;
        *out[i] = static_cast<int>(scaled / total);
        remainders[i] = scaled % total;
        given += *out[i];
    }
    for (int left = 100 - given; left > 0; --left) {
        int best = 0;
        for (int i = 1; i < 3; ++i)
            if (remainders[i] > remainders[best]) best = i;
        *out[best] += 1;
        remainders[best] = -1;
    }
    return shares;
}

JudgementCounts CountsOf(const PerfectSystem& judge) {
    JudgementCounts counts;
    counts.perfect = judge.shownCount[PerfectSystem::Effect_Perfect];
    counts.great = judge.shownCount[PerfectSystem::Effect_Great];
    counts.cool = judge.shownCount[PerfectSystem::Effect_Cool];
    return counts;
}

Engine::Json::Value RunSummary(const OrvaneGamePlay& run, const FrameTimes& times) {
    Engine::Json::Value summary = Engine::Json::Value::object();
    const auto& level = run.CachedLevelData();
    summary["storeID"] = level && level->songData ? level->songData->storeID : std::string();
    summary["state"] = std::string(GameStateName(run.CurrentGameStage()));
    summary["tilesPlayed"] = run.numTileConsumed;
    summary["tilesGenerated"] = run.numTileGenerated;
    summary["score"] = Counter::GetQuantity(Counter::KeyScore);
    // The run's counter holds stars and crowns together (1 to 6); the screens show up to three stars, then crowns.
    const int starsAndCrowns = Counter::GetQuantity(Counter::KeyStar);
    summary["stars"] = std::clamp(starsAndCrowns, 0, 3);
    summary["crowns"] = std::clamp(starsAndCrowns - 3, 0, 3);
    summary["speed"] = run.GetCurrentSpeed();
    summary["startSpeed"] = run.speedAtFirstTouch;
    summary["continues"] = run.numContinue;
    summary["diamonds"] = run.diamondDropped;
    summary["frames"] = times.Count();
    Engine::Json::Value logic = Engine::Json::Value::object();
    logic["median"] = times.Median();
    logic["p99"] = times.Percentile(0.99);
    logic["max"] = times.Max();
    summary["logicMicros"] = logic;
    const PerfectSystem* judge = PerfectSystem::Instance();
    const JudgementShares shares = SharesOf(judge ? CountsOf(*judge) : JudgementCounts{});
    summary["judgements"] = {{"perfect", shares.perfect}, {"great", shares.great}, {"cool", shares.cool}};
    return summary;
}

}  // namespace Kesto::Orvane
