#pragma once
// Advertisements: the game's side of the advertising layer. It initialises the layer once consent is
// known, keeps consent in the stored settings, loads and shows interstitials and rewarded videos,
// retries failed interstitial loads, and keeps the banner on screen while one is wanted. Callers pass
// their own completion callbacks; each is called at most once.
//
// Application key: the link constant AdsID, else the deployment's fallback key (stored setting
// "AdsFallbackKey"), both Base64 text decoded as UTF-8; else empty.
//
// The layer is the game's house adverts (services/house_ads.h) on a child node, unless another is
// installed with SetSdk before Initialize. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/routine.h"
#include "engine/service.h"
#include "engine/signal.h"
#include "services/adverts_sdk.h"

namespace Kesto::Orvane {
struct Constants;
}

namespace Kesto::Utils {

class HouseAds;

enum class UserConsent : std::int32_t { Unset = 0, Accept = 1, Deny = 2 };

class Advertisements final : public Engine::Service<Advertisements> {
public:
    static constexpr const char* userConsent = "UserConsent";
    static constexpr const char* ccpaConsent = "CcpaConsent";
    static constexpr const char* FALLBACK_KEY_SETTING = "AdsFallbackKey";
    static constexpr float reloadTime = 30.0f;

    const Orvane::Constants* constants = nullptr;  // the start-up scene's link constants; not owned
    bool debug = false;
    std::int32_t maxRetryCount = 10;
    std::string appKey;
    std::string bannerAdUnit = "DefaultBanner";
    std::string interstitialAdUnit = "DefaultInterstitial";
    std::string rewardedVideoAdUnit = "DefaultRewardedVideo";
    std::function<void(bool, BannerPosition, BannerType)> DisplayResult;
    BannerPosition position = BannerPosition::BOTTOM;
    BannerType bannerType = BannerType::Banner;
    std::function<void()> OnInterstitialClosed;
    std::int32_t currentRetryInterstitial = 0;
    std::function<void(bool)> OnCompleteMethod;
    bool rewardedWatched = false;
    bool initialized = false;
    static constexpr float VIDEO_WAIT_SECONDS = 10.0f;  // a video asked for while one is on its way
    bool hideBanners = false;
    bool isBannerOnScreen = false;

    Advertisements();
    ~Advertisements() override;
    void Awake() override;

    // Replaces the advertising layer (tests, other platforms); call before Initialize. Not owned.
    void SetSdk(IAdvertisingSdk& sdk);
    IAdvertisingSdk& Sdk();
    const IAdvertisingSdk& Sdk() const { return *sdk; }
    // The house layer when it is the one in use, else null.
    HouseAds* House() const { return house; }

    // Once; later calls do nothing.
    void Initialize();
    // Start-up: initialises when the player's consent was stored before; otherwise logs
    // "User Consent Not Set" and waits for the consent check.
    void InitializeWhenConsentKnown();

    void ShowBanner(BannerPosition bannerPosition, BannerType type);
    void ShowBanner(BannerPosition mPosition, BannerType mBannerType,
                    std::function<void(bool, BannerPosition, BannerType)> mDisplayResult);
    void BannerDisplayedResult(bool shown, BannerPosition bannerPosition, BannerType type);
    void HideBanner();
    bool IsBannerOnScreen() const { return isBannerOnScreen; }

    void LoadInterstitial();
    bool IsInterstitialAvailable() const;
    // Nothing happens (and `onClosed` is not called) when no interstitial is ready.
    void ShowInterstitial(std::function<void()> onClosed);

    bool IsRewardVideoAvailable() const;
    // Nothing happens when no video is available. `onComplete(true)` only for a video watched to its end.
    void ShowRewardedVideo(std::function<void(bool)> onComplete);
    // Shows a video as soon as one is available, waiting at most `seconds` of real time (a newer call
    // replaces a waiting one, which is told the video was not watched); `onComplete(false)` when none
    // came.
    void ShowRewardedVideoWhenReady(std::function<void(bool)> onComplete, float seconds = VIDEO_WAIT_SECONDS);
    // The house layer is in use and a video of it is on its way: the layer waits for its
    // initialisation, or loads its next video.
    bool RewardedVideoComing() const;

    void SetUserConsent(bool accept);
    void SetCCPAConsent(bool accept);
    void UpdateConsent(UserConsent consent);
    void UpdateCCPA(UserConsent consent);
    UserConsent GetConsent(std::string_view fileName = userConsent) const;
    bool UserConsentWasSet() const;
    bool UserCCPAWasSet() const;

    // The application key from the link constants or the fallback, decoded.
    std::string ResolveAppKey() const;

private:
    void Subscribe();
    void DebugLog(std::string_view event) const;
    Engine::Routine C_ReloadInterstitial();
    Engine::Routine C_ShowVideoWhenReady(float seconds);
    std::function<void(bool)> waitingVideo;  // the caller of ShowRewardedVideoWhenReady still waiting
    Engine::RoutineHandle videoWait;
    void DestroyBanner();

    HouseAds* house = nullptr;
    IAdvertisingSdk* sdk = nullptr;
    std::vector<Engine::Subscription> subscriptions;
    Engine::Subscription pauseSubscription;
};

}  // namespace Kesto::Utils
