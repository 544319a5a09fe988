#pragma once
// A packaged tile set of a chosen number of tiles for benchmarks, each tile with three sounding notes,
// some long and some paired tiles, as the import writes a big song.

#include <memory>
#include <random>
#include <string>

#include "song/song_data_model.h"

namespace Kesto::Orvane::Bench {

inline SongTileData BigTileSet(int tileCount, const std::string& storeID = "bench", int version = 1) {
    SongTileData set;
    set.songDataModel = std::make_shared<SongDataModel>();
    set.songDataModel->name = "Benchmark Song";
    set.songDataModel->storeID = storeID;
    set.songDataModel->version = version;
    set.songDataModel->tickPerTile = 480;
    set.songDataModel->maxBPM = 160.0f;
    set.songDataModel->speedModifier = 1.0f;
    set.BPM = 124.0f;
    set.tickPerQuarterNote = 480;
    set.denominator = 2;
    set.titledata = std::make_shared<TileList>();
    set.titledata->reserve(static_cast<std::size_t>(tileCount));
    std::mt19937 random(5);
    for (int t = 0; t < tileCount; ++t) {
        TileData tile;
        tile.type = t % 9 == 0 ? TileType::LongNote : TileType::Normal;
        tile.subType = t % 13 == 0 ? TileType::Dual : TileType::Normal;
        tile.startTime = static_cast<float>(t) * 0.4837f;
        tile.startTimeInTicks = static_cast<float>(t * 480);
        tile.durationInTicks = t % 9 == 0 ? 960 : 480;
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
        set.titledata->push_back(std::move(tile));
    }
    return set;
}

}  // namespace Kesto::Orvane::Bench
