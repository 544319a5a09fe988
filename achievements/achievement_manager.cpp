#include "achievements/achievement_manager.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "engine/log.h"

namespace Achievement {

namespace {

template <typename Map>
auto* FindIn(const Map& map, std::string_view id) {
    auto it = map.find(std::string(id));
    return it == map.end() ? nullptr : it->second.get();
}

std::int32_t SaturatingAdd(std::int32_t a, std::int32_t b) {
    const std::int64_t sum = static_cast<std::int64_t>(a) + b;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

void AchievementManager::Initialize(const std::vector<std::shared_ptr<PropertyModel>>& props,
                                    const std::vector<std::shared_ptr<AchievementModel>>& achs) {
    completionSubscriptions.clear();
    achievementsByTag.clear();
    achievementIDs.clear();
    achievementsByID.clear();
    operatorIDs.clear();
    operatorsByID.clear();
    propertiesByTag.clear();
    propertyIDs.clear();
    propertiesByID.clear();
    for (const auto& prop : props) AddAchievementProperty(prop);
    for (const auto& ach : achs) AddAchievement(ach);
}

Property* AchievementManager::AddAchievementProperty(std::shared_ptr<PropertyModel> propData) {
    if (!propData) {
        Engine::Log::Warning("Trying to add new achievement property with NULL data, returning NULL");
        return nullptr;
    }
    if (Property* existing = FindIn(propertiesByID, propData->ID)) {
        Engine::Log::Warning(
            "Trying to add new achievement property, but the collection already contains the same property: " +
            propData->ID + ", returning existed one.");
        return existing;
    }
    const std::string id = propData->ID;
    const std::string tag = propData->tag;
    auto property = std::make_unique<Property>(std::move(propData));
    Property* raw = property.get();
    propertiesByID.emplace(id, std::move(property));
    propertyIDs.push_back(id);
    if (!tag.empty()) propertiesByTag[tag].push_back(raw);
    return raw;
}

void AchievementManager::AddAchievement(std::shared_ptr<AchievementModel> data) {
    if (!data) {
        Engine::Log::Warning("Trying to add new achievement with NULL data, skipping...");
        return;
    }
    if (FindIn(achievementsByID, data->ID)) {
        Engine::Log::Warning("Trying to add new achievement, but the collection already contains the same property: " +
                             data->ID);
        return;
    }
    const std::string id = data->ID;
    const std::string tag = data->tag;
    auto achievement = std::make_unique<Achievement>(std::move(data), *this);
    Achievement* raw = achievement.get();
    completionSubscriptions.push_back(
        raw->OnAchievementCompleted.Subscribe([this](Achievement& a) { OnAchievementCompleted(a); }));
    achievementsByID.emplace(id, std::move(achievement));
    achievementIDs.push_back(id);
    if (!tag.empty()) achievementsByTag[tag].push_back(raw);
}

Operator* AchievementManager::AddOperator(OperatorModel& data) {
    data.ID = data.propertyID + data.expressionString + std::to_string(data.targetValue);
    if (Operator* existing = FindIn(operatorsByID, data.ID)) return existing;
    Property* property = GetProperty(data.propertyID);
    if (!property) {
        Engine::Log::Warning("Could not find property: " + data.propertyID + ", can't add operator..." + data.ID);
        return nullptr;
    }
    auto op = std::make_unique<Operator>(&data, property);
    Operator* raw = op.get();
    operatorsByID.emplace(data.ID, std::move(op));
    operatorIDs.push_back(data.ID);
    return raw;
}

Property* AchievementManager::GetProperty(std::string_view id) const { return FindIn(propertiesByID, id); }

std::int32_t AchievementManager::GetPropertyValue(std::string_view propertyID) const {
    if (const Property* property = GetProperty(propertyID)) return property->Value();
    Engine::Log::Warning("Trying to get value of not-existing property: " + std::string(propertyID) + " returning -1");
    return -1;
}

void AchievementManager::IncreaseAchievementProperty(std::string_view propertyID, std::int32_t value,
                                                     bool /*noCallback*/) {
    Property* property = GetProperty(propertyID);
    if (!property) {
        Engine::Log::Warning("Trying to increase value of not-existing property: " + std::string(propertyID) +
                             ", skipping...");
        return;
    }
    property->SetValue(SaturatingAdd(property->Value(), value));
}

void AchievementManager::SetPropertyValue(std::string_view propertyID, std::int32_t value) {
    Property* property = GetProperty(propertyID);
    if (!property) {
        Engine::Log::Warning("Trying to set value of not-existing property: " + std::string(propertyID) +
                             ", skipping...");
        return;
    }
    property->SetValue(value);
}

void AchievementManager::SetPropertyValue(const std::vector<std::string>& propertiesIDs,
                                          const std::vector<std::int32_t>& values) {
    if (propertiesIDs.size() != values.size()) {
        Engine::Log::Warning("Trying to set values of " + std::to_string(propertiesIDs.size()) + " properties with " +
                             std::to_string(values.size()) + " values, skipping...");
        return;
    }
    for (std::size_t i = 0; i < values.size(); ++i) SetPropertyValue(propertiesIDs[i], values[i]);
}

Achievement* AchievementManager::GetAchievement(std::string_view id) const { return FindIn(achievementsByID, id); }

Operator* AchievementManager::GetOperator(std::string_view id) const { return FindIn(operatorsByID, id); }

std::vector<std::shared_ptr<AchievementModel>> AchievementManager::GetAllAchievementsData() const {
    std::vector<std::shared_ptr<AchievementModel>> list;
    list.reserve(achievementIDs.size());
    for (const std::string& id : achievementIDs) list.push_back(GetAchievement(id)->SharedModel());
    return list;
}

std::vector<std::shared_ptr<AchievementModel>> AchievementManager::GetAllAchievementsDataWithTag(
    std::string_view tag) const {
    std::vector<std::shared_ptr<AchievementModel>> list;
    for (const std::string& id : achievementIDs) {
        const std::shared_ptr<AchievementModel>& model = GetAchievement(id)->SharedModel();
        const bool matches = tag.empty() ? model->tag.empty() : model->tag.find(tag) != std::string::npos;
        if (matches) list.push_back(model);
    }
    return list;
}

std::vector<std::shared_ptr<PropertyModel>> AchievementManager::GetAllPropertiesData() const {
    std::vector<std::shared_ptr<PropertyModel>> list;
    list.reserve(propertyIDs.size());
    for (const std::string& id : propertyIDs) list.push_back(GetProperty(id)->SharedModel());
    return list;
}

float AchievementManager::GetAchievementProgress(std::string_view achievementID) const {
    const Achievement* achievement = GetAchievement(achievementID);
    return achievement ? achievement->GetCurrentProgress() : 0.0f;
}

void AchievementManager::MarkAchievementAsUnlocked(std::string_view id) {
    if (Achievement* achievement = GetAchievement(id)) achievement->Model().isUnlocked = true;
}

void AchievementManager::MarkAchievementAsClaimed(std::string_view id) {
    if (Achievement* achievement = GetAchievement(id)) achievement->Model().isClaimed = true;
}

void AchievementManager::ResetAchievementsByTag(std::string_view tag) {
    auto group = achievementsByTag.find(tag);
    if (group == achievementsByTag.end()) return;
    // A reset re-evaluates operators, which may unlock achievements and so reach back into the engine;
    // work on a copy of the group.
    const std::vector<Achievement*> achievements = group->second;
    for (Achievement* achievement : achievements) {
        AchievementModel& model = achievement->Model();
        if (model.isUnlocked || model.isClaimed) {
            model.isUnlocked = false;
            model.isClaimed = false;
        }
        for (Operator* op : achievement->Operators()) {
            op->ResetCompletion();
            if (Property* property = op->WatchedProperty()) property->Reset();
        }
    }
}

void AchievementManager::ResetPropertiesByTag(std::string_view tag) {
    auto group = propertiesByTag.find(tag);
    if (group == propertiesByTag.end()) return;
    const std::vector<Property*> properties = group->second;
    for (Property* property : properties) property->Reset();
}

void AchievementManager::OnAchievementCompleted(Achievement& achievement) {
    Engine::Log::Info("Achievement Completed: " + achievement.Model().title);
    OnAchievementUnlocked.Emit(achievement);
}

}  // namespace Achievement
