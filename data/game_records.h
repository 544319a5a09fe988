#pragma once
// The live records of the running game: the configuration in force, the data versions, the catalogue,
// the session record and the game state record. GameManager holds them; its parts (the data files, the
// remote refresh) read and replace them. Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "data/game_config_model.h"
#include "data/store_data_model.h"
#include "engine/json.h"

namespace Kesto::Orvane {

// The game state record.
struct GameDataModel {
    std::int32_t numStart = 0;   // starts of the game, this one included once loaded
    std::string lastPlaySongID;  // storeID of the song last played to a result
};

ORVANE_JSON_RECORD(GameDataModel, numStart, lastPlaySongID)

struct GameRecords {
    std::shared_ptr<GameConfigModel> configs;
    std::shared_ptr<GameVersionModel> versionsData;
    std::shared_ptr<StoreDataModel> storeData;
    std::shared_ptr<SessionDataModel> sessionData;
    std::shared_ptr<GameDataModel> gameData;

    // The configuration in force: `configs`, or the built-in defaults while there is none.
    const GameConfigModel& GameConfigs() const;
    const GameVersionModel& VersionsData() const;
    StoreDataModel& StoreData();
    // The session record; made on first use when the start-up sequence has not made one yet.
    SessionDataModel& SessionData();
    GameDataModel& GameData();
};

}  // namespace Kesto::Orvane
