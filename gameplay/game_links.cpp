#include "gameplay/game_links.h"

#include <string>

#include "achievements/achievement_helper.h"
#include "data/high_score_manager.h"
#include "data/profile_helper.h"
#include "services/analytics_helper.h"

namespace Kesto::Orvane {

RunLinks GameRunLinks() {
    RunLinks links;
    links.highScore = [](std::string_view storeID) {
        return HighScoreManager::Instance().GetHighScore(storeID, ScoreType::Score);
    };
    links.addBonus = [](bool life) {
        ProfileHelper& profile = ProfileHelper::Instance();
        if (life)
            profile.SetCurrentLife(profile.CurrentLife() + 1);
        else
            profile.SetCurrentDiamond(profile.CurrentDiamond() + 1);
    };
    links.diamonds = [] { return ProfileHelper::Instance().CurrentDiamond(); };
    links.logAchievement = [](std::string_view key, std::int32_t value) {
        AchievementHelper::Instance().LogAchievement(key, value);
    };
    links.logItem = [](std::string_view item) { Utils::AnalyticsHelper::Instance().LogClickItem(item); };
    return links;
}

}  // namespace Kesto::Orvane
