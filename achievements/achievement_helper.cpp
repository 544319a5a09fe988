#include "achievements/achievement_helper.h"

#include <utility>

#include "achievements/achievement_tables.h"
#include "data/game_manager.h"
#include "data/profile_helper.h"
#include "engine/log.h"
#include "services/ad_helper.h"
#include "services/analytics_helper.h"

namespace Kesto::Orvane {

using Achievement::AchievementModel;
using Achievement::AchievementTables;
using Achievement::AchievementType;

AchievementHelper::AchievementHelper() : world(&Engine::World::Current()) {
    world->Services().Register<IAchievementModule>(this);
}

AchievementHelper::~AchievementHelper() { world->Services().Unregister<IAchievementModule>(this); }

void AchievementHelper::Awake() {
    viewedAdsSubscription =
        Kesto::Utils::AdHelper::Instance().OnViewedAds.Subscribe([this] { LogAchievement(WATCH_VIDEO_PROPERTY, 1); });
}

void AchievementHelper::InitializeWithCSV(std::string_view propertyData, std::string_view achievementData) {
    AchievementTables::ReadPropertyTable(propertyData, properties);
    AchievementTables::ReadAchievementTable(achievementData, achievements);
    DoInitialize();
}

void AchievementHelper::DoInitialize() {
    if (!manager) manager = std::make_unique<Achievement::AchievementManager>();
    manager->Initialize(properties, achievements);
    if (!unlockedSubscription.IsActive()) {
        unlockedSubscription = manager->OnAchievementUnlocked.Subscribe(
            [this](Achievement::Achievement& achievement) { OnAchievementUnlocked(achievement); });
    }
}

void AchievementHelper::Initialize(std::string_view propertiesCsv, std::string_view achievementsCsv) {
    InitializeWithCSV(propertiesCsv, achievementsCsv);
}

void AchievementHelper::RestoreAchievementDataFromDump(std::string_view propertyDump,
                                                       std::string_view unlockedAndClaimedDump) {
    if (!manager) {
        Engine::Log::Warning("Achievement data is not loaded, saved progress is not restored.");
        return;
    }
    if (!unlockedAndClaimedDump.empty()) AchievementTables::RestoreUnlockedAndClaimed(*manager, unlockedAndClaimedDump);
    if (!propertyDump.empty()) AchievementTables::RestoreProperties(*manager, propertyDump);
    progressRestored = true;
}

void AchievementHelper::RestoreProgress(std::string_view propertiesDump, std::string_view unlockedAndClaimedDump) {
    RestoreAchievementDataFromDump(propertiesDump, unlockedAndClaimedDump);
}

void AchievementHelper::RestoreFromDumpLine(int lineIndex, const std::vector<std::string>& cells) {
    if (manager) AchievementTables::RestoreUnlockedAndClaimedLine(*manager, lineIndex, cells);
}

std::string AchievementHelper::DumpCurrentProperties() const {
    if (!manager || manager->GetAllPropertiesData().empty()) {
        Engine::Log::Warning("All properties data return as null!");
        return {};
    }
    isDataChanged = false;
    return AchievementTables::DumpProperties(manager->GetAllPropertiesData());
}

std::string AchievementHelper::DumpUnlockedAndClaimedAchievements() const {
    if (!manager || manager->GetAllAchievementsData().empty()) {
        Engine::Log::Warning("All achievements data return as null!");
        return {};
    }
    return AchievementTables::DumpUnlockedAndClaimed(manager->GetAllAchievementsData());
}

void AchievementHelper::LogAchievement(std::string_view achievementProperty, std::int32_t value) {
    isDataChanged = true;
    if (manager) {
        manager->IncreaseAchievementProperty(achievementProperty, value, false);
    } else if (!warnedNotLoaded) {
        warnedNotLoaded = true;
        Engine::Log::Warning("Achievement data is not loaded, progress is not counted (first skipped property: " +
                             std::string(achievementProperty) + ")");
    }
    isCollect = true;
}

void AchievementHelper::ClaimAchievement(const std::shared_ptr<AchievementModel>& achievement,
                                         const std::function<void(const Rewards&)>& onAchievementClaimed) {
    if (!achievement || achievement->isClaimed || !manager) return;
    if (!achievement->isUnlocked) {
        Engine::Log::Warning("Trying to claim an achievement that is not unlocked: " + achievement->ID +
                             ", skipping...");
        return;
    }
    manager->MarkAchievementAsClaimed(achievement->ID);
    // A model that is not the registered one of its ID is still marked, so it cannot be claimed twice.
    achievement->isClaimed = true;
    if (onAchievementClaimed) {
        onAchievementClaimed(achievement->listReward);
        Utils::AnalyticsHelper::Instance().LogClaimAchievement(achievement->title);
    }
    MarkProfileChanged();
}

void AchievementHelper::PayRewards(const Rewards& rewards) {
    ProfileHelper& profile = ProfileHelper::Instance();
    for (const Achievement::AchievementRewardModel& reward : rewards) {
        if (reward.type.find("diamond") != std::string::npos) {
            profile.SetCurrentDiamond(profile.CurrentDiamond() + reward.value);
        } else if (reward.type.find("life") != std::string::npos) {
            profile.SetCurrentLife(profile.CurrentLife() + reward.value);
        }
    }
}

void AchievementHelper::ResetAchievementsWithTag(std::string_view tag) {
    if (!manager) return;
    manager->ResetAchievementsByTag(tag);
    MarkProfileChanged();
}

std::vector<std::shared_ptr<AchievementModel>> AchievementHelper::GetListAchievements(AchievementType type) const {
    if (!manager) return {};
    return manager->GetAllAchievementsDataWithTag(type == AchievementType::RepeatDaily ? DAILY_TAG : "");
}

std::vector<std::shared_ptr<AchievementModel>> AchievementHelper::GetListAchievements() const {
    return manager ? manager->GetAllAchievementsData() : std::vector<std::shared_ptr<AchievementModel>>{};
}

std::vector<std::string> AchievementHelper::GetUnlockedAchievements() const {
    std::vector<std::string> ids;
    for (const auto& model : GetListAchievements())
        if (model->isUnlocked) ids.push_back(model->ID);
    return ids;
}

float AchievementHelper::GetAchievementProgress(std::string_view achievementID) const {
    return manager ? manager->GetAchievementProgress(achievementID) : 0.0f;
}

void AchievementHelper::OnAchievementUnlocked(Achievement::Achievement& achievement) {
    if (GameManager* game = GameManager::TryInstance(); game && game->sessionData)
        game->sessionData->needAttentionAchievement = true;
    Utils::AnalyticsHelper::Instance().LogAchievementUnlocked(achievement.ID());
    if (achievement.Model().tag == DAILY_TAG && isCollect) LogAchievement(FINISH_QUEST_PROPERTY, 1);
    MarkProfileChanged();
}

void AchievementHelper::MarkProfileChanged() {
    if (ProfileHelper* profile = ProfileHelper::TryInstance()) profile->MarkUserDataChanged();
}

}  // namespace Kesto::Orvane
