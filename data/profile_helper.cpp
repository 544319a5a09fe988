#include "data/profile_helper.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "data/achievement_module.h"
#include "data/data_files.h"
#include "data/game_manager.h"
#include "data/high_score_manager.h"
#include "engine/callback.h"
#include "engine/log.h"
#include "ui/screen_manager.h"

namespace Kesto::Orvane {

using Utils::Message;
using Utils::MessageBus;
using Utils::MessageBusType;

ProfileHelper::ProfileHelper()
    : MSG_DIAMOND_CHANGED(std::make_shared<Message>(MessageBusType::DiamondChanged)),
      MSG_LIFE_CHANGED(std::make_shared<Message>(MessageBusType::LifeChanged)) {}

ProfileHelper::~ProfileHelper() = default;

void ProfileHelper::Initialize(std::function<void(bool)> onCompleted) {
    currentDevice = GameManager::Instance().DeviceID();
    achievementSubscription = MessageBus::Instance().Subscribe(MessageBusType::AchievementDataChanged, *this,
                                                               &ProfileHelper::OnAchivementDataChanged);
    Helpers::Callback(onCompleted, true);
}

void ProfileHelper::InitializeUserData(std::function<void(bool)> onCompleted) {
    GameManager::Instance().LoadLocalUserData();
    isInit = true;
    // Success means a profile is in place (loaded, restored from the previous copy or new).
    Helpers::Callback(onCompleted, isUserDataInitialized);
}

void ProfileHelper::DeserializeUserData(std::string_view json) {
    if (json.empty()) {
        rawUserData = PrepareNewUserData();
    } else if (std::optional<UserDataModel> parsed = ParseUserDataModel(json)) {
        rawUserData = std::move(parsed);
        KeepCountersInRange(*rawUserData);
    } else {
        Engine::Log::Error("Could not de-serialize user data...");
    }
    if (rawUserData) isUserDataInitialized = true;
}

UserDataModel ProfileHelper::PrepareNewUserData() const {
    UserDataModel data;
    data.life = MaxLife();
    data.diamond = NEW_PLAYER_DIAMONDS;
    data.lastsyncDevice = currentDevice;
    return data;
}

std::optional<UserDataModel> ProfileHelper::ParseUserDataModel(std::string_view json) {
    if (json.empty()) return UserDataModel{};
    return Engine::Json::ReadRecord<UserDataModel>(json);
}

std::string ProfileHelper::SerializedUserData() const {
    return rawUserData ? GetJSONString(*rawUserData) : std::string();
}

std::string ProfileHelper::GetJSONString(const UserDataModel& data) { return Engine::Json::WriteRecord(data); }

void ProfileHelper::IncreaseDataVersion() {
    if (!rawUserData) return;
    rawUserData->lastsyncDevice = currentDevice;
    if (rawUserData->dataVersion < std::numeric_limits<std::int32_t>::max()) rawUserData->dataVersion += 1;
}

void ProfileHelper::KeepCountersInRange(UserDataModel& data) {
    data.life = std::clamp(data.life, 0, MAX_COUNT);
    data.diamond = std::clamp(data.diamond, 0, MAX_COUNT);
    data.dataVersion = std::max(data.dataVersion, 0);
}

bool ProfileHelper::SaveLocalUserData() {
    if (!rawUserData) return false;
    // Until the saved progress is restored the module holds starting values: the profile keeps its dumps.
    if (const IAchievementModule* achievements = IAchievementModule::Find();
        achievements && achievements->HasProgressToSave()) {
        rawUserData->achievementPropertiesValueCSV = achievements->PropertiesDump();
        rawUserData->achievementUnlockedAndClaimedCSV = achievements->UnlockedAndClaimedDump();
    }
    rawUserData->lastsyncDevice = currentDevice;
    IncreaseDataVersion();
    saveRequested = false;  // this save writes whatever was waiting for the end of the frame
    return DataFiles::Instance().WriteUserDataFile(SerializedUserData());
}

void ProfileHelper::PushUserData(bool /*force*/) {
    if (!rawUserData) {
        Engine::Log::Warning("Trying to push null data. No-go.");
        return;
    }
    isUserDatachanged = false;
    SaveLocalUserData();
}

void ProfileHelper::RequestSave() {
    if (rawUserData) saveRequested = true;
}

void ProfileHelper::LateUpdate(float /*deltaTime*/) {
    if (!saveRequested) return;
    saveRequested = false;
    SaveLocalUserData();
}

void ProfileHelper::MarkUserDataChanged() {
    isLocalDataSaved = false;
    isCloudDataSaved = false;
}

void ProfileHelper::OnAchivementDataChanged(const Message& /*message*/) {
    if (rawUserData) isUserDatachanged = true;
}

bool ProfileHelper::HasConnectedFacebook() const { return rawUserData && rawUserData->isLoggedInFacebook; }

void ProfileHelper::SetRawUserData(std::optional<UserDataModel> data) {
    rawUserData = std::move(data);
    if (rawUserData) isUserDataInitialized = true;
}

std::int32_t ProfileHelper::CurrentLife() const { return isInit && rawUserData ? rawUserData->life : 0; }

void ProfileHelper::SetCurrentLife(std::int32_t value) {
    if (!isInit || !rawUserData) return;
    oldLife = rawUserData->life;
    value = std::clamp(value, 0, MAX_COUNT);
    rawUserData->life = value;
    if (oldLife == value) return;
    isUserDatachanged = true;
    // Lives won in the menus (daily reward, lucky spin) are written at the end of the frame; a run
    // writes its own with its results.
    if (!InMainGame()) RequestSave();
    MessageBus::Annouce(MSG_LIFE_CHANGED);
}

std::int32_t ProfileHelper::CurrentDiamond() const { return isInit && rawUserData ? rawUserData->diamond : 0; }

void ProfileHelper::SetCurrentDiamond(std::int32_t value) {
    if (!isInit || !rawUserData) return;
    oldDiamond = rawUserData->diamond;
    value = std::clamp(value, 0, MAX_COUNT);
    rawUserData->diamond = value;
    if (oldDiamond == value) return;
    // A run writes its diamonds with its results; anywhere else a change is written at once.
    if (!InMainGame()) SaveLocalUserData();
    isUserDatachanged = true;
    MessageBus::Annouce(MSG_DIAMOND_CHANGED);
}

std::int32_t ProfileHelper::MaxLife() const {
    if (!isInit) return 20;
    const GameConfigModel& config = GameManager::Instance().GameConfigs();
    return HasConnectedFacebook() ? config.maxLifeLinkedUser : config.maxLifeGuestUser;
}

double ProfileHelper::LastLifeCountdownUnixTimeStamp() const {
    return isInit && rawUserData ? rawUserData->timeStartCountdown : 0.0;
}

void ProfileHelper::SetLastLifeCountdownUnixTimeStamp(double value) {
    if (!isInit || !rawUserData || rawUserData->timeStartCountdown == value) return;
    rawUserData->timeStartCountdown = value;
    isUserDatachanged = true;
}

std::int64_t ProfileHelper::TimeToResumeAds() const { return rawUserData ? rawUserData->timeToResumeAds : 0; }

void ProfileHelper::SetTimeToResumeAds(std::int64_t value) {
    if (!rawUserData) return;
    rawUserData->timeToResumeAds = value;
    isUserDatachanged = true;
}

std::int64_t ProfileHelper::TimeToLockTheme() const { return rawUserData ? rawUserData->timeToLockTheme : 0; }

void ProfileHelper::SetTimeToLockTheme(std::int64_t value) {
    if (!rawUserData) return;
    rawUserData->timeToLockTheme = value;
    isUserDatachanged = true;
}

std::vector<std::string>* ProfileHelper::ListBoughtSongs() {
    return rawUserData ? &rawUserData->listBoughtSongs : nullptr;
}

std::vector<std::string>* ProfileHelper::ListFavoriteSongs() {
    return rawUserData ? &rawUserData->listFavoriteSongs : nullptr;
}

std::vector<ScoreItemModel>* ProfileHelper::ListHighScore() {
    return isInit && rawUserData ? &rawUserData->listHighscore : nullptr;
}

void ProfileHelper::SetListHighScore(std::vector<ScoreItemModel> list) {
    if (!isInit || !rawUserData) return;
    rawUserData->listHighscore = std::move(list);
}

std::string ProfileHelper::AchievementPropertiesCSV() const {
    return isInit && rawUserData ? rawUserData->achievementPropertiesValueCSV : std::string();
}

void ProfileHelper::SetAchievementPropertiesCSV(std::string value) {
    if (!isInit || !rawUserData) return;
    rawUserData->achievementPropertiesValueCSV = std::move(value);
}

std::string ProfileHelper::AchievementUnlockedAndClaimedCSV() const {
    return isInit && rawUserData ? rawUserData->achievementUnlockedAndClaimedCSV : std::string();
}

void ProfileHelper::SetAchievementUnlockedAndClaimedCSV(std::string value) {
    if (!isInit || !rawUserData) return;
    rawUserData->achievementUnlockedAndClaimedCSV = std::move(value);
}

std::int32_t ProfileHelper::TotalStars() const { return HighScoreManager::Instance().TotalStars(); }

std::int32_t ProfileHelper::TotalCrowns() const { return HighScoreManager::Instance().TotalCrowns(); }

bool ProfileHelper::InMainGame() {
    const Ui::ScreenManager* screens = Ui::ScreenManager::TryInstance();
    return screens && screens->CurrentScreen() == MAIN_GAME_SCENE;
}

}  // namespace Kesto::Orvane
