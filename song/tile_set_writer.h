#pragma once
// Writes a tile-set document straight from a SongTileData into text, without a document tree: the same
// bytes as the plain-record JSON writer gives for the record (members in declaration order, floats in
// their shortest form, a missing song record or tile list written as the default one), so that a song
// of tens of thousands of tiles is written without building and freeing a tree of its values.

#include <string>

#include "song/song_data_model.h"

namespace Kesto::Orvane {

std::string WriteTileSet(const SongTileData& tiles);

}  // namespace Kesto::Orvane
