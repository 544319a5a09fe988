#include "services/analytics_helper.h"

#include <utility>

#include "engine/clock.h"
#include "engine/stored_settings.h"
#include "engine/world.h"

namespace Kesto::Utils {

AnalyticsHelper& AnalyticsHelper::Instance() {
    if (auto* existing = TryInstance()) return *existing;
    Engine::Node& node = Engine::World::Current().PersistentRoot().AddChild("AnalyticsHelper");
    return node.AddComponent<AnalyticsHelper>();
}

AnalyticsHelper* AnalyticsHelper::TryInstance() {
    Engine::World* current = Engine::World::TryCurrent();
    return current ? current->Services().Find<AnalyticsHelper>() : nullptr;
}

AnalyticsHelper::AnalyticsHelper() {
    // The first helper of the world becomes the shared one; a later one removes itself when it wakes.
    if (TryInstance() == nullptr) Register();
}

AnalyticsHelper::~AnalyticsHelper() {
    // The back end writes what is left to the file as it goes; uploads were started by OnDestroy.
    backend.reset();
    if (registered) world->Services().Unregister<AnalyticsHelper>(this);
}

void AnalyticsHelper::Register() {
    world = &Engine::World::Current();
    world->Services().Register<AnalyticsHelper>(this);
    registered = true;

    AnalyticsBackendOptions options;
    options.file = world->DataFolder() / AnalyticsBackend::FILE_NAME;
    options.clock = &world->GetTime().Clock();
    options.web = world->Web();
    options.endpoint = world->Settings().GetString(ENDPOINT_SETTING);
    backend = std::make_unique<AnalyticsBackend>(std::move(options));
    quitSubscription = world->quitting.Subscribe([this] { Flush(); });
}

void AnalyticsHelper::Awake() {
    if (!registered) GetNode().RemoveComponent(*this);
}

void AnalyticsHelper::Update(float /*deltaTime*/) {
    if (registered && backend) backend->Pump(GetWorld().GetTime().RealtimeSinceStartup());
}

void AnalyticsHelper::OnDestroy() { Flush(); }

void AnalyticsHelper::SetBackend(std::unique_ptr<IAnalyticsBackend> replacement) {
    if (backend) backend->Flush();
    backend = std::move(replacement);
}

void AnalyticsHelper::Flush() {
    if (backend) backend->Flush();
}

void AnalyticsHelper::Send(std::string_view eventName) {
    if (useCorvoAnalytics && backend) backend->SendEvent(eventName, parameters);
}

namespace {
std::string Text(std::string_view text) { return std::string(text); }
}  // namespace

void AnalyticsHelper::LogOpenScene(std::string_view sceneName) {
    parameters = Engine::Json::Value::object();
    parameters["Scene name"] = Text(sceneName);
    Send("Open Scene");
}

void AnalyticsHelper::LogLevelStarted(std::string_view levelName) {
    parameters = Engine::Json::Value::object();
    parameters["Song name"] = Text(levelName);
    Send("Start Level");
}

void AnalyticsHelper::LogLevelFinished(std::string_view /*levelName*/, int /*score*/, int numStar, int crown) {
    parameters = Engine::Json::Value::object();
    parameters["stars"] = numStar;
    parameters["crowns"] = crown;
    Send("Level Finished");
}

void AnalyticsHelper::LogSongstart(std::string_view songName) {
    parameters = Engine::Json::Value::object();
    parameters["Song_name"] = Text(songName);
    Send("Song start");
}

void AnalyticsHelper::LogTrySong(std::string_view songName) {
    parameters = Engine::Json::Value::object();
    parameters["song_name"] = Text(songName);
    Send("try song");
}

void AnalyticsHelper::LogFavoriteSong(std::string_view songName) {
    parameters = Engine::Json::Value::object();
    parameters["song_name"] = Text(songName);
    Send("favorite song");
}

void AnalyticsHelper::LogBuyPremiumSong(std::string_view songName) {
    parameters = Engine::Json::Value::object();
    parameters["song_name"] = Text(songName);
    Send("Premium song purchase");
}

void AnalyticsHelper::LogBuyInGameItem(std::string_view itemType, int quantity, int price) {
    parameters = Engine::Json::Value::object();
    parameters["Item Type"] = Text(itemType);
    parameters["Quantity"] = quantity;
    parameters["Price"] = price;
    Send("Buy Ingame Item");
}

void AnalyticsHelper::LogClickItem(std::string_view itemID) {
    parameters = Engine::Json::Value::object();
    parameters["item"] = Text(itemID);
    Send("Click");
}

void AnalyticsHelper::LogClaimDailyReward(int index) {
    parameters = Engine::Json::Value::object();
    parameters["Day"] = index;
    Send("Daily reward");
}

void AnalyticsHelper::LogClaimAchievement(std::string_view achievementID) {
    parameters = Engine::Json::Value::object();
    parameters["achievement"] = Text(achievementID);
    Send("Claimed");
}

void AnalyticsHelper::LogUnlockAchievement(std::string_view achievementID) {
    parameters = Engine::Json::Value::object();
    parameters["achievement"] = Text(achievementID);
    Send("Unlocked");
}

void AnalyticsHelper::LogAchievementUnlocked(std::string_view achievementName) {
    parameters = Engine::Json::Value::object();
    parameters["Name of the achievement"] = Text(achievementName);
    Send("AchievementUnlocked");
}

void AnalyticsHelper::LogClaimedAchievement(std::string_view achievementName) {
    parameters = Engine::Json::Value::object();
    parameters["Name of the achievement"] = Text(achievementName);
    Send("Achievement claimed");
}

void AnalyticsHelper::LogClamiableAchievement(std::string_view achievementName) {
    parameters = Engine::Json::Value::object();
    parameters["Name of the achievement"] = Text(achievementName);
    Send("Achievement claimable");
}

void AnalyticsHelper::LogWelcomePanel(std::string_view param) {
    parameters = Engine::Json::Value::object();
    parameters["WelcomePanel"] = Text(param);
    Send("WelcomePanel");
}

void AnalyticsHelper::LogABTest(std::string_view eventType, std::string_view eventValue) {
    parameters = Engine::Json::Value::object();
    parameters[Text(eventType)] = Text(eventValue);
    Send("AB TEST");
}

void AnalyticsHelper::LogAdExpired(std::string_view adID) {
    parameters = Engine::Json::Value::object();
    parameters["AD Expired"] = Text(adID);
    Send("AD Expired");
}

void AnalyticsHelper::LogRewardedvideo(std::string_view state) {
    parameters = Engine::Json::Value::object();
    Send("Rewarded video " + Text(state));
}

void AnalyticsHelper::LogFullScreenAds(std::string_view state) {
    parameters = Engine::Json::Value::object();
    Send("Ads full " + Text(state));
}

void AnalyticsHelper::LogFBLogin() {
    parameters = Engine::Json::Value::object();
    Send("FB login");
}

void AnalyticsHelper::LogGameStarted() {
    parameters = Engine::Json::Value::object();
    Send("game started");
}

void AnalyticsHelper::LogOnline(std::string_view logEvent) {
    parameters = Engine::Json::Value::object();
    Send(logEvent);
}

}  // namespace Kesto::Utils
