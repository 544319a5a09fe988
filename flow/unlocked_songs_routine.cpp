#include "flow/unlocked_songs_routine.h"

#include <algorithm>

namespace Kesto::Orvane {

SongList FindUnlockedSongs(std::int32_t oldStars, std::int32_t newStars, const SongList& catalogue,
                           const std::vector<std::string>& boughtSongs) {
    SongList unlocked;
    if (oldStars >= newStars) return unlocked;
    for (const auto& song : catalogue) {
        if (!song || song->starsToUnlock < 0) continue;
        if (song->starsToUnlock <= oldStars || song->starsToUnlock > newStars) continue;
        if (std::find(boughtSongs.begin(), boughtSongs.end(), song->storeID) != boughtSongs.end()) continue;
        unlocked.push_back(song);
    }
    return unlocked;
}

}  // namespace Kesto::Orvane
