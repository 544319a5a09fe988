#include "services/adverts.h"

#include <utility>

#include "data/file_utilities.h"
#include "data/link_constants.h"
#include "engine/log.h"
#include "engine/stored_settings.h"
#include "engine/world.h"
#include "services/house_ads.h"

namespace Kesto::Utils {

namespace {

std::string DecodeKey(std::string_view base64) {
    if (base64.empty()) return {};
    const auto decoded = Orvane::FileUtilities::DecodeBase64(base64);
    if (!decoded) {
        Engine::Log::Warning("Advert application key is not Base64 text");
        return {};
    }
    return *decoded;
}

}  // namespace

Advertisements::Advertisements() = default;
Advertisements::~Advertisements() = default;

void Advertisements::Awake() {
    house = &GetNode().AddChild("HouseAds").AddComponent<HouseAds>();
    sdk = house;
    pauseSubscription =
        GetWorld().applicationPause.Subscribe([this](bool paused) { Sdk().OnApplicationPause(paused); });
}

void Advertisements::SetSdk(IAdvertisingSdk& other) {
    sdk = &other;
    if (&other != static_cast<IAdvertisingSdk*>(house)) house = nullptr;
}

IAdvertisingSdk& Advertisements::Sdk() { return *sdk; }

std::string Advertisements::ResolveAppKey() const {
    std::string key = constants ? DecodeKey(constants->AdsID) : std::string();
    if (key.empty()) key = DecodeKey(GetWorld().Settings().GetString(FALLBACK_KEY_SETTING));
    return key;
}

void Advertisements::Initialize() {
    if (initialized) return;
    initialized = true;
    appKey = ResolveAppKey();
    bannerAdUnit = "DefaultBanner";
    interstitialAdUnit = "DefaultInterstitial";
    rewardedVideoAdUnit = "DefaultRewardedVideo";
    Subscribe();
    IAdvertisingSdk& layer = Sdk();
    UpdateConsent(GetConsent());
    if (UserCCPAWasSet()) UpdateCCPA(GetConsent(ccpaConsent));
    layer.Init(appKey, AdFormat::Banner);
    layer.Init(appKey, AdFormat::Interstitial);
    LoadInterstitial();
    layer.Init(appKey, AdFormat::RewardedVideo);
}

void Advertisements::InitializeWhenConsentKnown() {
    if (UserConsentWasSet()) {
        Initialize();
    } else {
        Engine::Log::Info("User Consent Not Set");
    }
}

void Advertisements::DebugLog(std::string_view event) const {
    if (debug) Engine::Log::Info(std::string("Advertisements ") + std::string(event));
}

void Advertisements::Subscribe() {
    AdEvents& e = Sdk().Events();
    subscriptions.push_back(e.bannerLoaded.Subscribe([this] {
        DebugLog("BannerAdLoadedEvent");
        if (auto callback = std::exchange(DisplayResult, nullptr)) callback(true, position, bannerType);
    }));
    subscriptions.push_back(e.bannerLoadFailed.Subscribe([this](const std::string& error) {
        DebugLog("BannerAdLoadFailedEvent " + error);
        if (auto callback = std::exchange(DisplayResult, nullptr)) callback(false, position, bannerType);
    }));
    subscriptions.push_back(e.bannerClicked.Subscribe([this] { DebugLog("BannerAdClickedEvent"); }));

    subscriptions.push_back(e.interstitialReady.Subscribe([this] { DebugLog("InterstitialAdReadyEvent"); }));
    subscriptions.push_back(e.interstitialLoadFailed.Subscribe([this](const std::string& error) {
        DebugLog("InterstitialAdLoadFailedEvent " + error);
        if (currentRetryInterstitial < maxRetryCount) {
            ++currentRetryInterstitial;
            StartRoutine(C_ReloadInterstitial());
        }
    }));
    subscriptions.push_back(e.interstitialOpened.Subscribe([this] { DebugLog("InterstitialAdOpenedEvent"); }));
    subscriptions.push_back(e.interstitialShown.Subscribe([this] {
        DebugLog("InterstitialAdShowSucceededEvent");
        currentRetryInterstitial = 0;
    }));
    subscriptions.push_back(e.interstitialShowFailed.Subscribe([this](const std::string& error) {
        DebugLog("InterstitialAdShowFailedEvent " + error);
        StartRoutine(C_ReloadInterstitial());
    }));
    subscriptions.push_back(e.interstitialClosed.Subscribe([this] {
        DebugLog("InterstitialAdClosedEvent");
        LoadInterstitial();
        if (auto callback = std::exchange(OnInterstitialClosed, nullptr)) callback();
    }));

    subscriptions.push_back(e.rewardedAvailabilityChanged.Subscribe([this](bool available) {
        DebugLog(available ? "RewardedVideoAvailabilityChangedEvent true"
                           : "RewardedVideoAvailabilityChangedEvent false");
    }));
    subscriptions.push_back(e.rewardedOpened.Subscribe([this] { DebugLog("RewardedVideoAdOpenedEvent"); }));
    subscriptions.push_back(e.rewardedStarted.Subscribe([this] { DebugLog("RewardedVideoAdStartedEvent"); }));
    subscriptions.push_back(e.rewardedEnded.Subscribe([this] { DebugLog("RewardedVideoAdEndedEvent"); }));
    subscriptions.push_back(e.rewardedRewarded.Subscribe([this](const std::string&) {
        DebugLog("RewardedVideoAdRewardedEvent");
        rewardedWatched = true;
    }));
    subscriptions.push_back(e.rewardedShowFailed.Subscribe([this](const std::string& error) {
        DebugLog("RewardedVideoAdShowFailedEvent " + error);
        // The caller is told the video was not watched rather than left waiting.
        rewardedWatched = false;
        if (auto callback = std::exchange(OnCompleteMethod, nullptr)) callback(false);
    }));
    subscriptions.push_back(e.rewardedClosed.Subscribe([this] {
        DebugLog("RewardedVideoAdClosedEvent");
        const bool watched = std::exchange(rewardedWatched, false);
        if (auto callback = std::exchange(OnCompleteMethod, nullptr)) callback(watched);
    }));
}

Engine::Routine Advertisements::C_ReloadInterstitial() {
    co_await Engine::WaitRealtime{reloadTime};
    LoadInterstitial();
}

// ---- banner ----

void Advertisements::ShowBanner(BannerPosition bannerPosition, BannerType type) {
    hideBanners = false;
    ShowBanner(bannerPosition, type,
               [this](bool shown, BannerPosition p, BannerType t) { BannerDisplayedResult(shown, p, t); });
}

void Advertisements::ShowBanner(BannerPosition mPosition, BannerType mBannerType,
                                std::function<void(bool, BannerPosition, BannerType)> mDisplayResult) {
    DisplayResult = std::move(mDisplayResult);
    position = mPosition;
    bannerType = mBannerType;
    // Replaces the banner on screen; whether banners are wanted is left as it is, so a failed load of
    // this one is still retried.
    DestroyBanner();
    Sdk().LoadBanner(bannerType, position, bannerAdUnit);
}

void Advertisements::BannerDisplayedResult(bool shown, BannerPosition bannerPosition, BannerType type) {
    if (shown) {
        isBannerOnScreen = true;
        DebugLog("Banner is on screen");
        return;
    }
    if (!hideBanners) {
        ShowBanner(bannerPosition, type,
                   [this](bool s, BannerPosition p, BannerType t) { BannerDisplayedResult(s, p, t); });
    } else {
        Engine::Log::Info("Stop Loading Banners");
    }
}

void Advertisements::DestroyBanner() {
    isBannerOnScreen = false;
    Sdk().DestroyBanner();
}

void Advertisements::HideBanner() {
    hideBanners = true;
    DestroyBanner();
}

// ---- interstitials and videos ----

void Advertisements::LoadInterstitial() { Sdk().LoadInterstitial(); }

bool Advertisements::IsInterstitialAvailable() const { return sdk->IsInterstitialReady(); }

void Advertisements::ShowInterstitial(std::function<void()> onClosed) {
    if (!IsInterstitialAvailable()) return;
    OnInterstitialClosed = std::move(onClosed);
    Sdk().ShowInterstitial(interstitialAdUnit);
}

bool Advertisements::IsRewardVideoAvailable() const { return sdk->IsRewardedVideoAvailable(); }

void Advertisements::ShowRewardedVideo(std::function<void(bool)> onComplete) {
    if (!IsRewardVideoAvailable()) return;
    OnCompleteMethod = std::move(onComplete);
    rewardedWatched = false;
    Sdk().ShowRewardedVideo(rewardedVideoAdUnit);
}

void Advertisements::ShowRewardedVideoWhenReady(std::function<void(bool)> onComplete, float seconds) {
    if (auto earlier = std::exchange(waitingVideo, nullptr)) earlier(false);
    StopRoutine(videoWait);
    videoWait = {};
    if (IsRewardVideoAvailable()) {
        ShowRewardedVideo(std::move(onComplete));
        return;
    }
    waitingVideo = std::move(onComplete);
    videoWait = StartRoutine(C_ShowVideoWhenReady(seconds));
}

Engine::Routine Advertisements::C_ShowVideoWhenReady(float seconds) {
    const double until = GetWorld().GetTime().RealtimeSinceStartup() + seconds;
    while (!IsRewardVideoAvailable() && GetWorld().GetTime().RealtimeSinceStartup() < until) {
        const Engine::NextFrame frame;
        co_await frame;
    }
    std::function<void(bool)> onComplete = std::exchange(waitingVideo, nullptr);
    videoWait = {};
    if (IsRewardVideoAvailable())
        ShowRewardedVideo(std::move(onComplete));
    else if (onComplete)
        onComplete(false);
}

bool Advertisements::RewardedVideoComing() const {
    if (!house || sdk != static_cast<const IAdvertisingSdk*>(house)) return false;
    // Before the consent decision the house layer is not started yet; it loads its first video as
    // soon as it is.
    return !initialized || house->RewardedVideoComing();
}

// ---- consent ----

void Advertisements::SetUserConsent(bool accept) {
    const UserConsent value = accept ? UserConsent::Accept : UserConsent::Deny;
    GetWorld().Settings().SetInt(userConsent, static_cast<int>(value));
    if (initialized) UpdateConsent(value);
}

void Advertisements::SetCCPAConsent(bool accept) {
    const UserConsent value = accept ? UserConsent::Accept : UserConsent::Deny;
    GetWorld().Settings().SetInt(ccpaConsent, static_cast<int>(value));
    if (initialized) UpdateCCPA(value);
}

void Advertisements::UpdateConsent(UserConsent consent) { Sdk().SetConsent(consent != UserConsent::Deny); }

void Advertisements::UpdateCCPA(UserConsent consent) {
    // A player who said no to the sale of their data is marked "do not sell".
    Sdk().SetMetaData("do_not_sell", consent == UserConsent::Deny ? "true" : "false");
}

UserConsent Advertisements::GetConsent(std::string_view fileName) const {
    const Engine::StoredSettings& settings = GetWorld().Settings();
    if (!settings.HasKey(fileName)) return UserConsent::Unset;
    switch (settings.GetInt(fileName)) {
        case 1: return UserConsent::Accept;
        case 2: return UserConsent::Deny;
        default: return UserConsent::Unset;
    }
}

bool Advertisements::UserConsentWasSet() const { return GetWorld().Settings().HasKey(userConsent); }
bool Advertisements::UserCCPAWasSet() const { return GetWorld().Settings().HasKey(ccpaConsent); }

}  // namespace Kesto::Utils
