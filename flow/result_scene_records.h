#pragma once
// What the end of a run stores, shared by the result screen and the first-run ending of the play
// screen: the run's totals split into stars and crowns, and the song's best results in their order
// (the score first; stars and crowns only along with a new best score).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Kesto::Orvane {

struct RunTotals {
    std::int32_t score = 0;
    std::int32_t star = 0;   // 0..3
    std::int32_t crown = 0;  // 0..3
};

// The run's "Score" and "Star" totals; a Star total K gives min(K, 3) stars (at least 0) and
// max(K - 3, 0) crowns.
RunTotals ReadRunTotals();

// Stores the best score of `storeID`; only when that is a new best, the crowns then the stars (each
// counting "song6Stars" / "song3Stars" when a new best of three). Answers whether the score was a new best.
bool StoreBestResults(std::string_view storeID, const RunTotals& totals);

// Counts "turn6Stars" for three crowns and "turn3Stars" for three stars.
void LogTurnRecords(const RunTotals& totals);

struct SongDataModel;

// A song the player may play: its starsToUnlock is at least 0 and at most `totalStars`, or it is bought.
bool IsSongPlayable(const SongDataModel& song, std::int32_t totalStars, const std::vector<std::string>* boughtSongs);
// A song replayed without a video: free, bought or unlocked by stars.
bool IsPlainReplay(const SongDataModel& song, std::int32_t totalStars, const std::vector<std::string>* boughtSongs);

}  // namespace Kesto::Orvane
