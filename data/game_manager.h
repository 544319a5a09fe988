#pragma once
// GameManager: the live configuration, versions, catalogue, session and game state records, the data
// files of the writable folder and their save and load operations, the link constants' effect on the
// configuration, the remote refresh operations and the game font per language.
//
// Sections: GameDataModel · file names · GameManager (records · persistence · configuration · remote
// refresh · platform).
//
// Saving. The profile ("lkh456") and the game state ("gf0gf9h8") are written atomically, and before a
// write replaces a readable copy, that copy is kept beside it as "<name>.prev". Loading a file that does
// not parse sets it aside ("<name>.bad", never overwritten), logs an error and falls back to the previous
// copy when it reads, else to a new record.
//
// Main thread only; reads and writes complete before the call returns.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/game_config_model.h"
#include "data/link_constants.h"
#include "data/message.h"
#include "data/store_data_model.h"
#include "engine/json.h"
#include "engine/routine.h"
#include "engine/service.h"
#include "engine/signal.h"
#include "engine/web.h"

namespace Kesto::Orvane {

// The game state record.
struct GameDataModel {
    std::int32_t numStart = 0;   // starts of the game, this one included once loaded
    std::string lastPlaySongID;  // storeID of the song last played to a result
};

ORVANE_JSON_RECORD(GameDataModel, numStart, lastPlaySongID)

class GameManager final : public Engine::Service<GameManager> {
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
    // Packaged resources.
    static constexpr const char* LOCALIZATION_DATA_FILE = "Localization";
    static constexpr const char* ACHIEVEMENT_FILE = "achievement";
    static constexpr const char* ACHIEVEMENT_PROPERTY_FILE = "achievementProperties";
    static constexpr const char* GAME_CONFIG_RESOURCE = "config";
    static constexpr const char* GAME_VERSION_RESOURCE = "version";
    static constexpr const char* STORE_DATA_RESOURCE = "store";
    // The password of the game's own files: empty, so they are plain text.
    static constexpr const char* ENCRYPTION_KEY = "";
    // Suffix of the previous good copy kept beside the profile and the game state.
    static constexpr const char* PREVIOUS_COPY_SUFFIX = ".prev";
    // The desktop's installation identifier, made once.
    static constexpr const char* DEVICE_ID_FILE = "device_id";
    static constexpr int DOWNLOAD_TIMEOUT_SECONDS = 15;

    // Computes the file paths in the current world's data folder.
    GameManager();
    ~GameManager() override;

    // Subscribes to the app's pause/resume and quit notifications.
    void Awake() override;
    // Start-up: subscribes the bus handlers (UserDataChanged, UserDataConflictSolved, GameDataChanged,
    // OnUserDataInitialized, RewardVideoDiamond). Later calls do nothing.
    void Initialize();

    // ---- records --------------------------------------------------------------------------------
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

    // ---- persistence (data folder) --------------------------------------------------------------
    std::filesystem::path storedataWritePath;
    std::filesystem::path gameconfigWritePath;
    std::filesystem::path gamestateWritePath;
    std::filesystem::path gameversionWritePath;
    std::filesystem::path userdataWritePath;
    std::filesystem::path achievementDataWritePath;
    std::filesystem::path achievementDataDumpWritePath;
    std::filesystem::path achievementPropertiesWritePath;
    std::filesystem::path achievementPropertiesDumpWritePath;

    std::string rawPropertiesData;
    std::string rawAchievementData;
    std::string rawPropertyDump;
    std::string rawAchievementDump;

    // Reads the game state (a new one when missing or unreadable) and counts this start.
    void LoadLocalGameData();
    bool SaveGameData();
    void OnGameDataChanged(const Utils::Message& message);
    // Remembers the current level as the last one and announces GameDataChanged.
    void StoreLastPlayLevel();

    // The user data file's text for the profile: "" when missing (a new profile), the previous good copy
    // when the file does not parse.
    void LoadLocalUserData();
    // Saves the profile as ProfileHelper::SaveLocalUserData does. False when nothing was written.
    bool SaveUserData(bool alsoSaveToParse);
    void OnUserDataChanged(const Utils::Message& message);
    // Writes the profile's text (already versioned) to the user data file, keeping the previous copy.
    bool WriteUserDataFile(std::string_view json);

    void LoadLocalAchievementData();
    void LoadLocalAchievementValue();
    void SaveAchievementData();
    void SaveAchievementValue();
    void OnUserDataConflictSolved(const Utils::Message& message);
    void OnUserDataInitialized(const Utils::Message& message);
    // A rewarded video ended: watched to the end adds the configured videoAdsReward diamonds.
    void OnVideoRewardEvent(const Utils::Message& message);

    bool SaveGameConfigData();
    bool SaveStoreData();
    bool SaveGameVersionsData();

