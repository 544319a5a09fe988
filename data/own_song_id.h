#pragma once
// The range of store ids that belong to the player's own (imported) songs. Catalogue songs never use
// it, so every part of the game can tell an own song from a catalogue one by its store id alone: own
// songs never count towards the star totals that unlock catalogue songs, are never sent to the content
// server, and play from their tile file in the data folder.

#include <cstdint>
#include <string>
#include <string_view>

namespace Kesto::Orvane {

inline constexpr std::string_view OWN_SONG_STORE_PREFIX = "own_";
// Song IDs of own songs start here (catalogue IDs stay far below).
inline constexpr std::int32_t OWN_SONG_FIRST_ID = 1000000;

// "own_" followed by one or more decimal digits.
bool IsOwnSongStoreID(std::string_view storeID);
// The store id of the own song with this ID: "own_" + ID.
std::string OwnSongStoreID(std::int32_t id);

}  // namespace Kesto::Orvane
