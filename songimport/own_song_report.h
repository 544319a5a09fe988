#pragma once
// How an own song plays, measured on its prepared tiles the way a run lays them out: the figures the
// import shows and the import tool's report prints. Plain code without engine state.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/json.h"
#include "song/song_data_model.h"
#include "songimport/midi_analysis.h"

namespace Kesto::Orvane {

// Constants of the run that lays the tiles out (the note field's row and the speed limits of a fresh run).
inline constexpr double FIELD_ROW_UNITS = 480.0;      // one row of the camera's speed
inline constexpr double GENERATED_ROW_UNITS = 484.0;  // the height a generated row gets
inline constexpr double RUN_CLOSED_GAP_SECONDS = 0.05;
inline constexpr double RUN_RAMP_FROM = 2.0;  // a fast song starts here and ramps up
inline constexpr double RUN_RAMP_SECONDS = 3.0;
inline constexpr double RUN_FIRST_CAP = 3.0;  // a fresh run's speed limit

struct PlayFigures {
    std::size_t tiles = 0;
    std::size_t pitchedNotes = 0;   // pitched notes of the stretch
    std::size_t soundingNotes = 0;  // pitched notes that some tile sounds
    std::size_t drumNotes = 0;      // drum notes that some tile sounds
    double songSeconds = 0.0;       // the stretch at its written tempo (the file's tempo map)
    double firstPassSeconds = 0.0;  // one pass of a perfect player at the start speed
    double maxGapSeconds = 0.0;     // the longest time with no tile under the finger or coming in
    double tilesPerSecond = 0.0;    // rows a second at the start speed
};

// `tiles` are the preparation's of `plan`.
PlayFigures MeasurePlay(const MidiAnalysis& analysis, const ImportPlan& plan, const TileList& tiles);

// Seconds of ticks [from, to) of the file under its tempo map.
double WrittenSeconds(const MidiAnalysis& analysis, std::uint64_t from, std::uint64_t to);

// The one-line report of the import tool (field names as the command prints them).
struct OwnSongReport {
    std::string file;
    std::string title;
    std::int32_t format = 0;
    std::int32_t parts = 0;
    const MidiPart* melody = nullptr;  // absent for a refused file
    std::int32_t tickPerTile = 0;
    PlayFigures figures;
    double computeMs = 0.0;
    std::string refused;  // a message key, or empty
};
Engine::Json::Value ReportJson(const OwnSongReport& report);

}  // namespace Kesto::Orvane