    // True while the last write of the profile or of the game state failed. A failed write is retried
    // every RETRY_SAVE_SECONDS of game time until it goes through; the app reports what is still unsaved
    // when it closes.
    bool HasUnsavedData() const;
    static constexpr float RETRY_SAVE_SECONDS = 1.0f;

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
    // Why `table` is not a usable achievement table: empty, a header other than `packaged`'s (when
    // given), a row whose cell count is not the header's, or no rows. Nothing when it is usable.
    static std::optional<std::string> AchievementTableProblem(std::string_view table, std::string_view packaged);

    // Applies the link constants one second (game time) from now: the four switches, the advert
    // interval of the configuration and the check method. Without `withAdsInterval` (constants that
    // were never fetched hold only the loader's defaults) the configuration keeps its own interval.
    void UpdateConstants(const Constants& constants, bool withAdsInterval = true);
    // True while the song-list screen is the current screen: set by whoever opens it, cleared when it
    // is hidden. Song rows show their favourite hearts only then.
    bool isSongList = false;
    bool moreGameAndroidActive = false;
    bool moreGameIOSActive = false;
    bool rateUsEnabled = false;
    // The social page's links from the link constants (empty: none); the settings' social button.
    std::string socialAppLink;
    std::string socialPageLink;
    bool bannerBgEnabled = false;
    std::int32_t checkMethode = 0;
    bool printDebug = true;

    // ---- remote refresh -------------------------------------------------------------------------
    std::string configURL;
    std::string gameVersionURL;
    void RefreshGameVersionsData(std::function<void()> onComplete, std::function<void(const std::string&)> onError);
    void RefreshGameConfigData(std::function<void(bool)> onComplete, std::function<void(const std::string&)> onError);
    void RefreshStoreData(std::function<void(bool)> onComplete, std::function<void(const std::string&)> onError);
    // The three refreshes in turn (versions, configuration, catalogue); `onDone` runs once after the last,
    // whatever each of them reported (a failure is logged and keeps the record in force). A new catalogue
    // from the server adds its songs to the packaged ones: the game keeps every song it ships, and a
    // served song of the same store id as a packaged one is left out.
    void RefreshRemoteData(std::function<void()> onDone);
    // The catalogue of the last remote refresh, read back from the data folder: its songs are added to the
    // packaged catalogue as a refresh adds them, and its data versions
    // replace the packaged ones, so a refresh with nothing new is skipped and those songs stay listed when
    // the server cannot be reached. False (nothing changed) when there is no usable stored copy, or it is
    // older than the packaged catalogue.
    bool LoadRefreshedStoreData();
    // `packaged`'s songs without a songURL, then those of `served` whose store id is not among them, with
    // `served`'s version.
    static std::shared_ptr<StoreDataModel> WithServedSongs(const StoreDataModel& packaged,
                                                           const StoreDataModel& served);

    // ---- platform -------------------------------------------------------------------------------
    // Any network reachability.
    bool isOnline() const;
    // The installation's identifier: a random UUID made on the first read and kept in the data folder.
    const std::string& DeviceID();
    // Chooses the reference font for `language` from the packaged fonts.
    void SetupGameFont(std::string_view language);
    // The font resource SetupGameFont uses for `language` ("Fonts/fontDefault", "Fonts/fontArabic", ...).
    static std::string_view FontResourceFor(std::string_view language);

    // The font resource chosen last by SetupGameFont (empty before).
    const std::string& CurrentFontResource() const { return currentFontResource; }

    // Debug print (written while printDebug is on).
    void Print(std::string_view message) const;

private:
    // GET with the download time-out; `onDone` runs on the main thread unless this manager is gone.
    void Download(const std::string& url, std::function<void(const Engine::WebResponse&)> onDone);
    Engine::Routine C_UpdateConstants(Constants constants, bool withAdsInterval);
    void RetryFailedSaves();
    Engine::Routine C_RetryFailedSaves();
    std::filesystem::path WritablePath(std::string_view name) const;
    // The table to use: `packaged` when there is one, else the copy read from `copyPath`; a damaged copy
    // is set aside (one error line).
    static std::string ChooseAchievementTable(const std::filesystem::path& copyPath, std::string copy,
                                              const std::optional<std::string>& packaged);

    std::string deviceId;
    std::string currentFontResource;
    std::map<std::string, std::uint32_t, std::less<>> loadedFonts;
    std::vector<Engine::Subscription> subscriptions;
    std::vector<Engine::Subscription> lifecycleSubscriptions;
    std::shared_ptr<bool> liveToken;  // held weakly by download callbacks
    std::shared_ptr<Utils::Message> msgGameDataChanged;
    bool initialized = false;
    bool userDataUnsaved = false;
    bool gameStateUnsaved = false;
    bool retrying = false;
};

}  // namespace Kesto::Orvane
