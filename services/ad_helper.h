#pragma once
// AdHelper: the game's rules for adverts. Interstitials are shown only to players who have finished a
// first run (stored setting "WelcomePanel") and no sooner than the configured adsInterval of real time
// after the last one closed (after start-up for the first). The diamond video grants diamondsReward
// diamonds when watched to the end. Main thread only.

#include <cstdint>

#include "engine/service.h"
#include "engine/signal.h"

namespace Kesto::Utils {

class AdHelper final : public Engine::Service<AdHelper> {
public:
    static constexpr const char* WELCOME_PANEL_SETTING = "WelcomePanel";

    float interstitialShownTime = 0.0f;  // real seconds since start when the last interstitial closed
    std::int32_t diamondsReward = 10;
    bool isEnabled = false;
    // Raised after a diamond video granted its diamonds (achievements count "watchVideoDiamond" here).
    Engine::Signal<> OnViewedAds;
    // The menu shows its panels on these: no network, or no video to show.
    Engine::Signal<> onNetworkError;
    Engine::Signal<> onNoVideo;

    AdHelper();
    ~AdHelper() override;

    // Takes the configured videoAdsReward when enabled.
    void Initialize();
    // Result screen and settings: an interstitial when the pacing rule allows one.
    void ShowFullScreenAd();
    void InterstitialClosed();
    // Home and result screens: the diamond video.
    void ShowVideoReward();
    void CompleteMethode(bool completed);
    // The banner at the bottom of the result screen.
    void ShowBanner();

    // The configured pause between interstitials, seconds.
    static float AdsInterval();
};

}  // namespace Kesto::Utils
