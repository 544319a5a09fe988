#pragma once
// DataFiles: the game's data files in the writable folder (their names, paths and contents), read and
// written for GameManager and the profile: the game state, the profile's text, the achievement tables
// and dumps, and the configuration, catalogue and versions kept by a remote refresh.
//
// Saving. The profile ("lkh456") and the game state ("gf0gf9h8") are written atomically, and before a
// write replaces a readable copy, that copy is kept beside it as "<name>.prev". Reading a file that does
// not parse sets it aside ("<name>.bad", never overwritten), logs an error and falls back to the previous
// copy when it reads, else to a new record. A failed write of either is tried again every
// RETRY_SAVE_SECONDS of game time, with the text it failed to write, until it goes through or a later
// write of the same file does.
//
// Paths are computed when the service is created, from the current world's data folder. Main thread
// only. Reads complete before the call returns; the profile and the game state are written as far as
// their temporary files before it returns (so a write that cannot be done fails at once) and reach the
// disk on the background writer (engine/files.h), which a read of them waits for; so do the achievement
// dumps.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "data/game_records.h"
#include "engine/routine.h"
#include "engine/service.h"

namespace Kesto::Orvane {

class DataFiles final : public Engine::Service<DataFiles> {
public:
    // Data files of the writable folder; installed games depend on these names.
    static constexpr const char* STORE_DATA_FILE = "store";
    static constexpr const char* GAME_CONFIG_FILE = "config";
    static constexpr const char* GAME_STATE_DATA_FILE = "gf0gf9h8";
    static constexpr const char* GAME_VERSION_DATA_FILE = "version";
    static constexpr const char* USER_DATA_FILE = "lkh456";
    static constexpr const char* ACHIEVEMENT_DATA_FILE = "544jk6kh7";
    static constexpr const char* ACHIEVEMENT_DATA_DUMP_FILE = "k5h46kj56";
    static constexpr const char* ACHIEVEMENT_PROPERTY_DATA_FILE = "kjh34jh5";
    static constexpr const char* ACHIEVEMENT_PROPERTY_DATA_DUMP_FILE = "654gfh324dg";
    // The password of the game's own files: empty, so they are plain text.
    static constexpr const char* ENCRYPTION_KEY = "";
    // Suffix of the previous good copy kept beside the profile and the game state.
    static constexpr const char* PREVIOUS_COPY_SUFFIX = ".prev";
    static constexpr float RETRY_SAVE_SECONDS = 1.0f;

    DataFiles();
    ~DataFiles() override;

    std::filesystem::path storedataWritePath;
    std::filesystem::path gameconfigWritePath;
    std::filesystem::path gamestateWritePath;
    std::filesystem::path gameversionWritePath;
    std::filesystem::path userdataWritePath;
    std::filesystem::path achievementDataWritePath;
    std::filesystem::path achievementDataDumpWritePath;
    std::filesystem::path achievementPropertiesWritePath;
    std::filesystem::path achievementPropertiesDumpWritePath;

    // The achievement texts as read (definitions and dumps); kept in memory only.
    std::string rawPropertiesData;
    std::string rawAchievementData;
    std::string rawPropertyDump;
    std::string rawAchievementDump;

    // ---- game state and profile -----------------------------------------------------------------
    // The stored game state, the previous copy when the file does not parse; nothing when neither reads.
    std::optional<GameDataModel> ReadGameData();
    bool WriteGameData(const GameDataModel& data);
    // The profile's text: "" when missing (a new profile), the previous good copy when the file does not
    // parse.
    std::string ReadUserDataFile();
    // Writes the profile's text (already versioned), keeping the previous copy.
    bool WriteUserDataFile(std::string_view json);
    // True while the last write of the profile or of the game state failed.
    bool HasUnsavedData() const { return pendingUserData.has_value() || pendingGameState.has_value(); }

    // ---- achievements ---------------------------------------------------------------------------
    // Reads the definitions ("kjh34jh5", "544jk6kh7"), then the dumps.
    void LoadLocalAchievementData();
    // Reads the dumps ("654gfh324dg", "k5h46kj56").
    void LoadLocalAchievementValue();
    // Writes the definitions, each only when not empty.
    void SaveAchievementData();
    void WriteAchievementPropertiesDump(std::string_view dump);
    void WriteAchievementUnlockedDump(std::string_view dump);
    // The definitions to use: each packaged table wins over its copy here, which serves only when the
    // packaged one is missing; a damaged copy is set aside (one error line).
    void ChooseAchievementTables(const std::optional<std::string>& packagedProperties,
                                 const std::optional<std::string>& packagedAchievements);
    // Why `table` is not a usable achievement table: empty, a header other than `packaged`'s (when
    // given), a row whose cell count is not the header's, or no rows. Nothing when it is usable.
    static std::optional<std::string> AchievementTableProblem(std::string_view table, std::string_view packaged);

    // ---- records of the remote refresh ----------------------------------------------------------
    bool SaveGameConfigData(const GameConfigModel* configs);
    bool SaveStoreData(const StoreDataModel* storeData);
    bool SaveGameVersionsData(const GameVersionModel* versions);
    // The catalogue and the versions kept by the last refresh; nothing unless both files are there and read.
    std::optional<std::pair<StoreDataModel, GameVersionModel>> ReadRefreshedCatalogue() const;

private:
    static std::string ChooseAchievementTable(const std::filesystem::path& copyPath, std::string copy,
                                              const std::optional<std::string>& packaged);
    void RetryFailedSaves();
    Engine::Routine C_RetryFailedSaves();

    std::optional<std::string> pendingUserData;   // the profile text a write failed to store
    std::optional<std::string> pendingGameState;  // likewise for the game state
    bool retrying = false;
};

}  // namespace Kesto::Orvane
