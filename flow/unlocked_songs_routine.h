#pragma once
// The songs a rise of the player's star total unlocks: in catalogue order, every song whose star
// requirement lies in (oldStars, newStars] and that the player has not bought. A song that needs a
// negative number of stars is never unlocked by stars.

#include <cstdint>
#include <string>
#include <vector>

#include "data/store_data_model.h"

namespace Kesto::Orvane {

SongList FindUnlockedSongs(std::int32_t oldStars, std::int32_t newStars, const SongList& catalogue,
                           const std::vector<std::string>& boughtSongs);

}  // namespace Kesto::Orvane
