#include "data/game_manager.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "data/achievement_module.h"
#include "data/csv_reader.h"
#include "data/file_utilities.h"
#include "data/link_switches.h"
#include "data/message_bus.h"
#include "data/profile_helper.h"
#include "engine/callback.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "engine/world.h"
#include "ui/screen_manager.h"

namespace Kesto::Orvane {

using Utils::Message;
using Utils::MessageBus;
using Utils::MessageBusType;

GameManager::GameManager()
    : remote(Engine::World::Current(), *this, printDebug),
      fonts(Engine::World::Current()),
      msgGameDataChanged(std::make_shared<Message>(MessageBusType::GameDataChanged)) {}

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

// ---- persistence --------------------------------------------------------------------------------

void GameManager::LoadLocalGameData() {
    std::optional<GameDataModel> loaded = Files().ReadGameData();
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

bool GameManager::SaveGameData() { return Files().WriteGameData(GameData()); }

bool GameManager::HasUnsavedData() const {
    const DataFiles* files = DataFiles::TryInstance();
    return files && files->HasUnsavedData();
}

void GameManager::OnGameDataChanged(const Message& /*message*/) { SaveGameData(); }

void GameManager::StoreLastPlayLevel() {
    SessionDataModel& session = SessionData();
    session.lastLevel = session.currentLevel;
    if (session.currentLevel && session.currentLevel->songData)
        GameData().lastPlaySongID = session.currentLevel->songData->storeID;
    MessageBus::Annouce(msgGameDataChanged);
}

void GameManager::LoadLocalUserData() { ProfileHelper::Instance().DeserializeUserData(Files().ReadUserDataFile()); }

bool GameManager::SaveUserData(bool /*alsoSaveToParse*/) {
    ProfileHelper* profile = ProfileHelper::TryInstance();
    return profile && profile->SaveLocalUserData();
}

void GameManager::OnUserDataChanged(const Message& /*message*/) { SaveUserData(false); }

void GameManager::SaveAchievementValue() {
    const IAchievementModule* achievements = IAchievementModule::Find();
    if (!achievements || !achievements->HasProgressToSave()) return;
    ProfileHelper& profile = ProfileHelper::Instance();
    if (std::string dump = achievements->PropertiesDump(); !dump.empty()) {
        profile.SetAchievementPropertiesCSV(dump);
        Files().WriteAchievementPropertiesDump(dump);
    }
    if (std::string dump = achievements->UnlockedAndClaimedDump(); !dump.empty()) {
        profile.SetAchievementUnlockedAndClaimedCSV(dump);
        Files().WriteAchievementUnlockedDump(dump);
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
    DataFiles& files = Files();
    files.rawAchievementDump = unlocked;
    files.rawPropertyDump = properties;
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
    DataFiles& files = Files();
    files.ChooseAchievementTables(resources.LoadText(ACHIEVEMENT_PROPERTY_FILE), resources.LoadText(ACHIEVEMENT_FILE));
    if (files.rawPropertiesData.empty() || files.rawAchievementData.empty()) {
        Engine::Log::Warning("Can't read achievement data from resource =.=");
    } else if (IAchievementModule* achievements = IAchievementModule::Find()) {
        achievements->Initialize(files.rawPropertiesData, files.rawAchievementData);
    }
    files.SaveAchievementData();
    Helpers::Callback(onComplete);
}

void GameManager::UpdateConstants(const Constants& constants, bool withAdsInterval) {
    StartRoutine(C_UpdateConstants(constants, withAdsInterval));
}

Engine::Routine GameManager::C_UpdateConstants(Constants constants, bool withAdsInterval) {
    co_await Engine::Wait{1.0f};
    LinkSwitches::Instance().Apply(constants);
    if (!configs) configs = std::make_shared<GameConfigModel>();
    if (withAdsInterval) configs->adsInterval = constants.AdsInterval;
}

void GameManager::Print(std::string_view message) const {
    if (printDebug) Engine::Log::Info(message);
}

}  // namespace Kesto::Orvane
