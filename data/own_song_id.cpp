#include "data/own_song_id.h"

#include <algorithm>
#include <cctype>

namespace Kesto::Orvane {

bool IsOwnSongStoreID(std::string_view storeID) {
    if (!storeID.starts_with(OWN_SONG_STORE_PREFIX)) return false;
    const std::string_view digits = storeID.substr(OWN_SONG_STORE_PREFIX.size());
    return !digits.empty() && std::all_of(digits.begin(), digits.end(),
                                          [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

std::string OwnSongStoreID(std::int32_t id) { return std::string(OWN_SONG_STORE_PREFIX) + std::to_string(id); }

}  // namespace Kesto::Orvane
