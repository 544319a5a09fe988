#include "economy/daily_reward.h"

#include "achievements/achievement_helper.h"
#include "data/game_manager.h"
#include "economy/lives_popup_style.h"
#include "engine/log.h"
#include "engine/stored_settings.h"
#include "engine/world.h"

namespace Kesto::Orvane {

using Utils::TimeHelper;

const std::vector<std::int32_t> DailyReward::DEFAULT_DIAMONDS{5, 7, 9, 0, 5, 7, 10};
const std::vector<std::int32_t> DailyReward::DEFAULT_LIVES{0, 0, 0, 3, 2, 3, 5};

std::string DailyReward::MakeDateAndIndex(TimeHelper::DateTime dateTime, int slot) {
    return TimeHelper::FormatIso8601(dateTime) + "_" + std::to_string(slot);
}

std::optional<DailyReward::DateAndIndex> DailyReward::ParseDateAndIndex(std::string_view text) {
    const auto split = text.find('_');
    if (split == std::string_view::npos) return std::nullopt;
    const std::optional<TimeHelper::DateTime> dateTime = TimeHelper::ParseIso8601(text.substr(0, split));
    const std::string_view digits = text.substr(split + 1);
    if (!dateTime || digits.empty() || digits.size() > 6) return std::nullopt;
    int slot = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        slot = slot * 10 + (c - '0');
    }
    return DateAndIndex{*dateTime, slot};
}

DailyReward::Decision DailyReward::Decide(std::string_view stored, TimeHelper::DateTime now) {
    Decision decision;
    const std::optional<DateAndIndex> last = ParseDateAndIndex(stored);
    if (!last) {
        if (!stored.empty())
            Engine::Log::Warning("Daily reward: the stored value \"" + std::string(stored) +
                                 "\" is not a claim; counting from the first slot.");
        decision.argument = MakeDateAndIndex(now, 0);
        return decision;
    }
    const int next = last->slot < 8 ? last->slot + 1 : 7;
    // Days are the player's: counted in the local time zone (the stamps themselves stay UTC).
    const std::int64_t days = TimeHelper::LocalCalendarDaysBetween(last->dateTime, now);
    if (days < 0) {
        decision.clockBehind = true;
    } else if (days == 1) {
        decision.argument = MakeDateAndIndex(now, next);
    } else if (days >= 3) {
        decision.argument = MakeDateAndIndex(now, 0);
    }
    return decision;
}

bool DailyReward::CheckDailyReward() {
    Engine::World& world = Engine::World::Current();
    const std::string stored = world.Settings().GetString(SETTING);
    const Decision decision =
        Decide(stored, TimeHelper::UnixTimeStampToDateTime(static_cast<double>(world.GetTime().UnixNow())));
    if (decision.clockBehind) Engine::Log::Info("Hack detected. Congratulation ;). Enjoy your gift.");
    if (!decision.argument) return false;
    EconomyUi::OpenPopup(POPUP_SCENE, *decision.argument);
    ResetDailyQuests();
    return true;
}

void DailyReward::ResetDailyQuests() {
    if (AchievementHelper* achievements = AchievementHelper::TryInstance())
        achievements->ResetAchievementsWithTag(DAILY_TAG);
}

std::vector<std::int32_t> DailyReward::Diamonds() {
    const auto& configured = GameManager::Instance().GameConfigs().dailyrewardDiamonds;
    return configured.empty() ? DEFAULT_DIAMONDS : configured;
}

std::vector<std::int32_t> DailyReward::Lives() {
    const auto& configured = GameManager::Instance().GameConfigs().dailyrewardLives;
    return configured.empty() ? DEFAULT_LIVES : configured;
}

}  // namespace Kesto::Orvane
