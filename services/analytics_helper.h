#pragma once
// Turns game happenings into named analytics events with a few parameters and hands them to the
// analytics back end (services/analytics_backend.h). Event names and parameter keys are fixed texts that
// reports depend on; values go out unchanged (texts, integers for counts).
//
// One instance per world: the first AnalyticsHelper added (the start-up scene places one) becomes the
// shared instance; a later one removes itself from its node. Instance() answers the shared instance, or
// creates one on a persistent node named "AnalyticsHelper" when none exists yet.
//
// The default back end appends to "analytics.jsonl" in the world's data folder and uploads to the URL
// in the stored setting "analyticsEndpoint" when that holds an http or https URL (off when absent).
// Everything sent is flushed when the world quits and when the helper goes away. Main thread only.

#include <memory>
#include <string>
#include <string_view>

#include "engine/json.h"
#include "engine/node.h"
#include "engine/signal.h"
#include "services/analytics_backend.h"

namespace Engine {
class World;
}

namespace Kesto::Utils {

class AnalyticsHelper final : public Engine::Component {
public:
    static constexpr const char* ENDPOINT_SETTING = "analyticsEndpoint";

    static AnalyticsHelper& Instance();
    static AnalyticsHelper* TryInstance();

    AnalyticsHelper();
    ~AnalyticsHelper() override;

    void Awake() override;
    void Update(float deltaTime) override;
    void OnDestroy() override;

    // Replaces the back end (the previous one is flushed and dropped); null sends nowhere.
    void SetBackend(std::unique_ptr<IAnalyticsBackend> backend);
    IAnalyticsBackend* Backend() const { return backend.get(); }
    // Writes what was sent so far (the world's quit does this too).
    void Flush();

    // Switches of other back ends; nothing is sent through them.
    bool useGoogleAnalytics = true;
    bool useFabric = true;
    bool useFacebook = true;
    // False: no event is sent.
    bool useCorvoAnalytics = true;
    // The parameters of the event being sent; rebuilt by every operation.
    Engine::Json::Value parameters = Engine::Json::Value::object();

    // Nothing to set up: the back end is made when the helper wakes.
    void Initialize() {}
    void LogGameOpened(int /*numStart*/) {}
    void SetGAID(std::string_view /*id*/) {}
    void LogShareSocial(std::string_view /*currentLevel*/) {}

    void LogOpenScene(std::string_view sceneName);
    void LogLevelStarted(std::string_view levelName);
    // Sends the stars and crowns only.
    void LogLevelFinished(std::string_view levelName, int score, int numStar, int crown);
    void LogSongstart(std::string_view songName);
    void LogTrySong(std::string_view songName);
    void LogFavoriteSong(std::string_view songName);
    void LogBuyPremiumSong(std::string_view songName);
    void LogBuyInGameItem(std::string_view itemType, int quantity, int price);
    void LogClickItem(std::string_view itemID);
    void LogClaimDailyReward(int index);
    void LogClaimAchievement(std::string_view achievementID);
    void LogUnlockAchievement(std::string_view achievementID);
    void LogAchievementUnlocked(std::string_view achievementName);
    void LogClaimedAchievement(std::string_view achievementName);
    void LogClamiableAchievement(std::string_view achievementName);
    void LogWelcomePanel(std::string_view param);
    void LogABTest(std::string_view eventType, std::string_view eventValue);
    void LogAdExpired(std::string_view adID);
    void LogRewardedvideo(std::string_view state);
    void LogFullScreenAds(std::string_view state);
    void LogFBLogin();
    void LogGameStarted();
    void LogOnline(std::string_view logEvent);

private:
    void Send(std::string_view eventName);
    void Register();

    Engine::World* world = nullptr;  // the world this helper is registered with
    std::unique_ptr<IAnalyticsBackend> backend;
    Engine::Subscription quitSubscription;
    bool registered = false;
};

}  // namespace Kesto::Utils
