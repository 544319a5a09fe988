#pragma once
// The live achievement engine: properties, the operators that watch them and the achievements built on
// the operators, each kept by ID and in table order, plus groups by non-empty tag. Unknown IDs, repeated
// IDs and conditions on missing properties are logged and skipped; nothing throws. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "achievements/achievement.h"
#include "achievements/achievement_models.h"
#include "achievements/operator.h"
#include "achievements/property.h"
#include "engine/signal.h"

namespace Achievement {

class AchievementManager {
public:
    AchievementManager() = default;
    AchievementManager(const AchievementManager&) = delete;
    AchievementManager& operator=(const AchievementManager&) = delete;

    // Starts over with these definitions: properties first, then achievements. The models are shared,
    // so values already in them are kept.
    void Initialize(const std::vector<std::shared_ptr<PropertyModel>>& props,
                    const std::vector<std::shared_ptr<AchievementModel>>& achs);
    // A repeated ID keeps (and answers) the first property; null data answers null.
    Property* AddAchievementProperty(std::shared_ptr<PropertyModel> propData);
    // Repeated IDs and null data are skipped.
    void AddAchievement(std::shared_ptr<AchievementModel> data);
    // Names the condition (propertyID + expression + target) and answers the operator of that name,
    // made on first use; null when the property is not registered.
    Operator* AddOperator(OperatorModel& data);

    Property* GetProperty(std::string_view id) const;
    // -1 (logged) for an unknown property.
    std::int32_t GetPropertyValue(std::string_view propertyID) const;
    // Adds `value` (saturating at the int range); the change is announced whatever `noCallback` says.
    void IncreaseAchievementProperty(std::string_view propertyID, std::int32_t value, bool noCallback = false);
    void SetPropertyValue(std::string_view propertyID, std::int32_t value);
    // Pairs the lists; lists of different lengths are refused.
    void SetPropertyValue(const std::vector<std::string>& propertiesIDs, const std::vector<std::int32_t>& values);

    Achievement* GetAchievement(std::string_view id) const;
    Operator* GetOperator(std::string_view id) const;
    // Models in table order.
    std::vector<std::shared_ptr<AchievementModel>> GetAllAchievementsData() const;
    // Non-empty tag: the achievements whose tag contains it; empty tag: the untagged ones.
    std::vector<std::shared_ptr<AchievementModel>> GetAllAchievementsDataWithTag(std::string_view tag) const;
    std::vector<std::shared_ptr<PropertyModel>> GetAllPropertiesData() const;
    // 0 for an unknown ID.
    float GetAchievementProgress(std::string_view achievementID) const;

    void MarkAchievementAsUnlocked(std::string_view id);
    void MarkAchievementAsClaimed(std::string_view id);

    // Every achievement tagged exactly `tag` goes back to locked and unclaimed, its operators to not
    // completed and their properties to their initial values (which re-evaluates every operator on
    // those properties, also of achievements with other tags).
    void ResetAchievementsByTag(std::string_view tag);
    // The properties tagged exactly `tag` go back to their initial values.
    void ResetPropertiesByTag(std::string_view tag);

    Engine::Signal<Achievement&> OnAchievementUnlocked;

private:
    void OnAchievementCompleted(Achievement& achievement);

    std::unordered_map<std::string, std::unique_ptr<Property>> propertiesByID;
    std::vector<std::string> propertyIDs;
    std::map<std::string, std::vector<Property*>, std::less<>> propertiesByTag;
    std::unordered_map<std::string, std::unique_ptr<Operator>> operatorsByID;
    std::vector<std::string> operatorIDs;
    std::unordered_map<std::string, std::unique_ptr<Achievement>> achievementsByID;
    std::vector<std::string> achievementIDs;
    std::map<std::string, std::vector<Achievement*>, std::less<>> achievementsByTag;
    std::vector<Engine::Subscription> completionSubscriptions;
};

}  // namespace Achievement
