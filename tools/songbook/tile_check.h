#pragma once
// Checks a generated tile set (the packaged JSON document) against the source it was made from: the
// tempo fields, the catalogue fields the importer was given, the tiles the preparation rule predicts,
// and that the tiles together sound every note of the piece exactly once.

#include <string>
#include <string_view>
#include <vector>

#include "tools/songbook/songbook.h"
#include "tools/songbook/tile_plan.h"

namespace Kesto::Orvane::Songbook {

struct TileSetCheck {
    std::vector<std::string> problems;  // empty when the tile set matches the source
    std::vector<TileTiming> tiles;      // the tile set's own tiles, for the figures
    double songEnd = 0;                 // end of the last sounding note, seconds
};

TileSetCheck CheckTileSet(const Song& song, std::string_view tileSetJson);

}  // namespace Kesto::Orvane::Songbook
