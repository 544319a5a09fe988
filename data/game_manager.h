#pragma once
// GameManager: the front of the game's data. It holds the live records (GameRecords: configuration,
// versions, catalogue, session and game state), answers the event bus and the app's pause, resume and
// quit, and pays video rewards; the rest is done by focused parts it fronts under their usual names:
//   DataFiles   the data files of the writable folder: paths, loads and saves (data/data_files.h)
//   RemoteData  the remote refresh of configuration, versions and catalogue (data/remote_data.h)
//   GameFonts   the game font per language (data/game_fonts.h)
//   DeviceId    the installation's identifier (data/device_id.h)
// The link constants it applies are read from LinkSwitches (data/link_switches.h).
//
// Main thread only; reads and writes complete before the call returns.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/data_files.h"
#include "data/device_id.h"
#include "data/game_config_model.h"
#include "data/game_fonts.h"
#include "data/game_records.h"
#include "data/link_constants.h"
#include "data/message.h"
#include "data/remote_data.h"
#include "data/store_data_model.h"
#include "engine/routine.h"
#include "engine/service.h"
#include "engine/signal.h"

namespace Kesto::Orvane {

class GameManager final : public Engine::Service<GameManager>, public GameRecords {
public:
    // Data files of the writable folder (DataFiles); installed games depend on these names.
    static constexpr const char* STORE_DATA_FILE = DataFiles::STORE_DATA_FILE;
    static constexpr const char* GAME_CONFIG_FILE = DataFiles::GAME_CONFIG_FILE;
    static constexpr const char* GAME_STATE_DATA_FILE = DataFiles::GAME_STATE_DATA_FILE;
    static constexpr const char* GAME_VERSION_DATA_FILE = DataFiles::GAME_VERSION_DATA_FILE;
    static constexpr const char* USER_DATA_FILE = DataFiles::USER_DATA_FILE;
    static constexpr const char* ACHIEVEMENT_DATA_FILE = DataFiles::ACHIEVEMENT_DATA_FILE;
    static constexpr const char* ACHIEVEMENT_DATA_DUMP_FILE = DataFiles::ACHIEVEMENT_DATA_DUMP_FILE;
    static constexpr const char* ACHIEVEMENT_PROPERTY_DATA_FILE = DataFiles::ACHIEVEMENT_PROPERTY_DATA_FILE;
    static constexpr const char* ACHIEVEMENT_PROPERTY_DATA_DUMP_FILE = DataFiles::ACHIEVEMENT_PROPERTY_DATA_DUMP_FILE;
    // Packaged resources.
    static constexpr const char* LOCALIZATION_DATA_FILE = "Localization";
    static constexpr const char* ACHIEVEMENT_FILE = "achievement";
    static constexpr const char* ACHIEVEMENT_PROPERTY_FILE = "achievementProperties";
    static constexpr const char* GAME_CONFIG_RESOURCE = "config";
    static constexpr const char* GAME_VERSION_RESOURCE = "version";
    static constexpr const char* STORE_DATA_RESOURCE = "store";
    static constexpr const char* ENCRYPTION_KEY = DataFiles::ENCRYPTION_KEY;
    static constexpr const char* PREVIOUS_COPY_SUFFIX = DataFiles::PREVIOUS_COPY_SUFFIX;
    static constexpr const char* DEVICE_ID_FILE = DeviceId::DEVICE_ID_FILE;
    static constexpr int DOWNLOAD_TIMEOUT_SECONDS = RemoteData::DOWNLOAD_TIMEOUT_SECONDS;
    static constexpr float RETRY_SAVE_SECONDS = DataFiles::RETRY_SAVE_SECONDS;

    GameManager();
    ~GameManager() override;

    // Subscribes to the app's pause/resume and quit notifications.
    void Awake() override;
    // Start-up: subscribes the bus handlers (UserDataChanged, UserDataConflictSolved, GameDataChanged,
    // OnUserDataInitialized, RewardVideoDiamond). Later calls do nothing.
    void Initialize();

    // The parts.
    DataFiles& Files() const { return DataFiles::Instance(); }
    RemoteData remote;
    GameFonts fonts;
    DeviceId device;

    // ---- persistence (DataFiles) -----------------------------------------------------------------
    // Reads the game state (a new one when missing or unreadable) and counts this start.
    void LoadLocalGameData();
    bool SaveGameData();
    void OnGameDataChanged(const Utils::Message& message);
    // Remembers the current level as the last one and announces GameDataChanged.
    void StoreLastPlayLevel();

    // Hands the user data file's text to the profile: "" when missing (a new profile), the previous good
    // copy when the file does not parse.
    void LoadLocalUserData();
    // Saves the profile as ProfileHelper::SaveLocalUserData does. False when nothing was written.
    bool SaveUserData(bool alsoSaveToParse);
    void OnUserDataChanged(const Utils::Message& message);
    bool WriteUserDataFile(std::string_view json) { return Files().WriteUserDataFile(json); }

