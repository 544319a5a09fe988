#include "data/game_manager.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <random>
#include <utility>

#include "data/achievement_module.h"
#include "data/csv_reader.h"
#include "data/file_utilities.h"
#include "data/message_bus.h"
#include "data/profile_helper.h"
#include "engine/callback.h"
#include "engine/files.h"
#include "engine/graphics.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "engine/web.h"
#include "engine/world.h"
#include "song/song_json.h"
#include "ui/reference_font.h"
#include "ui/screen_manager.h"

namespace Kesto::Orvane {

// The stored form of the catalogue (the "store" data file).
ORVANE_JSON_RECORD(StoreDataModel, version, listAllSongs, listHotSongs, listNewSongs, listFavoriteSong)

using Utils::Message;
using Utils::MessageBus;
using Utils::MessageBusType;
namespace fs = std::filesystem;

namespace {

// Why `text` is not a stored profile; nothing when it is one.
std::optional<std::string> ProfileProblem(std::string_view text) {
    if (text.empty()) return std::string("it is empty");
    std::string error;
    if (Engine::Json::ReadRecord<UserDataModel>(text, &error)) return std::nullopt;
    return error.empty() ? std::string("it is not a profile") : error;
}

std::optional<std::string> GameStateProblem(std::string_view text) {
    if (text.empty()) return std::string("it is empty");
    std::string error;
    if (Engine::Json::ReadRecord<GameDataModel>(text, &error)) return std::nullopt;
    return error.empty() ? std::string("it is not a game state record") : error;
}

using ProblemOf = std::optional<std::string> (*)(std::string_view);

fs::path PreviousCopyOf(const fs::path& path) { return fs::path(path.string() + GameManager::PREVIOUS_COPY_SUFFIX); }

// Replaces `path` with `text` atomically; a readable copy already there is kept beside it first.
bool WriteKeepingPrevious(const fs::path& path, std::string_view text, ProblemOf problemOf) {
    if (path.empty()) return false;
    std::error_code error;
    if (fs::is_regular_file(path, error)) {
        std::optional<std::string> current = Engine::Files::Read(path, Engine::Files::MAX_DATA_FILE_BYTES);
        if (current && *current != text && !problemOf(*current)) {
            const fs::path previous = PreviousCopyOf(path);
            const std::optional<std::string> kept =
                fs::is_regular_file(previous, error) ? Engine::Files::Read(previous, Engine::Files::MAX_DATA_FILE_BYTES)
                                                     : std::nullopt;
            if (!kept || *kept != *current) Engine::Files::WriteAtomic(previous, *current);
        }
    }
    return Engine::Files::WriteAtomic(path, text);
}

// The text of `path` when it is a valid record; else the previous copy when that is valid; else empty
// text, which means a new record. A damaged file is set aside and told in one error line: what was
// wrong, where it went and what was loaded in its place.
std::string ReadWithFallback(const fs::path& path, ProblemOf problemOf, std::string_view what,
                             std::string_view newRecord) {
    if (path.empty()) return {};
    std::error_code error;
    const bool exists = fs::symlink_status(path, error).type() != fs::file_type::not_found;
    std::string problem;
    if (exists) {
        if (!fs::is_regular_file(path, error)) {
            problem = "it is not a file";
        } else {
            std::optional<std::string> text = Engine::Files::Read(path, Engine::Files::MAX_DATA_FILE_BYTES);
            if (!text)
                problem = "it cannot be read";
            else if (text->empty())
                problem.clear();  // an interrupted first save: the previous copy decides
            else if (std::optional<std::string> why = problemOf(*text))
                problem = *why;
            else
                return *text;
        }
    }
    std::string line;
    if (!problem.empty()) {
        line = std::string(what) + " " + path.filename().string() + " is damaged (" + problem + ")";
        fs::path movedTo;
        if (Engine::Files::SetAside(path, &movedTo)) line += "; set aside as " + movedTo.filename().string();
    }
    const fs::path previous = PreviousCopyOf(path);
    std::optional<std::string> kept = fs::is_regular_file(previous, error)
                                          ? Engine::Files::Read(previous, Engine::Files::MAX_DATA_FILE_BYTES)
                                          : std::nullopt;
    if (kept && !problemOf(*kept)) {
        if (line.empty())
            Engine::Log::Warning("Loaded the previous copy " + previous.filename().string());
        else
            Engine::Log::Error(line + ", loaded " + previous.filename().string());
        return *kept;
    }
    if (!line.empty()) Engine::Log::Error(line + ", " + std::string(newRecord));
    return {};
}

std::string NewInstallationId() {
    std::random_device source;
    std::uniform_int_distribution<int> nibble(0, 15);
    static constexpr char HEX[] = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 32; ++i) {
        int value = nibble(source);
        if (i == 12) value = 4;                // version 4: random
        if (i == 16) value = 8 | (value & 3);  // the RFC variant
        if (i == 8 || i == 12 || i == 16 || i == 20) id += '-';
        id += HEX[value];
    }
    return id;
}

bool IsInstallationId(std::string_view text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    return true;
}

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace

GameManager::GameManager()
    : liveToken(std::make_shared<bool>(true)),
      msgGameDataChanged(std::make_shared<Message>(MessageBusType::GameDataChanged)) {
    storedataWritePath = FileUtilities::GetWritablePath(STORE_DATA_FILE);
    gameconfigWritePath = FileUtilities::GetWritablePath(GAME_CONFIG_FILE);
    gamestateWritePath = FileUtilities::GetWritablePath(GAME_STATE_DATA_FILE);
    gameversionWritePath = FileUtilities::GetWritablePath(GAME_VERSION_DATA_FILE);
    userdataWritePath = FileUtilities::GetWritablePath(USER_DATA_FILE);
    achievementDataWritePath = FileUtilities::GetWritablePath(ACHIEVEMENT_DATA_FILE);
    achievementDataDumpWritePath = FileUtilities::GetWritablePath(ACHIEVEMENT_DATA_DUMP_FILE);
    achievementPropertiesWritePath = FileUtilities::GetWritablePath(ACHIEVEMENT_PROPERTY_DATA_FILE);
    achievementPropertiesDumpWritePath = FileUtilities::GetWritablePath(ACHIEVEMENT_PROPERTY_DATA_DUMP_FILE);
    configURL = ContentServer::Url("/Tavik/Lyrastep/config.txt");
    gameVersionURL = ContentServer::Url("/Tavik/Lyrastep/version.txt");
}

GameManager::~GameManager() = default;

void GameManager::Awake() {
    Engine::World& world = GetWorld();
    lifecycleSubscriptions.push_back(
        world.applicationPause.Subscribe([this](bool paused) { OnApplicationPause(paused); }));
    lifecycleSubscriptions.push_back(world.quitting.Subscribe([this] { OnApplicationQuit(); }));
}

void GameManager::Initialize() {
    if (initialized) return;
    initialized = true;
    MessageBus& bus = MessageBus::Instance();
    subscriptions.push_back(bus.Subscribe(MessageBusType::UserDataChanged, *this, &GameManager::OnUserDataChanged));
    subscriptions.push_back(
        bus.Subscribe(MessageBusType::UserDataConflictSolved, *this, &GameManager::OnUserDataConflictSolved));
    subscriptions.push_back(bus.Subscribe(MessageBusType::GameDataChanged, *this, &GameManager::OnGameDataChanged));
    subscriptions.push_back(
        bus.Subscribe(MessageBusType::OnUserDataInitialized, *this, &GameManager::OnUserDataInitialized));
    subscriptions.push_back(bus.Subscribe(MessageBusType::RewardVideoDiamond, *this, &GameManager::OnVideoRewardEvent));
}

// ---- records ------------------------------------------------------------------------------------

const GameConfigModel& GameManager::GameConfigs() const {
    static const GameConfigModel defaults;
    return configs ? *configs : defaults;
}

const GameVersionModel& GameManager::VersionsData() const {
    static const GameVersionModel zeros;
    return versionsData ? *versionsData : zeros;
}

StoreDataModel& GameManager::StoreData() {
    if (!storeData) storeData = std::make_shared<StoreDataModel>();
    return *storeData;
}

SessionDataModel& GameManager::SessionData() {
    if (!sessionData) sessionData = std::make_shared<SessionDataModel>();
    return *sessionData;
}

GameDataModel& GameManager::GameData() {
    if (!gameData) gameData = std::make_shared<GameDataModel>();
    return *gameData;
}

// ---- persistence --------------------------------------------------------------------------------

void GameManager::LoadLocalGameData() {
    const std::string text = ReadWithFallback(gamestateWritePath, &GameStateProblem,
                                              "Could not de-serialize game data:", "started a new game state");
    std::optional<GameDataModel> loaded =
        text.empty() ? std::nullopt : FileUtilities::DeserializeObjectFromText<GameDataModel>(text);
    if (loaded) {
        gameData = std::make_shared<GameDataModel>(std::move(*loaded));
    } else {
        Print("No local game data found, creating new one...");
        gameData = std::make_shared<GameDataModel>();
    }
    // Hand-edited files may hold anything: counts stay in range, and saturate rather than wrap.
    gameData->numStart = std::max(gameData->numStart, 0);
    if (gameData->numStart < std::numeric_limits<std::int32_t>::max()) gameData->numStart += 1;
}

bool GameManager::SaveGameData() {
    const bool written =
        WriteKeepingPrevious(gamestateWritePath, Engine::Json::WriteRecord(GameData()), &GameStateProblem);
    gameStateUnsaved = !written;
    if (!written) RetryFailedSaves();
    return written;
}

bool GameManager::HasUnsavedData() const { return userDataUnsaved || gameStateUnsaved; }

void GameManager::RetryFailedSaves() {
    if (retrying) return;
    retrying = true;
    StartRoutine(C_RetryFailedSaves());
}

Engine::Routine GameManager::C_RetryFailedSaves() {
    // Each failed write already logged why; the retries log again only when they fail, once a second.
    while (HasUnsavedData()) {
        co_await Engine::Wait{RETRY_SAVE_SECONDS};
        if (gameStateUnsaved) SaveGameData();
        if (userDataUnsaved) {
            if (const ProfileHelper* profile = ProfileHelper::TryInstance(); profile && profile->RawUserData())
                WriteUserDataFile(profile->SerializedUserData());
            else
                userDataUnsaved = false;
        }
    }
    retrying = false;
}

void GameManager::OnGameDataChanged(const Message& /*message*/) { SaveGameData(); }

void GameManager::StoreLastPlayLevel() {
    SessionDataModel& session = SessionData();
    session.lastLevel = session.currentLevel;
    if (session.currentLevel && session.currentLevel->songData)
        GameData().lastPlaySongID = session.currentLevel->songData->storeID;
    MessageBus::Annouce(msgGameDataChanged);
}

void GameManager::LoadLocalUserData() {
    const std::string text = ReadWithFallback(userdataWritePath, &ProfileProblem,
                                              "Could not de-serialize user data:", "started a new profile");
    ProfileHelper::Instance().DeserializeUserData(text);
}

bool GameManager::SaveUserData(bool /*alsoSaveToParse*/) {
    ProfileHelper* profile = ProfileHelper::TryInstance();
    return profile && profile->SaveLocalUserData();
}

void GameManager::OnUserDataChanged(const Message& /*message*/) { SaveUserData(false); }

bool GameManager::WriteUserDataFile(std::string_view json) {
    const bool written = WriteKeepingPrevious(userdataWritePath, json, &ProfileProblem);
    userDataUnsaved = !written;
    if (!written) RetryFailedSaves();
    return written;
}

void GameManager::LoadLocalAchievementData() {
    // Only files are read: anything else in their place is set aside when the tables are chosen.
    const auto load = [](const fs::path& path) {
        return FileUtilities::IsFileExist(path, true)
                   ? FileUtilities::LoadFileWithPassword(path, ENCRYPTION_KEY, true).value_or("")
                   : std::string();
    };
    rawPropertiesData = load(achievementPropertiesWritePath);
    rawAchievementData = load(achievementDataWritePath);
    LoadLocalAchievementValue();
}

void GameManager::LoadLocalAchievementValue() {
    rawPropertyDump =
        FileUtilities::LoadFileWithPassword(achievementPropertiesDumpWritePath, ENCRYPTION_KEY, true).value_or("");
    rawAchievementDump =
        FileUtilities::LoadFileWithPassword(achievementDataDumpWritePath, ENCRYPTION_KEY, true).value_or("");
}

void GameManager::SaveAchievementData() {
    // Copies of the packaged tables, which win over them: not worth waiting for the disk in the middle
    // of the start-up.
    constexpr Engine::Files::Flush flush = Engine::Files::Flush::No;
    if (!rawPropertiesData.empty())
        FileUtilities::SaveFileWithPassword(rawPropertiesData, achievementPropertiesWritePath, ENCRYPTION_KEY, true,
                                            flush);
    if (!rawAchievementData.empty())
        FileUtilities::SaveFileWithPassword(rawAchievementData, achievementDataWritePath, ENCRYPTION_KEY, true, flush);
}

void GameManager::SaveAchievementValue() {
    const IAchievementModule* achievements = IAchievementModule::Find();
    if (!achievements || !achievements->HasProgressToSave()) return;
    ProfileHelper& profile = ProfileHelper::Instance();
    if (std::string dump = achievements->PropertiesDump(); !dump.empty()) {
        profile.SetAchievementPropertiesCSV(dump);
        FileUtilities::SaveFileWithPassword(dump, achievementPropertiesDumpWritePath, ENCRYPTION_KEY, true);
    }
    if (std::string dump = achievements->UnlockedAndClaimedDump(); !dump.empty()) {
        profile.SetAchievementUnlockedAndClaimedCSV(dump);
        FileUtilities::SaveFileWithPassword(dump, achievementDataDumpWritePath, ENCRYPTION_KEY, true);
    }
}

void GameManager::OnUserDataConflictSolved(const Message& /*message*/) {
    ProfileHelper& profile = ProfileHelper::Instance();
    const std::string properties = profile.AchievementPropertiesCSV();
    const std::string unlocked = profile.AchievementUnlockedAndClaimedCSV();
    if (properties.empty() || unlocked.empty()) {
        Engine::Log::Warning("Achievement data is null or empty when trying to solve user data conflict. Skipping...");
        return;
    }
    rawAchievementDump = unlocked;
    rawPropertyDump = properties;
    if (IAchievementModule* achievements = IAchievementModule::Find()) {
        CSVReader::LoadFromString(unlocked, [achievements](int lineIndex, const std::vector<std::string>& line) {
            achievements->RestoreFromDumpLine(lineIndex, line);
        });
    }
}

void GameManager::OnUserDataInitialized(const Message& /*message*/) {}

void GameManager::OnVideoRewardEvent(const Message& message) {
    if (!message.HasData()) {
        Engine::Log::Warning("Null data in video reward event, skip processing");
        return;
    }
    if (Ui::ScreenManager* screens = Ui::ScreenManager::TryInstance()) screens->HideLoading();
    const bool* watched = message.Data<bool>();
    const bool value = watched && *watched;
    Engine::Log::Info(std::string("Video reward view: ") + (value ? "True" : "False"));
    if (!value) return;
    const std::int32_t reward = GameConfigs().videoAdsReward;
    Engine::Log::Info("============Video reward value: " + std::to_string(reward));
    ProfileHelper& profile = ProfileHelper::Instance();
    profile.SetCurrentDiamond(profile.CurrentDiamond() + reward);
}

bool GameManager::SaveGameConfigData() {
    return FileUtilities::SerializeObjectToFile(configs.get(), gameconfigWritePath, ENCRYPTION_KEY, true).has_value();
}

bool GameManager::SaveStoreData() {
    return FileUtilities::SerializeObjectToFile(storeData.get(), storedataWritePath, ENCRYPTION_KEY, true).has_value();
}

bool GameManager::SaveGameVersionsData() {
    return FileUtilities::SerializeObjectToFile(versionsData.get(), gameversionWritePath, ENCRYPTION_KEY, true)
        .has_value();
}

void GameManager::OnApplicationPause(bool /*paused*/) {
    ProfileHelper* profile = ProfileHelper::TryInstance();
    if (!profile || !profile->IsUserDataInitialized()) return;
    SaveUserData(false);
    profile->PushUserData(true);
}

void GameManager::OnApplicationQuit() {
    OnApplicationPause(true);
    if (gameData) SaveGameData();
}

// ---- configuration ------------------------------------------------------------------------------

void GameManager::LoadGameConfigDataFromLocal() {
    std::optional<std::string> text = GetWorld().GetResources().LoadText(GAME_CONFIG_RESOURCE);
    if (!text) {
        configs = std::make_shared<GameConfigModel>();
        return;
    }
    std::optional<GameConfigModel> parsed = FileUtilities::DeserializeObjectFromText<GameConfigModel>(*text);
    if (!parsed) Engine::Log::Error("The packaged configuration is unreadable; using the built-in defaults");
    configs = std::make_shared<GameConfigModel>(parsed ? std::move(*parsed) : GameConfigModel{});
}

void GameManager::LoadLocalGameVersions() {
    std::optional<std::string> text = GetWorld().GetResources().LoadText(GAME_VERSION_RESOURCE);
    std::optional<GameVersionModel> parsed =
        text ? FileUtilities::DeserializeObjectFromText<GameVersionModel>(*text) : std::nullopt;
    if (text && !parsed) Engine::Log::Error("The packaged data versions are unreadable; using zeros");
    versionsData = std::make_shared<GameVersionModel>(parsed ? std::move(*parsed) : GameVersionModel{});
}

void GameManager::LoadStoreDataFromLocal() {
    std::optional<std::string> text = GetWorld().GetResources().LoadText(STORE_DATA_RESOURCE);
    if (!text) {
        storeData = std::make_shared<StoreDataModel>();
        return;
    }
    auto loaded = std::make_shared<StoreDataModel>();
    if (!ParseStoreData(*text, *loaded)) {
        Engine::Log::Warning("Could not de-serialize store data");
        if (!storeData) storeData = std::make_shared<StoreDataModel>();
        return;
    }
    loaded->version = VersionsData().store;
    storeData = std::move(loaded);
}

bool GameManager::ParseStoreData(std::string_view csv, StoreDataModel& data) {
    return Kesto::Orvane::ParseStoreData(csv, data);
}

std::optional<std::vector<std::uint8_t>> GameManager::LocalizationData() const {
    return GetWorld().GetResources().LoadBytes(LOCALIZATION_DATA_FILE);
}

void GameManager::RefreshLocalizationData(std::function<void(const std::vector<std::uint8_t>&)> onComplete,
                                          std::function<void(const std::string&)> onError) {
    std::optional<std::vector<std::uint8_t>> bytes = LocalizationData();
    if (!bytes) {
        Helpers::Callback(onError, std::string("Could not load localization data"));
        return;
    }
    Helpers::Callback(onComplete, *bytes);
}

void GameManager::RefreshAchievementData(std::function<void()> onComplete,
                                         std::function<void(const std::string&)> /*onError*/) {
    // The packaged tables win over the copies in the data folder, so a newer game's tables reach a
    // player who kept an older copy; a copy serves only when its packaged table cannot be read. A damaged
    // copy is set aside either way. The player's progress lives in the profile and the dumps, not here.
    const Engine::Resources& resources = GetWorld().GetResources();
    rawPropertiesData = ChooseAchievementTable(achievementPropertiesWritePath, std::move(rawPropertiesData),
                                               resources.LoadText(ACHIEVEMENT_PROPERTY_FILE));
    rawAchievementData = ChooseAchievementTable(achievementDataWritePath, std::move(rawAchievementData),
                                                resources.LoadText(ACHIEVEMENT_FILE));
    if (rawPropertiesData.empty() || rawAchievementData.empty()) {
        Engine::Log::Warning("Can't read achievement data from resource =.=");
    } else if (IAchievementModule* achievements = IAchievementModule::Find()) {
        achievements->Initialize(rawPropertiesData, rawAchievementData);
    }
    SaveAchievementData();
    Helpers::Callback(onComplete);
}

std::string GameManager::ChooseAchievementTable(const fs::path& copyPath, std::string copy,
                                                const std::optional<std::string>& packaged) {
    std::error_code error;
    const bool present = !copyPath.empty() && fs::symlink_status(copyPath, error).type() != fs::file_type::not_found;
    if (present) {
        std::optional<std::string> problem =
            fs::is_regular_file(copyPath, error)
                ? AchievementTableProblem(copy, packaged ? *packaged : std::string_view())
                : std::optional<std::string>("it is not a file");
        if (problem) {
            std::string line =
                "The achievement table " + copyPath.filename().string() + " is damaged (" + *problem + ")";
            fs::path movedTo;
            if (Engine::Files::SetAside(copyPath, &movedTo)) line += "; set aside as " + movedTo.filename().string();
            Engine::Log::Error(line + (packaged ? ", loaded the packaged table" : ", no table loaded"));
            return packaged.value_or("");
        }
    }
    if (packaged) return *packaged;
    return present ? std::move(copy) : std::string();
}

std::optional<std::string> GameManager::AchievementTableProblem(std::string_view table, std::string_view packaged) {
    if (table.empty()) return std::string("it is empty");
    const auto firstLine = [](std::string_view text) { return text.substr(0, text.find_first_of("\r\n")); };
    if (!packaged.empty() && firstLine(table) != firstLine(packaged))
        return std::string("its header is not the packaged table's");
    std::size_t columns = 0;
    int rows = 0;
    std::optional<std::string> problem;
    CSVReader::LoadFromString(table, [&](int lineIndex, const std::vector<std::string>& cells) {
        if (problem) return;
        if (lineIndex == 0) {
            columns = cells.size();
            return;
        }
        if (std::all_of(cells.begin(), cells.end(), [](const std::string& cell) { return cell.empty(); })) return;
        if (cells.size() != columns)
            problem = "line " + std::to_string(lineIndex + 1) + " has " + std::to_string(cells.size()) +
                      " cells, the header " + std::to_string(columns);
        ++rows;
    });
    if (problem) return problem;
    if (rows == 0) return std::string("it holds no rows");
    return std::nullopt;
}

void GameManager::UpdateConstants(const Constants& constants, bool withAdsInterval) {
    StartRoutine(C_UpdateConstants(constants, withAdsInterval));
}

Engine::Routine GameManager::C_UpdateConstants(Constants constants, bool withAdsInterval) {
    co_await Engine::Wait{1.0f};
    moreGameAndroidActive = ParseBool(constants.MoreGamesAndroid);
    moreGameIOSActive = ParseBool(constants.MoreGamesIOS);
    rateUsEnabled = ParseBool(constants.RateUsActive);
    bannerBgEnabled = ParseBool(constants.BannerBg);
    if (!configs) configs = std::make_shared<GameConfigModel>();
    if (withAdsInterval) configs->adsInterval = constants.AdsInterval;
    checkMethode = constants.checkMethode;
    socialAppLink = constants.FacebookApp;
    socialPageLink = constants.FacebookNormal;
}

// ---- remote refresh -----------------------------------------------------------------------------

void GameManager::Download(const std::string& url, std::function<void(const Engine::WebResponse&)> onDone) {
    Engine::IWebClient* web = GetWorld().Web();
    if (!web) {
        Engine::WebResponse offline;
        offline.error = "offline";
        onDone(offline);
        return;
    }
    std::weak_ptr<bool> alive = liveToken;
    web->Get(
        url, nullptr,
        [alive, onDone = std::move(onDone)](const Engine::WebResponse& response) {
            if (alive.lock()) onDone(response);
        },
        std::chrono::seconds(DOWNLOAD_TIMEOUT_SECONDS));
}

void GameManager::RefreshGameVersionsData(std::function<void()> onComplete,
                                          std::function<void(const std::string&)> onError) {
    const bool needDownload = !versionsData;
    if (!isOnline()) {
        if (needDownload) {
            Helpers::Callback(onError, std::string("Fail to initial game version file"));
        } else {
            Helpers::Callback(onComplete);
            Print("Can not connect to the Internet, using local game version data");
        }
        return;
    }
    Download(gameVersionURL, [this, needDownload, onComplete, onError](const Engine::WebResponse& response) {
        if (!response.Ok()) {
            const std::string error =
                response.error.empty() ? "HTTP " + std::to_string(response.status) : response.error;
            if (needDownload) {
                Helpers::Callback(onError, "Error trying to download game versions data \n " + error);
            } else {
                Print("Failed to download game versions data from the Internet, using local one");
                Helpers::Callback(onComplete);
            }
            return;
        }
        Print("Successfully download game versions from the internet");
        std::optional<GameVersionModel> parsed = Engine::Json::ReadRecord<GameVersionModel>(response.body);
        if (!parsed) {
            Print("Could not de-serialize game version data downloaded from server");
            if (needDownload) {
                Helpers::Callback(onError, std::string("Error trying to parse game version data \n "));
                return;
            }
            Print("Failed to download game version data from the Internet, using local game version");
        } else {
            versionsData = std::make_shared<GameVersionModel>(std::move(*parsed));
            SaveGameVersionsData();
        }
        Helpers::Callback(onComplete);
    });
}

void GameManager::RefreshGameConfigData(std::function<void(bool)> onComplete,
                                        std::function<void(const std::string&)> onError) {
    const bool needDownload = !configs || configs->configVersion == 0;
    const std::int32_t wanted = VersionsData().config;
    if (!needDownload && configs->configVersion == wanted) {
        Print("No changed in game config version, skipping updates...");
        Helpers::Callback(onComplete, false);
        return;
    }
    if (!isOnline()) {
        if (needDownload) {
            Helpers::Callback(onError, std::string("Fail to load configuration file"));
        } else {
            Print("Can not connect to the Internet, using local game config");
            Helpers::Callback(onComplete, false);
        }
        return;
    }
    Download(configURL, [this, needDownload, wanted, onComplete, onError](const Engine::WebResponse& response) {
        if (!response.Ok()) {
            const std::string error =
                response.error.empty() ? "HTTP " + std::to_string(response.status) : response.error;
            if (needDownload) {
                Helpers::Callback(onError, "Error trying to download config data \n " + error);
            } else {
                Print("Failed to download game data from the Internet, using local game config");
                Helpers::Callback(onComplete, false);
            }
            return;
        }
        Print("Successfully download game config");
        std::optional<GameConfigModel> parsed = Engine::Json::ReadRecord<GameConfigModel>(response.body);
        if (!parsed) {
            Print("Could not de-serialize game data downloaded from server");
            if (needDownload) {
                Helpers::Callback(onError, std::string("Error trying to parse config data \n "));
            } else {
                Print("Failed to download game data from the Internet, using local game config");
                Helpers::Callback(onComplete, false);
            }
            return;
        }
        parsed->configVersion = wanted;
        configs = std::make_shared<GameConfigModel>(std::move(*parsed));
        SaveGameConfigData();
        Print("New game config data loaded, version: " + std::to_string(wanted));
        Helpers::Callback(onComplete, true);
    });
}

void GameManager::RefreshStoreData(std::function<void(bool)> onComplete,
                                   std::function<void(const std::string&)> onError) {
    if (!configs) {
        Helpers::Callback(onError, std::string("Config is null"));
        return;
    }
    const bool needDownload = !storeData;
    const std::int32_t wanted = VersionsData().store;
    if (!needDownload && storeData->version == wanted) {
        Print("No changes to store data, skipping updates...");
        Helpers::Callback(onComplete, false);
        return;
    }
    if (!isOnline()) {
        if (needDownload) {
            Helpers::Callback(onError, std::string("Fail to load store data file"));
        } else {
            Engine::Log::Info("Can not connect to the Internet, using local game store data");
            Helpers::Callback(onComplete, false);
        }
        return;
    }
    Download(
        configs->storeDataURL, [this, needDownload, wanted, onComplete, onError](const Engine::WebResponse& response) {
            if (!response.Ok()) {
                const std::string error =
                    response.error.empty() ? "HTTP " + std::to_string(response.status) : response.error;
                if (needDownload) {
                    Helpers::Callback(onError, "Error trying to download store data \n " + error);
                } else {
                    Engine::Log::Info("Failed to download game data from the Internet, using local game store data");
                    Helpers::Callback(onComplete, false);
                }
                return;
            }
            Engine::Log::Info("Successfully download store data");
            auto loaded = std::make_shared<StoreDataModel>();
            if (!ParseStoreData(response.body, *loaded)) {
                Engine::Log::Info("Could not de-serialize game data downloaded from server");
                if (needDownload) {
                    Helpers::Callback(onError, std::string("Error trying to parse store data"));
                } else {
                    Engine::Log::Info("Failed to download game data from the Internet, using local store data");
                    Helpers::Callback(onComplete, false);
                }
                return;
            }
            loaded->version = wanted;
            storeData = std::move(loaded);
            SaveStoreData();
            Engine::Log::Info("New game store data loaded, version: " + std::to_string(wanted));
            Helpers::Callback(onComplete, true);
        });
}

void GameManager::RefreshRemoteData(std::function<void()> onDone) {
    auto failed = [](std::string_view what) {
        return [what](const std::string& error) { Engine::Log::Warning(std::string(what) + ": " + error); };
    };
    auto storeStep = [this, onDone, failed] {
        std::shared_ptr<StoreDataModel> before = storeData;
        RefreshStoreData(
            [this, before, onDone](bool changed) {
                if (changed && before && storeData) storeData = WithServedSongs(*before, *storeData);
                Helpers::Callback(onDone);
            },
            [onDone, failed](const std::string& error) {
                failed("Store data refresh failed")(error);
                Helpers::Callback(onDone);
            });
    };
    auto configStep = [this, storeStep, failed] {
        RefreshGameConfigData([storeStep](bool) { storeStep(); },
                              [storeStep, failed](const std::string& error) {
                                  failed("Game config refresh failed")(error);
                                  storeStep();
                              });
    };
    RefreshGameVersionsData(configStep, [configStep, failed](const std::string& error) {
        failed("Game versions refresh failed")(error);
        configStep();
    });
}

bool GameManager::LoadRefreshedStoreData() {
    if (!FileUtilities::IsFileExist(storedataWritePath, true) ||
        !FileUtilities::IsFileExist(gameversionWritePath, true))
        return false;
    std::optional<StoreDataModel> saved =
        FileUtilities::DeserializeObjectFromFile<StoreDataModel>(storedataWritePath, ENCRYPTION_KEY, true);
    std::optional<GameVersionModel> versions =
        FileUtilities::DeserializeObjectFromFile<GameVersionModel>(gameversionWritePath, ENCRYPTION_KEY, true);
    if (!saved || !versions || saved->version != versions->store || saved->version < VersionsData().store) return false;

    storeData = WithServedSongs(storeData ? *storeData : StoreDataModel{}, *saved);
    versionsData = std::make_shared<GameVersionModel>(*versions);
    return true;
}

std::shared_ptr<StoreDataModel> GameManager::WithServedSongs(const StoreDataModel& packaged,
                                                             const StoreDataModel& served) {
    auto merged = std::make_shared<StoreDataModel>();
    auto add = [&merged](const std::shared_ptr<SongDataModel>& song) {
        merged->listAllSongs.push_back(song);
        if (song->type == SongItemType::Hot) merged->listHotSongs.push_back(song);
        if (song->type == SongItemType::New) merged->listNewSongs.push_back(song);
    };
    for (const std::shared_ptr<SongDataModel>& song : packaged.listAllSongs)
        if (song && song->songURL.empty()) add(song);
    const std::size_t shipped = merged->listAllSongs.size();
    for (const std::shared_ptr<SongDataModel>& song : served.listAllSongs) {
        if (!song) continue;
        const auto end = merged->listAllSongs.begin() + static_cast<std::ptrdiff_t>(shipped);
        const bool known = std::any_of(merged->listAllSongs.begin(), end,
                                       [&song](const auto& listed) { return listed->storeID == song->storeID; });
        if (!known) add(song);
    }
    merged->version = served.version;
    return merged;
}

// ---- platform -----------------------------------------------------------------------------------

bool GameManager::isOnline() const {
    Engine::IReachability* reachability = GetWorld().Reachability();
    return reachability && reachability->IsReachable();
}

const std::string& GameManager::DeviceID() {
    if (!deviceId.empty()) return deviceId;
    const fs::path path = FileUtilities::GetWritablePath(DEVICE_ID_FILE);
    // Anything but a file in its place is set aside by the write below.
    std::error_code error;
    std::optional<std::string> stored =
        fs::is_regular_file(path, error) ? Engine::Files::Read(path, Engine::Files::MAX_DATA_FILE_BYTES) : std::nullopt;
    if (stored) {
        while (!stored->empty() && std::isspace(static_cast<unsigned char>(stored->back()))) stored->pop_back();
        if (IsInstallationId(*stored)) return deviceId = *stored;
        Engine::Log::Warning("The installation identifier is unreadable; making a new one");
    }
    deviceId = NewInstallationId();
    Engine::Files::WriteAtomic(path, deviceId + "\n");
    return deviceId;
}

std::string_view GameManager::FontResourceFor(std::string_view language) {
    static constexpr std::string_view LATIN_AND_CYRILLIC[] = {"English",    "French",     "German",  "Spanish",
                                                              "Italian",    "Portuguese", "Turkish", "Swedish",
                                                              "Indonesian", "Russian"};
    for (std::string_view name : LATIN_AND_CYRILLIC)
        if (Contains(language, name)) return "Fonts/fontDefault";
    if (Contains(language, "Arabic")) return "Fonts/fontArabic";
    if (Contains(language, "Chinese")) return "Fonts/fontChinese";
    if (Contains(language, "Japanese")) return "Fonts/fontJapanese";
    if (Contains(language, "Korean")) return "Fonts/fontKorean";
    return "Fonts/fontDefault";
}

void GameManager::SetupGameFont(std::string_view language) {
    const std::string resource(FontResourceFor(language));
    std::string_view missing = "Can't load Game font from resource";
    int faceIndex = 0;
    // The CJK collection holds the Japanese, Korean and Simplified Chinese faces in this order.
    if (resource == "Fonts/fontArabic") missing = "Can't load Arabic font from resource";
    if (resource == "Fonts/fontChinese") missing = "Can't load Chinese font from resource", faceIndex = 2;
    if (resource == "Fonts/fontJapanese") missing = "Can't load Japanese font from resource", faceIndex = 0;
    if (resource == "Fonts/fontKorean") missing = "Can't load Korean font from resource", faceIndex = 1;

    std::optional<fs::path> file = GetWorld().GetResources().FilePath(resource);
    if (!file) {
        Engine::Log::Error(missing);
        return;
    }
    if (file->extension() != ".ttc") faceIndex = 0;
    currentFontResource = resource;
    Engine::IGraphics* graphics = GetWorld().Graphics();
    if (!graphics) return;  // nothing is drawn: the choice is kept for when it is
    auto cached = loadedFonts.find(resource);
    Engine::FontId font = cached != loadedFonts.end() ? cached->second : graphics->LoadFont(*file, faceIndex);
    if (font == 0) {
        Engine::Log::Error(missing);
        return;
    }
    loadedFonts[resource] = font;
    Ui::ReferenceFont::Instance().Replace(font);
}

void GameManager::Print(std::string_view message) const {
    if (printDebug) Engine::Log::Info(message);
}

}  // namespace Kesto::Orvane
