#include "songimport/own_song_report.h"

#include <algorithm>
#include <cmath>

namespace Kesto::Orvane {

double WrittenSeconds(const MidiAnalysis& analysis, std::uint64_t from, std::uint64_t to) {
    if (to <= from) return 0.0;
    std::vector<TempoChange> map = analysis.tempoMap;
    std::stable_sort(map.begin(), map.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
    const double tpq = std::max(analysis.ticksPerQuarterNote, 1);
    // Ticks before the first change play at that change's tempo, as the game's extraction reads them.
    std::uint32_t mpqn = map.empty() ? 500000u : map.front().mpqn;
    double seconds = 0.0;
    std::uint64_t at = from;
    for (const TempoChange& change : map) {
        if (change.tick > at) {
            const std::uint64_t until = std::min(change.tick, to);
            if (until > at) seconds += static_cast<double>(until - at) * mpqn / 1e6 / tpq;
            at = std::max(at, until);
        }
        if (at >= to) break;
        mpqn = change.mpqn;
    }
    if (to > at) seconds += static_cast<double>(to - at) * mpqn / 1e6 / tpq;
    return seconds;
}

PlayFigures MeasurePlay(const MidiAnalysis& analysis, const ImportPlan& plan, const TileList& tiles) {
    PlayFigures f;
    f.tiles = tiles.size();
    for (const MidiPart& part : analysis.parts) {
        if (part.drums) continue;
        for (const NoteData& note : part.notes) {
            const auto tick = static_cast<std::uint64_t>(std::max(note.tickAppear, 0));
            if (tick >= plan.fromTick && tick < plan.toTick) ++f.pitchedNotes;
        }
    }
    for (const TileData& tile : tiles)
        for (const NoteData& note : tile.notes) ++(note.nodeID >= DRUM_NOTE_BASE ? f.drumNotes : f.soundingNotes);
    std::uint64_t end = plan.fromTick;
    for (const MidiPart& part : analysis.parts)
        for (const NoteData& note : part.notes) {
            const auto tick = static_cast<std::uint64_t>(std::max(note.tickAppear, 0));
            if (tick >= plan.fromTick && tick < plan.toTick)
                end = std::max(end, tick + static_cast<std::uint64_t>(std::max(note.durationInTick, 0)));
        }
    f.songSeconds = WrittenSeconds(analysis, plan.fromTick, end);

    // The run's tile rate and how its camera moves in one pass (start speed factor 1.0).
    const double tps =
        plan.tickPerTile > 0 && plan.tickPerQuarterNote > 0
            ? (plan.BPM / 60.0) * plan.tickPerQuarterNote * 4.0 / std::ldexp(1.0, plan.denominator) / plan.tickPerTile
            : 0.0;
    f.tilesPerSecond = tps;
    if (tiles.empty() || tps <= 0.0) return f;
    // Placement as the run generates the tiles: heights in rows, rests as the time between a tile's end
    // and the next tile's start at the song's speed, the second half of a dual pair beside the first.
    double distance = 0.0;  // in field units
    double longestGap = 0.0;
    const double localSpeed = tps * GENERATED_ROW_UNITS;
    const TileData* previous = nullptr;
    bool pairOpen = false;
    for (const TileData& tile : tiles) {
        const double height =
            tile.type == TileType::LongNote
                ? std::nearbyint(static_cast<double>(tile.durationInTicks) / plan.tickPerTile * GENERATED_ROW_UNITS)
                : GENERATED_ROW_UNITS;
        if (previous && previous->subType == TileType::Dual && tile.subType == TileType::Dual && pairOpen) {
            pairOpen = false;
            previous = &tile;
            continue;
        }
        pairOpen = tile.subType == TileType::Dual;
        if (previous) {
            const double endPrevious = previous->startTime + previous->duration;
            if (tile.startTime > endPrevious + RUN_CLOSED_GAP_SECONDS) {
                const double gap = (tile.startTime - endPrevious) * localSpeed;
                distance += gap;
                longestGap = std::max(longestGap, gap);
            }
        }
        distance += height;
        previous = &tile;
    }
    // A fresh run at or above RUN_RAMP_FROM starts there and ramps to its speed, at most RUN_FIRST_CAP.
    const double speed = std::min(tps, RUN_FIRST_CAP) * FIELD_ROW_UNITS;
    if (tps >= RUN_RAMP_FROM) {
        const double from = RUN_RAMP_FROM * FIELD_ROW_UNITS;
        const double rampDistance = (from + speed) / 2.0 * RUN_RAMP_SECONDS;
        if (distance <= rampDistance) {
            const double a = (speed - from) / RUN_RAMP_SECONDS;
            f.firstPassSeconds = a > 0.0 ? (-from + std::sqrt(from * from + 2.0 * a * distance)) / a : distance / from;
        } else {
            f.firstPassSeconds = RUN_RAMP_SECONDS + (distance - rampDistance) / speed;
        }
    } else {
        f.firstPassSeconds = distance / speed;
    }
    f.maxGapSeconds = longestGap / speed;
    return f;
}

Engine::Json::Value ReportJson(const OwnSongReport& report) {
    Engine::Json::Value json;
    json["file"] = report.file;
    json["title"] = report.title;
    json["format"] = report.format;
    json["parts"] = report.parts;
    Engine::Json::Value melody = nullptr;
    if (report.melody) {
        melody = Engine::Json::Value::object();
        melody["track"] = report.melody->track;
        melody["channel"] = report.melody->channel;
        melody["name"] = report.melody->name;
        melody["program"] = report.melody->program;
        melody["drum"] = report.melody->drums;
        melody["meanPitch"] = std::round(report.melody->meanPitch * 100.0) / 100.0;
    }
    json["melody"] = melody;
    const PlayFigures& f = report.figures;
    const auto rounded = [](double value) { return std::round(value * 1000.0) / 1000.0; };
    json["tickPerTile"] = report.tickPerTile;
    json["tiles"] = f.tiles;
    json["pitchedNotes"] = f.pitchedNotes;
    json["soundingNotes"] = f.soundingNotes;
    json["drumNotes"] = f.drumNotes;
    json["songSeconds"] = rounded(f.songSeconds);
    json["firstPassSeconds"] = rounded(f.firstPassSeconds);
    json["maxGapSeconds"] = rounded(f.maxGapSeconds);
    json["tilesPerSecond"] = rounded(f.tilesPerSecond);
    json["computeMs"] = rounded(report.computeMs);
    if (!report.refused.empty()) json["refused"] = report.refused;
    return json;
}

}  // namespace Kesto::Orvane