    void LoadLocalAchievementData() { Files().LoadLocalAchievementData(); }
    void LoadLocalAchievementValue() { Files().LoadLocalAchievementValue(); }
    void SaveAchievementData() { Files().SaveAchievementData(); }
    // With a module whose progress is restored: its dumps into the profile and into their files.
    void SaveAchievementValue();
    void OnUserDataConflictSolved(const Utils::Message& message);
    void OnUserDataInitialized(const Utils::Message& message);
    // A rewarded video ended: watched to the end adds the configured videoAdsReward diamonds.
    void OnVideoRewardEvent(const Utils::Message& message);

    bool SaveGameConfigData() { return Files().SaveGameConfigData(configs.get()); }
    bool SaveStoreData() { return Files().SaveStoreData(storeData.get()); }
    bool SaveGameVersionsData() { return Files().SaveGameVersionsData(versionsData.get()); }

    // True while the last write of the profile or of the game state failed; the app reports what is
    // still unsaved when it closes.
    bool HasUnsavedData() const;

    // The app went to the background or came back, or is closing: saves the profile twice (as the
    // pause handler always has) when it is loaded.
    void OnApplicationPause(bool paused);
    void OnApplicationQuit();

    // ---- configuration (packaged resources) ---------------------------------------------------
    void LoadGameConfigDataFromLocal();
    void LoadLocalGameVersions();
    void LoadStoreDataFromLocal();
    static bool ParseStoreData(std::string_view csv, StoreDataModel& storeData);
    std::optional<std::vector<std::uint8_t>> LocalizationData() const;
    void RefreshLocalizationData(std::function<void(const std::vector<std::uint8_t>&)> onComplete,
                                 std::function<void(const std::string&)> onError);
    // Builds the achievement module from the packaged tables (a copy in the data folder only when the
    // packaged one is missing) and keeps copies of them in the data folder.
    void RefreshAchievementData(std::function<void()> onComplete, std::function<void(const std::string&)> onError);
    static std::optional<std::string> AchievementTableProblem(std::string_view table, std::string_view packaged) {
        return DataFiles::AchievementTableProblem(table, packaged);
    }

    // Applies the link constants one second (game time) from now: the advert interval of the
    // configuration, and the switches, the check method and the social links (LinkSwitches). Without
    // `withAdsInterval` (constants that were never fetched hold only the loader's defaults) the
    // configuration keeps its own interval.
    void UpdateConstants(const Constants& constants, bool withAdsInterval = true);
    bool printDebug = true;

    // ---- remote refresh (RemoteData) ------------------------------------------------------------
    void RefreshGameVersionsData(std::function<void()> onComplete, std::function<void(const std::string&)> onError) {
        remote.RefreshGameVersionsData(std::move(onComplete), std::move(onError));
    }
    void RefreshGameConfigData(std::function<void(bool)> onComplete, std::function<void(const std::string&)> onError) {
        remote.RefreshGameConfigData(std::move(onComplete), std::move(onError));
    }
    void RefreshStoreData(std::function<void(bool)> onComplete, std::function<void(const std::string&)> onError) {
        remote.RefreshStoreData(std::move(onComplete), std::move(onError));
    }
    void RefreshRemoteData(std::function<void()> onDone) { remote.RefreshRemoteData(std::move(onDone)); }
    bool LoadRefreshedStoreData() { return remote.LoadRefreshedStoreData(); }
    static std::shared_ptr<StoreDataModel> WithServedSongs(const StoreDataModel& packaged,
                                                           const StoreDataModel& served) {
        return RemoteData::WithServedSongs(packaged, served);
    }

    // ---- platform -------------------------------------------------------------------------------
    // Any network reachability.
    bool isOnline() const { return RemoteData::IsOnline(GetWorld()); }
    // The installation's identifier (DeviceId).
    const std::string& DeviceID() { return device.Get(); }
    // Chooses the reference font for `language` from the packaged fonts (GameFonts).
    void SetupGameFont(std::string_view language) { fonts.SetupGameFont(language); }
    static std::string_view FontResourceFor(std::string_view language) { return GameFonts::FontResourceFor(language); }
    const std::string& CurrentFontResource() const { return fonts.CurrentFontResource(); }

    // Debug print (written while printDebug is on).
    void Print(std::string_view message) const;

private:
    Engine::Routine C_UpdateConstants(Constants constants, bool withAdsInterval);

    std::vector<Engine::Subscription> subscriptions;
    std::vector<Engine::Subscription> lifecycleSubscriptions;
    std::shared_ptr<Utils::Message> msgGameDataChanged;
    bool initialized = false;
};

}  // namespace Kesto::Orvane
