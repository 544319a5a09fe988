// The own-song import's work on a big file, as the popup does it when the player opens a file: the
// analysis, the proposals, the plan and the tile preparation, with the figures of the result. Budget:
// 20 ms for a 30,000-note file.

#include <benchmark/benchmark.h>

#include <random>

#include "bench/song/synthetic_song.h"
#include "song/tile_preparation.h"
#include "songimport/midi_analysis.h"
#include "songimport/own_song_report.h"
#include "tests/songimport/midi_writer.h"

namespace {

using namespace Kesto::Orvane;
using SongImportTest::MidiFile;
using SongImportTest::MidiTrack;

// A band arrangement of `totalNotes` notes: controls, a lead, piano chords, bass, strings and drums in
// their own tracks, with tempo changes, at 120 quarters a minute for as long as the notes last.
std::string BandFile(std::size_t totalNotes) {
    std::mt19937 random(7);
    auto pick = [&random](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    MidiTrack controls;
    controls.Name("control track").Tempo(0, 500000).TimeSignature(0, 4, 2);
    MidiTrack lead, piano, bass, strings, drums;
    lead.Name("Lead").Program(0, 0, 73);
    piano.Name("Piano").Program(0, 1, 0);
    bass.Name("Bass").Program(0, 2, 33);
    strings.Name("Strings").Program(0, 3, 48);
    drums.Name("Drums");
    std::size_t notes = 0;
    for (std::uint32_t beat = 0; notes < totalNotes; ++beat) {
        const std::uint32_t tick = beat * 480;
        if (beat % 64 == 0) controls.Tempo(tick, 480000 + static_cast<std::uint32_t>(pick(0, 4)) * 10000);
        if (beat % 16 < 14) {  // the lead breathes at the end of each phrase
            lead.Note(tick, 200, pick(70, 86), 0).Note(tick + 240, 200, pick(70, 86), 0);
            notes += 2;
        }
        for (int pitch : {55, 59, 62}) piano.Note(tick, 440, pitch + pick(0, 2), 1);
        bass.Note(tick, 440, pick(33, 45), 2);
        if (beat % 4 == 0) strings.Note(tick, 1900, pick(60, 67), 3).Note(tick, 1900, pick(67, 72), 3);
        for (std::uint32_t step = 0; step < 480; step += 120) drums.Note(tick + step, 30, step ? 42 : 36, 9);
        notes += 4 + (beat % 4 == 0 ? 2 : 0) + 4;
    }
    return MidiFile(1, {controls, lead, piano, bass, strings, drums});
}

void ImportWork(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
    std::size_t tiles = 0;
    for (auto _ : state) {
        ImportProblem problem = ImportProblem::None;
        std::optional<MidiAnalysis> analysis = AnalyseMidi(bytes, problem);
        if (!analysis) {
            state.SkipWithError("the file was refused");
            return;
        }
        ImportChoice choice = DefaultChoice(*analysis);
        choice.toBar = 0;  // the whole file, not the proposed stretch of a long one
        std::optional<ImportPlan> plan = MakePlan(*analysis, choice, problem);
        if (!plan) {
            state.SkipWithError("no plan");
            return;
        }
        const TileList list = PrepareTiles(plan->tileNotes, plan->playbackNotes, plan->window);
        const PlayFigures figures = MeasurePlay(*analysis, *plan, list);
        tiles = figures.tiles;
        benchmark::DoNotOptimize(figures);
    }
    state.counters["tiles"] = static_cast<double>(tiles);
}

void BM_OwnSongImportBand30000Notes(benchmark::State& state) {
    const std::string file = BandFile(30000);
    ImportWork(state, std::vector<std::uint8_t>(file.begin(), file.end()));
}
BENCHMARK(BM_OwnSongImportBand30000Notes)->Unit(benchmark::kMillisecond);

void BM_OwnSongImportGameLayout30000Notes(benchmark::State& state) {
    ImportWork(state, Bench::SyntheticSong(30000, 3));
}
BENCHMARK(BM_OwnSongImportGameLayout30000Notes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
