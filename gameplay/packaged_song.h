#pragma once
// A packaged song ready for a run: its tile set "songs/" + storeID and the song record the run needs.
// The record is the catalogue's ("store"), which carries the tempo limit, the speed factor and the speed
// table, when the catalogue lists the song with the tile set's version; otherwise the tile set's own.
// A record whose speed factor is not positive plays at factor 1, and one without a tempo limit never
// speeds up (one warning each).

#include <memory>
#include <optional>
#include <string_view>

#include "engine/resources.h"
#include "song/song_data_model.h"

namespace Kesto::Orvane {

struct PackagedSong {
    std::shared_ptr<LevelDataModel> level;  // songData, BPM, tickPerQuarterNote and denominator set
    std::shared_ptr<SongTileData> tileSet;  // its songDataModel is level->songData
};

// nullopt (after one error line) when the song is not packaged or its tile set does not read.
std::optional<PackagedSong> LoadPackagedSong(const Engine::Resources& resources, std::string_view storeID);

}  // namespace Kesto::Orvane
