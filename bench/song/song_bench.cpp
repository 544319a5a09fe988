// Song content benchmarks: extraction plus tile preparation of synthetic songs, reading a packaged tile
// set in one piece and in frame-sized slices, writing one.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include "bench/song/big_tile_set.h"
#include "bench/song/synthetic_song.h"
#include "song/midi_parser.h"
#include "song/save_binary_song_data_system.h"
#include "song/tile_preparation.h"
#include "song/tile_set_reader.h"

namespace Kesto::Orvane {
namespace {

constexpr double SLICE_BUDGET_SECONDS = 0.004;  // the play screen's reading budget per frame
constexpr double FRAME_BUDGET_SECONDS = 0.020;  // no frame of a song's opening longer than this

// What the import takes from a file: both tracks extracted, sorted, and the tiles prepared.
std::size_t ExtractAndPrepare(const std::vector<std::uint8_t>& file) {
    MidiData midi;
    MidiParser::ParseNotesData(file, midi);
    NoteList& tileNotes = midi.notesData[1];
    NoteList& playback = midi.notesData[0];
    SortByTimeAppear(tileNotes);
    SortByTimeAppear(playback);
    return PrepareTiles(tileNotes, playback, TileWindowFor(480, 0.125f)).size();
}

void BM_ExtractAndPrepare(benchmark::State& state) {
    const std::vector<std::uint8_t> file = Bench::SyntheticSong(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(ExtractAndPrepare(file));
    state.counters["notes"] = static_cast<double>(state.range(0));
    state.counters["ns_per_note"] =
        benchmark::Counter(static_cast<double>(state.range(0)),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_ExtractAndPrepare)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ExtractOnly(benchmark::State& state) {
    const std::vector<std::uint8_t> file = Bench::SyntheticSong(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        MidiData midi;
        benchmark::DoNotOptimize(MidiParser::ParseNotesData(file, midi));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_ExtractOnly)->Arg(10000)->Unit(benchmark::kMillisecond);

// Reading a packaged tile set in one piece (2,000 tiles, and the 20,000 of a big song).
void BM_ReadPackagedTileSet(benchmark::State& state) {
    const std::string text =
        SaveBinarySongDataSystem::PackagedText(Bench::BigTileSet(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        auto read = SaveBinarySongDataSystem::ParseDocument(text);
        benchmark::DoNotOptimize(read);
    }
    state.counters["document_bytes"] = static_cast<double>(text.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadPackagedTileSet)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The same 20,000 tiles read as the play screen reads them: a slice of at most 4 ms a frame. Counters:
// the slices (frames) it takes, the longest slice, and that slice as a share of a 20 ms frame.
void BM_ReadTileSetInSlices(benchmark::State& state) {
    const std::string text =
        SaveBinarySongDataSystem::PackagedText(Bench::BigTileSet(static_cast<int>(state.range(0))));
    using Clock = std::chrono::steady_clock;
    const std::function<double()> now = [] {
        return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
    };
    double longest = 0.0;
    int slices = 0;
    for (auto _ : state) {
        TileSetReader reader(text);
        slices = 0;
        for (bool done = false; !done;) {
            const double start = now();
            done = reader.ReadFor(SLICE_BUDGET_SECONDS, now);
            longest = std::max(longest, now() - start);
            ++slices;
        }
        auto read = reader.Take();
        benchmark::DoNotOptimize(read);
    }
    state.counters["slices"] = slices;
    state.counters["longest_slice_ms"] = longest * 1e3;
    state.counters["longest_slice_budget_ratio"] = longest / FRAME_BUDGET_SECONDS;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadTileSetInSlices)->Arg(20000)->Unit(benchmark::kMillisecond);

// Writing a big song's tile set, as the import stores it.
void BM_WriteTileSet(benchmark::State& state) {
    const SongTileData set = Bench::BigTileSet(static_cast<int>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = SaveBinarySongDataSystem::TileFileText(set);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_WriteTileSet)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace Kesto::Orvane

BENCHMARK_MAIN();
