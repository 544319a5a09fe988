// Song content benchmarks: extraction plus tile preparation of synthetic songs, reading a packaged tile
// set.

#include <benchmark/benchmark.h>

#include "bench/song/synthetic_song.h"
#include "song/midi_parser.h"
#include "song/save_binary_song_data_system.h"
#include "song/tile_preparation.h"

namespace Kesto::Orvane {
namespace {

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

// A packaged tile set of 2,000 tiles, each with three sounding notes, as the import writes it.
void BM_ReadPackagedTileSet(benchmark::State& state) {
    SongTileData set;
    set.songDataModel = std::make_shared<SongDataModel>();
    set.songDataModel->name = "Benchmark Song";
    set.songDataModel->storeID = "bench";
    set.songDataModel->tickPerTile = 480;
    set.titledata = std::make_shared<TileList>();
    std::mt19937 random(5);
    for (int t = 0; t < state.range(0); ++t) {
        TileData tile;
        tile.type = t % 9 == 0 ? TileType::LongNote : TileType::Normal;
        tile.subType = t % 13 == 0 ? TileType::Dual : TileType::Normal;
        tile.startTime = static_cast<float>(t) * 0.4837f;
        tile.startTimeInTicks = static_cast<float>(t * 480);
        tile.durationInTicks = 480;
        tile.duration = 0.4837f;
        for (int n = 0; n < 3; ++n) {
            NoteData note;
            note.timeAppear = tile.startTime + 0.1612f * static_cast<float>(n);
            note.nodeID = 48 + static_cast<int>(random() % 36);
            note.duration = 0.2419f;
            note.durationInTick = 240;
            note.tickAppear = t * 480 + n * 160;
            note.volume = static_cast<float>(random() % 128) / 127.0f;
            tile.notes.push_back(note);
        }
        set.titledata->push_back(tile);
    }
    const std::string text = SaveBinarySongDataSystem::PackagedText(set);
    for (auto _ : state) {
        auto read = SaveBinarySongDataSystem::ParseDocument(text);
        benchmark::DoNotOptimize(read);
    }
    state.counters["document_bytes"] = static_cast<double>(text.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadPackagedTileSet)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace Kesto::Orvane

BENCHMARK_MAIN();
