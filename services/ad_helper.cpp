#include "services/ad_helper.h"

#include "data/game_manager.h"
#include "data/profile_helper.h"
#include "engine/log.h"
#include "engine/stored_settings.h"
#include "engine/web.h"
#include "engine/world.h"
#include "services/adverts.h"
#include "services/rewarded_video.h"

namespace Kesto::Utils {

AdHelper::AdHelper() = default;
AdHelper::~AdHelper() = default;

float AdHelper::AdsInterval() {
    const Orvane::GameManager* manager = Orvane::GameManager::TryInstance();
    return manager ? manager->GameConfigs().adsInterval : Orvane::GameConfigModel{}.adsInterval;
}

void AdHelper::Initialize() {
    if (!isEnabled) return;
    const Orvane::GameManager* manager = Orvane::GameManager::TryInstance();
    const std::int32_t reward =
        manager ? manager->GameConfigs().videoAdsReward : Orvane::GameConfigModel{}.videoAdsReward;
    if (reward != 0) diamondsReward = reward;
}

void AdHelper::ShowFullScreenAd() {
    if (!GetWorld().Settings().HasKey(WELCOME_PANEL_SETTING)) return;
    const double elapsed = GetWorld().GetTime().RealtimeSinceStartup() - interstitialShownTime;
    if (AdsInterval() - elapsed > 0.0) return;
    Advertisements::Instance().ShowInterstitial([this] { InterstitialClosed(); });
}

void AdHelper::InterstitialClosed() {
    interstitialShownTime = static_cast<float>(GetWorld().GetTime().RealtimeSinceStartup());
    Engine::Log::Info("Interstitial closed");
}

void AdHelper::ShowVideoReward() {
    const VideoUnavailable unavailable = RewardedVideo::Show(GetNode().Id(), [this] { CompleteMethode(true); });
    if (unavailable == VideoUnavailable::NoNetwork) onNetworkError.Emit();
    if (unavailable == VideoUnavailable::NoVideo) onNoVideo.Emit();
}

void AdHelper::CompleteMethode(bool completed) {
    if (!completed) {
        Engine::Log::Info("Video closed");
        return;
    }
    Orvane::ProfileHelper& profile = Orvane::ProfileHelper::Instance();
    profile.SetCurrentDiamond(profile.CurrentDiamond() + diamondsReward);
    OnViewedAds.Emit();
}

void AdHelper::ShowBanner() { Advertisements::Instance().ShowBanner(BannerPosition::BOTTOM, BannerType::Banner); }

}  // namespace Kesto::Utils
