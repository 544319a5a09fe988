#pragma once
// The game's own advertising layer: house adverts for the game's songs and themes, shown as
// full-screen panels drawn above everything else. It behaves like a mediation SDK (adverts_sdk.h):
// formats are initialised one by one, loads take a moment and answer with events, an interstitial is a
// panel the player can close after a few seconds, a rewarded video is a panel with a visible countdown
// that grants its reward only when the countdown runs out (closing it early gives nothing), and the
// banner is a strip at the top or bottom of the screen. Timing is real time and stops while the
// application is paused.
//
// Tests script it through `script`: loads that fail, videos that complete at once.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/node.h"
#include "engine/signal.h"
#include "services/adverts_sdk.h"

namespace Ui {
class Button;
class Label;
class ProgressBar;
}  // namespace Ui

namespace Kesto::Utils {

class HouseAds final : public Engine::Component, public IAdvertisingSdk {
public:
    static constexpr int PANEL_ORDER = (1 << 20) + 10;  // above the loading overlay
    static constexpr int BANNER_ORDER = (1 << 20) - 10;

    struct Script {
        bool failLoads = false;             // every load answers with a failure
        bool completeVideosAtOnce = false;  // a shown video reaches its end on the next frame
    };
    Script script;

    float loadSeconds = 0.25f;            // time a load takes
    float interstitialCloseDelay = 3.0f;  // seconds before an interstitial can be closed
    float videoSeconds = 15.0f;           // length of a rewarded video
    float retrySeconds = 10.0f;           // a rewarded video that failed to load is tried again

    // IAdvertisingSdk
    AdEvents& Events() override { return events; }
    void Init(const std::string& appKey, AdFormat format) override;
    bool IsInitialized(AdFormat format) const override;
    void SetConsent(bool consent) override { consentGiven = consent; }
    void SetMetaData(const std::string& key, const std::string& value) override { metaData[key] = value; }
    void OnApplicationPause(bool paused) override;
    void LoadBanner(BannerType type, BannerPosition position, const std::string& placement) override;
    void DestroyBanner() override;
    void LoadInterstitial() override;
    bool IsInterstitialReady() const override { return interstitial == Slot::Ready; }
    void ShowInterstitial(const std::string& placement) override;
    bool IsRewardedVideoAvailable() const override { return rewarded == Slot::Ready; }
    // A rewarded video is loading and the last load did not fail: one is there in a moment.
    bool RewardedVideoComing() const { return rewarded == Slot::Loading && !rewardedLoadFailed; }
    void ShowRewardedVideo(const std::string& placement) override;
    // The house adverts are drawn by the game itself: they need no network.
    bool PlaysOffline() const override { return true; }

    bool Consent() const { return consentGiven; }
    std::string MetaData(const std::string& key) const;
    const std::string& AppKey() const { return appKey; }

    // What the player sees now.
    bool IsInterstitialOnScreen() const { return showing == Showing::Interstitial; }
    bool IsVideoOnScreen() const { return showing == Showing::Video; }
    bool IsBannerShown() const;
    bool CanClosePanel() const;
    // Seconds of video left (0 when none is shown or it has ended).
    float VideoSecondsLeft() const;
    // The panel's close button, as the player taps it; does nothing while it cannot be closed yet.
    void ClosePanel();
    Engine::NodeId PanelNode() const { return panel; }
    Engine::NodeId BannerNode() const { return bannerNode; }

    void Update(float deltaTime) override;
    void OnDestroy() override;

private:
    enum class Slot { Empty, Loading, Ready };
    enum class Showing { None, Interstitial, Video };

    void Post(std::function<void()> event) { posted.push_back(std::move(event)); }
    void Tick(float dt);
    void BuildInterstitial();
    void BuildVideo();
    void BuildBanner();
    void RemovePanel();
    void UpdatePanel();

    AdEvents events;
    std::string appKey;
    bool initBanner = false, initInterstitial = false, initRewarded = false;
    bool consentGiven = true;
    std::map<std::string, std::string> metaData;
    bool paused = false;

    Slot banner = Slot::Empty, interstitial = Slot::Empty, rewarded = Slot::Empty;
    bool rewardedLoadFailed = false;
    float bannerLeft = 0.0f, interstitialLeft = 0.0f, rewardedLeft = 0.0f;  // load time left
    std::vector<std::function<void()>> posted;                              // events raised at the next update
    BannerPosition bannerPosition = BannerPosition::BOTTOM;
    Engine::NodeId bannerNode;

    Showing showing = Showing::None;
    std::string placementShown;
    Engine::NodeId panel;
    Ui::Button* closeButton = nullptr;
    Ui::Label* closeLabel = nullptr;
    Ui::Label* countdownLabel = nullptr;
    Ui::ProgressBar* progress = nullptr;
    float panelElapsed = 0.0f;  // real seconds the panel has been on screen (not counting pauses)
    bool videoEnded = false;
    Engine::Subscription closeSubscription;
    Ui::Button* keepPlayingButton = nullptr;
    Engine::Subscription keepPlayingSubscription;
    Engine::NodeId videoTiles;
    Engine::Subscription bannerClickSubscription;
};

}  // namespace Kesto::Utils
