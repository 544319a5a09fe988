#include "flow/result_scene_records.h"

#include <algorithm>

#include "achievements/achievement_helper.h"
#include "data/high_score_manager.h"
#include "gameplay/game_state.h"
#include "song/song_data_model.h"

namespace Kesto::Orvane {

RunTotals ReadRunTotals() {
    RunTotals totals;
    totals.score = Counter::GetQuantity(Counter::KeyScore);
    const std::int32_t k = Counter::GetQuantity(Counter::KeyStar);
    totals.star = std::clamp(k, 0, 3);
    // A total above six is not a game result; the crowns keep to their three slots.
    totals.crown = std::clamp(k - 3, 0, 3);
    return totals;
}

bool StoreBestResults(std::string_view storeID, const RunTotals& totals) {
    HighScoreManager& scores = HighScoreManager::Instance();
    const bool newBest = scores.UpdateHighScore(storeID, totals.score, ScoreType::Score);
    if (!newBest) return false;
    AchievementHelper& achievements = AchievementHelper::Instance();
    if (totals.crown > 0 && scores.UpdateHighScore(storeID, totals.crown, ScoreType::Crown) && totals.crown == 3)
        achievements.LogAchievement("song6Stars", 1);
    if (totals.star > 0 && scores.UpdateHighScore(storeID, totals.star, ScoreType::Star) && totals.star == 3)
        achievements.LogAchievement("song3Stars", 1);
    return true;
}

void LogTurnRecords(const RunTotals& totals) {
    AchievementHelper& achievements = AchievementHelper::Instance();
    if (totals.crown == 3) achievements.LogAchievement("turn6Stars", 1);
    if (totals.star == 3) achievements.LogAchievement("turn3Stars", 1);
}

bool IsSongPlayable(const SongDataModel& song, std::int32_t totalStars, const std::vector<std::string>* boughtSongs) {
    if (song.starsToUnlock >= 0 && song.starsToUnlock <= totalStars) return true;
    return boughtSongs && std::find(boughtSongs->begin(), boughtSongs->end(), song.storeID) != boughtSongs->end();
}

bool IsPlainReplay(const SongDataModel& song, std::int32_t totalStars, const std::vector<std::string>* boughtSongs) {
    return song.pricePrimary == 0 || IsSongPlayable(song, totalStars, boughtSongs);
}

}  // namespace Kesto::Orvane
