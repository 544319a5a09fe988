#pragma once
// An advert layer that fetches its adverts over the network, as a mediation SDK does: it plays nothing
// offline. Install it with Advertisements::SetSdk; `videoLoaded` says whether a rewarded video is ready,
// and `shown` counts the videos asked for.

#include <string>

#include "services/adverts_sdk.h"

namespace Testing {

class FetchedAdverts final : public Kesto::Utils::IAdvertisingSdk {
public:
    using AdFormat = Kesto::Utils::AdFormat;
    using BannerType = Kesto::Utils::BannerType;
    using BannerPosition = Kesto::Utils::BannerPosition;

    Kesto::Utils::AdEvents& Events() override { return events; }
    void Init(const std::string&, AdFormat) override {}
    bool IsInitialized(AdFormat) const override { return true; }
    void SetConsent(bool) override {}
    void SetMetaData(const std::string&, const std::string&) override {}
    void OnApplicationPause(bool) override {}
    void LoadBanner(BannerType, BannerPosition, const std::string&) override {}
    void DestroyBanner() override {}
    void LoadInterstitial() override {}
    bool IsInterstitialReady() const override { return false; }
    void ShowInterstitial(const std::string&) override {}
    bool IsRewardedVideoAvailable() const override { return videoLoaded; }
    void ShowRewardedVideo(const std::string&) override { ++shown; }

    bool videoLoaded = true;
    int shown = 0;
    Kesto::Utils::AdEvents events;
};

}  // namespace Testing
