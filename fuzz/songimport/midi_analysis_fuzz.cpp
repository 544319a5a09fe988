// The song import on arbitrary bytes, the way a player's own MIDI file goes through it: the analysis
// either refuses the file with a reason or describes it consistently (parts within the MIDI ranges, the
// suggested melody one of the candidates); the default choice then makes a plan whose note lists are in
// time order, the tiles are prepared, and the tile set the import would store reads back unchanged.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>

#include "engine/json.h"
#include "engine/log.h"
#include "song/save_binary_song_data_system.h"
#include "song/song_json.h"
#include "song/tile_preparation.h"
#include "songimport/midi_analysis.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

bool InTimeOrder(const NoteList& notes) {
    return std::is_sorted(notes.begin(), notes.end(),
                          [](const auto& a, const auto& b) { return a.timeAppear < b.timeAppear; });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Engine::Log::SetSink([](Engine::LogLevel, std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Kesto::Orvane;
    ImportProblem problem = ImportProblem::None;
    const std::optional<MidiAnalysis> analysis = AnalyseMidi(std::span<const std::uint8_t>(data, size), problem);
    Check(analysis.has_value() == (problem == ImportProblem::None));
    if (!analysis) return 0;

    const std::vector<std::size_t> candidates = analysis->MelodyCandidates();
    for (std::size_t index : candidates) Check(index < analysis->parts.size() && !analysis->parts[index].drums);
    if (analysis->suggestedMelody >= 0)
        Check(std::find(candidates.begin(), candidates.end(), static_cast<std::size_t>(analysis->suggestedMelody)) !=
              candidates.end());
    for (const MidiPart& part : analysis->parts) {
        Check(part.channel >= 0 && part.channel < 16);
        Check(part.lowest <= part.highest);
        for (const NoteData& note : part.notes) Check(note.nodeID >= part.lowest && note.nodeID <= part.highest);
    }

    ImportProblem planProblem = ImportProblem::None;
    const ImportChoice choice = DefaultChoice(*analysis);
    const std::optional<ImportPlan> plan = MakePlan(*analysis, choice, planProblem);
    if (!plan) return 0;
    for (const NoteData& note : plan->tileNotes) Check(note.nodeID < DRUM_NOTE_BASE);
    Check(plan->tickPerTile > 0);
    Check(InTimeOrder(plan->tileNotes) && InTimeOrder(plan->playbackNotes));
    // Keep each input fast: the preparation is linear in the notes, and its cost is measured elsewhere.
    if (plan->tileNotes.size() + plan->playbackNotes.size() > 20000) return 0;
    const SongTileData tileSet = TileSetOf(*plan, PrepareTiles(plan->tileNotes, plan->playbackNotes, plan->window));
    // Tiles laid from a chosen melody sound every note of the stretch, each once.
    if (!choice.layout) {
        std::size_t sounded = 0;
        for (const TileData& tile : *tileSet.titledata) sounded += tile.notes.size();
        Check(sounded == plan->playbackNotes.size());
    }
    const std::string stored = SaveBinarySongDataSystem::TileFileText(tileSet);
    const std::optional<SongTileData> back = SaveBinarySongDataSystem::ParseDocument(stored);
    Check(back.has_value());
    Check(SaveBinarySongDataSystem::TileFileText(*back) == stored);
    return 0;
}
