#pragma once
// The song catalogue, read from the "store" CSV table (columns found by name, so their order is free).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "song/song_data_model.h"

namespace Kesto::Orvane {

using SongList = std::vector<std::shared_ptr<SongDataModel>>;

struct StoreDataModel {
    std::int32_t version = 0;   // the catalogue's data version, set after loading
    SongList listAllSongs;      // every song in file order
    SongList listHotSongs;      // type Hot, in file order
    SongList listNewSongs;      // type New, in file order
    SongList listFavoriteSong;  // filled by the song list, not by loading

    // The first song with this ID, or null.
    std::shared_ptr<SongDataModel> GetSongDataModelById(std::int32_t id) const;
    // Every song whose storeID is in `ids`, walking `ids` from the last to the first.
    SongList GetSongDataModelByListStoreId(const std::vector<std::string>& ids) const;
};

// Reads the catalogue CSV into the three lists of `storeData`. False for empty text. A line whose cell
// count differs from the header's is skipped; so is a line with a number that does not parse (one
// warning each).
bool ParseStoreData(std::string_view csv, StoreDataModel& storeData);

}  // namespace Kesto::Orvane
