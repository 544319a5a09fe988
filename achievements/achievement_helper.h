#pragma once
// AchievementHelper connects the achievement engine to the game: it reads the definition tables, keeps
// the one AchievementManager of the world, restores and dumps the player's progress for the profile,
// and is the only way game code advances progress (LogAchievement). It is the world's achievement
// module (data/achievement_module.h) for as long as it lives; reach it through Instance().
//
// A diamond video watched to the end (AdHelper::OnViewedAds) counts "watchVideoDiamond".
// Unlocks set the session's needAttentionAchievement, are reported to analytics and mark the profile as
// not yet saved; an unlocked daily quest (tag "daily") also counts "finishQuest", but only once some
// property has been logged in this process, so unlocks replayed by a restore are not counted.
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "achievements/achievement_manager.h"
#include "achievements/achievement_models.h"
#include "data/achievement_module.h"
#include "engine/service.h"
#include "engine/signal.h"

namespace Kesto::Orvane {

class AchievementHelper final : public Engine::Service<AchievementHelper>, public IAchievementModule {
public:
    using Rewards = std::vector<Achievement::AchievementRewardModel>;

    static constexpr const char* DAILY_TAG = "daily";
    static constexpr const char* FINISH_QUEST_PROPERTY = "finishQuest";
    static constexpr const char* WATCH_VIDEO_PROPERTY = "watchVideoDiamond";

    AchievementHelper();
    ~AchievementHelper() override;
    // Listens to the world's advert rules for watched diamond videos.
    void Awake() override;

    // Reads the property table, then the achievement table, adding their models to the definitions
    // (an ID defined before keeps its first definition), and builds the engine from all definitions.
    void InitializeWithCSV(std::string_view propertyData, std::string_view achievementData);
    // The unlocked-and-claimed dump first, then the property dump (whose changes unlock what holds).
    // From then on the progress is the player's and is dumped into saves (empty dumps: a new player).
    void RestoreAchievementDataFromDump(std::string_view propertyDump, std::string_view unlockedAndClaimedDump);
    // The dumps for the profile; empty (with a warning) before the engine has data. Dumping the
    // properties clears IsDataChanged.
    std::string DumpCurrentProperties() const;
    std::string DumpUnlockedAndClaimedAchievements() const;

    // Adds `value` to the property (unknown properties are logged and skipped; before the tables are
    // read, progress is not counted and only the first call logs).
    void LogAchievement(std::string_view achievementProperty, std::int32_t value);
    // Marks an unlocked, not yet claimed achievement claimed and hands its rewards to the callback;
    // a claimed achievement does nothing, a locked one is refused with a warning.
    void ClaimAchievement(const std::shared_ptr<Achievement::AchievementModel>& achievement,
                          const std::function<void(const Rewards&)>& onAchievementClaimed);
    // Pays rewards into the profile: a type containing "diamond" as diamonds, else one containing
    // "life" as lives; other types pay nothing.
    static void PayRewards(const Rewards& rewards);
    // Daily quests: relocks the achievements tagged exactly `tag` and resets their properties.
    void ResetAchievementsWithTag(std::string_view tag);

    // RepeatDaily: the achievements whose tag contains "daily"; any other type: the untagged ones.
    std::vector<std::shared_ptr<Achievement::AchievementModel>> GetListAchievements(
        Achievement::AchievementType type) const;
    std::vector<std::shared_ptr<Achievement::AchievementModel>> GetListAchievements() const;
    std::vector<std::string> GetUnlockedAchievements() const;
    float GetAchievementProgress(std::string_view achievementID) const;

    // Null until the tables have been read.
    Achievement::AchievementManager* Manager() const { return manager.get(); }
    bool IsDataChanged() const { return isDataChanged; }
    bool IsCollect() const { return isCollect; }
    const std::vector<std::shared_ptr<Achievement::PropertyModel>>& PropertyDefinitions() const { return properties; }
    const std::vector<std::shared_ptr<Achievement::AchievementModel>>& AchievementDefinitions() const {
        return achievements;
    }

    // IAchievementModule
    void Initialize(std::string_view propertiesCsv, std::string_view achievementsCsv) override;
    bool IsInitialized() const override { return manager != nullptr; }
    bool IsProgressRestored() const override { return progressRestored; }
    std::string PropertiesDump() const override { return DumpCurrentProperties(); }
    std::string UnlockedAndClaimedDump() const override { return DumpUnlockedAndClaimedAchievements(); }
    void RestoreProgress(std::string_view propertiesDump, std::string_view unlockedAndClaimedDump) override;
    void RestoreFromDumpLine(int lineIndex, const std::vector<std::string>& cells) override;

private:
    void DoInitialize();
    void OnAchievementUnlocked(Achievement::Achievement& achievement);
    static void MarkProfileChanged();

    Engine::World* world;
    std::unique_ptr<Achievement::AchievementManager> manager;
    Engine::Subscription unlockedSubscription;
    Engine::Subscription viewedAdsSubscription;
    std::vector<std::shared_ptr<Achievement::PropertyModel>> properties;
    std::vector<std::shared_ptr<Achievement::AchievementModel>> achievements;
    bool isCollect = false;
    bool warnedNotLoaded = false;
    bool progressRestored = false;
    mutable bool isDataChanged = false;
};

}  // namespace Kesto::Orvane
