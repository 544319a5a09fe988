#include "data/high_score_manager.h"

#include <algorithm>

#include "data/message_bus.h"
#include "data/own_song_id.h"
#include "engine/log.h"

namespace Kesto::Orvane {

using Utils::Message;
using Utils::MessageBus;
using Utils::MessageBusType;

HighScoreManager::HighScoreManager()
    : MSG_USER_PLAY_RECORD_CHANGED(std::make_shared<Message>(MessageBusType::UserPlayRecordChanged)) {}

HighScoreManager::~HighScoreManager() = default;

void HighScoreManager::Initialize() {
    if (!isInit) {
        isInit = true;
        recordSubscription = MessageBus::Instance().Subscribe(MessageBusType::UserPlayRecordChanged, *this,
                                                              &HighScoreManager::OnUserPlayRecordChanged);
    }
    RefreshMetric();
}

void HighScoreManager::RefreshMetric() {
    if (!isInit) {
        Initialize();
        return;
    }
    const std::vector<ScoreItemModel>* list = GetCurrentHighScoreList();
    if (!list) {
        Engine::Log::Warning(
            "Could not initialize high-score manager if player profile has not been initialized first");
        return;
    }
    oldNumStar = totalStar;
    oldNumCrown = totalCrown;
    totalStar = 0;
    totalCrown = 0;
    for (const ScoreItemModel& item : *list) {
        // The player's own songs keep their best results but unlock nothing.
        if (IsOwnSongStoreID(item.itemName)) continue;
        totalStar += std::clamp(item.highestStar, 0, 3);
        totalCrown += item.highestCrown;
    }
    if (totalStar != oldNumStar || totalCrown != oldNumCrown) MessageBus::Annouce(MSG_USER_PLAY_RECORD_CHANGED);
}

void HighScoreManager::OnUserPlayRecordChanged(const Message& /*message*/) { RefreshMetric(); }

std::int32_t HighScoreManager::GetHighScore(std::string_view levelName, ScoreType type) const {
    if (!isInit) return 0;
    const std::vector<ScoreItemModel>* list = GetCurrentHighScoreList();
    if (!list) return 0;
    for (const ScoreItemModel& item : *list)
        if (item.itemName == levelName) return GetScore(item, type);
    return 0;
}

bool HighScoreManager::UpdateHighScore(std::string_view levelName, std::int32_t scoreValue, ScoreType type) {
    if (!isInit) return false;
    std::vector<ScoreItemModel>* list = GetCurrentHighScoreList();
    if (!list) return false;
    for (ScoreItemModel& item : *list) {
        if (item.itemName != levelName) continue;
        if (GetScore(item, type) >= scoreValue) return false;
        SetScore(item, type, scoreValue);
        return true;
    }
    ScoreItemModel record;
    record.itemName = std::string(levelName);
    list->push_back(std::move(record));
    SetScore(list->back(), type, scoreValue);
    return true;
}

std::int32_t HighScoreManager::GetScore(const ScoreItemModel& model, ScoreType type) {
    switch (type) {
        case ScoreType::Score: return model.highestScore;
        case ScoreType::Star: return model.highestStar;
        case ScoreType::Crown: return model.highestCrown;
    }
    return 0;
}

void HighScoreManager::SetScore(ScoreItemModel& model, ScoreType type, std::int32_t score) {
    switch (type) {
        case ScoreType::Score: model.highestScore = score; return;
        case ScoreType::Star: model.highestStar = score; break;
        case ScoreType::Crown: model.highestCrown = score; break;
        default: return;
    }
    RefreshMetric();
}

std::vector<ScoreItemModel>* HighScoreManager::GetCurrentHighScoreList() const {
    ProfileHelper* profile = ProfileHelper::TryInstance();
    return profile ? profile->ListHighScore() : nullptr;
}

}  // namespace Kesto::Orvane
