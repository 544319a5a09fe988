#pragma once
// The advertising layer behind Advertisements, shaped like a mediation SDK: one initialisation per ad
// format with an application key, consent and metadata, a banner, interstitials that are loaded and
// then shown, rewarded videos that load by themselves, and events for every step. Events are raised
// on the main thread, never inside the call that caused them.

#include <string>

#include "engine/signal.h"

namespace Kesto::Utils {

enum class BannerPosition : int { TOP = 0, BOTTOM = 1 };
enum class BannerType : int { Banner = 0, SmartBanner = 1, Adaptive = 2 };
enum class AdFormat : int { Banner, Interstitial, RewardedVideo };

struct AdEvents {
    // Banner.
    Engine::Signal<> bannerLoaded;
    Engine::Signal<const std::string&> bannerLoadFailed;  // error text
    Engine::Signal<> bannerClicked;
    // Interstitials.
    Engine::Signal<> interstitialReady;
    Engine::Signal<const std::string&> interstitialLoadFailed;
    Engine::Signal<> interstitialOpened;
    Engine::Signal<> interstitialShown;
    Engine::Signal<const std::string&> interstitialShowFailed;
    Engine::Signal<> interstitialClosed;
    // Rewarded videos.
    Engine::Signal<bool> rewardedAvailabilityChanged;
    Engine::Signal<> rewardedOpened;
    Engine::Signal<> rewardedStarted;
    Engine::Signal<> rewardedEnded;
    Engine::Signal<const std::string&> rewardedRewarded;  // placement
    Engine::Signal<const std::string&> rewardedShowFailed;
    Engine::Signal<> rewardedClosed;
};

class IAdvertisingSdk {
public:
    virtual ~IAdvertisingSdk() = default;

    virtual AdEvents& Events() = 0;
    virtual void Init(const std::string& appKey, AdFormat format) = 0;
    virtual bool IsInitialized(AdFormat format) const = 0;
    virtual void SetConsent(bool consent) = 0;
    virtual void SetMetaData(const std::string& key, const std::string& value) = 0;
    virtual void OnApplicationPause(bool paused) = 0;

    virtual void LoadBanner(BannerType type, BannerPosition position, const std::string& placement) = 0;
    virtual void DestroyBanner() = 0;

    virtual void LoadInterstitial() = 0;
    virtual bool IsInterstitialReady() const = 0;
    virtual void ShowInterstitial(const std::string& placement) = 0;

    virtual bool IsRewardedVideoAvailable() const = 0;
    virtual void ShowRewardedVideo(const std::string& placement) = 0;

    // Whether its adverts play without the network (adverts kept on the device); a layer that fetches
    // them from a network says false, and offline the game then offers no video at all.
    virtual bool PlaysOffline() const { return false; }
};

}  // namespace Kesto::Utils
