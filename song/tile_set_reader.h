#pragma once
// A fast reader for tile-set documents: parses the JSON text straight into a SongTileData, without an
// intermediate document tree, so that a packaged song of thousands of tiles loads within a frame.
// It reads exactly what the plain-record JSON reader reads (same grammar, the same rules for missing,
// null, duplicate and unknown members, the same type and range checks) and fails exactly when it fails.

#include <optional>
#include <string>
#include <string_view>

#include "song/song_data_model.h"

namespace Kesto::Orvane {

// The tile set of `text`, with its song record and tile list always present; nullopt, with the reason in
// *error when given, for text that is not valid JSON or not a valid tile set.
std::optional<SongTileData> ReadTileSet(std::string_view text, std::string* error = nullptr);

}  // namespace Kesto::Orvane
