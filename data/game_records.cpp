#include "data/game_records.h"

namespace Kesto::Orvane {

const GameConfigModel& GameRecords::GameConfigs() const {
    static const GameConfigModel defaults;
    return configs ? *configs : defaults;
}

const GameVersionModel& GameRecords::VersionsData() const {
    static const GameVersionModel zeros;
    return versionsData ? *versionsData : zeros;
}

StoreDataModel& GameRecords::StoreData() {
    if (!storeData) storeData = std::make_shared<StoreDataModel>();
    return *storeData;
}

SessionDataModel& GameRecords::SessionData() {
    if (!sessionData) sessionData = std::make_shared<SessionDataModel>();
    return *sessionData;
}

GameDataModel& GameRecords::GameData() {
    if (!gameData) gameData = std::make_shared<GameDataModel>();
    return *gameData;
}

}  // namespace Kesto::Orvane
