// Adverts over the house layer: interstitial pacing and the first-run gate, rewarded videos that pay
// only when watched to the end, load-failure retries, the banner, consent and the application key.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/file_utilities.h"
#include "data/game_manager.h"
#include "data/link_constants.h"
#include "data/profile_helper.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/stored_settings.h"
#include "engine/web.h"
#include "engine/world.h"
#include "services/ad_helper.h"
#include "services/adverts.h"
#include "services/consent.h"
#include "services/rewarded_video.h"
#include "services/house_ads.h"
#include "services/video_button_state.h"
#include "tests/support/fetched_adverts.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/localization.h"
#include "ui/ui_input.h"

namespace {

using Kesto::Utils::AdHelper;
using Kesto::Utils::Advertisements;
using Kesto::Utils::HouseAds;
using Kesto::Utils::UserConsent;
using Kesto::Utils::VideoButtonState;
using Kesto::Utils::VideoUnavailable;

class Network final : public Engine::IReachability {
public:
    bool IsReachable() override { return online; }
    bool online = true;
};

class AdvertsTest : public ::testing::Test {
protected:
    AdvertsTest() : world(Options()) {
        Ui::UiInput::Instance();
        house = Ads().House();
    }
    Engine::WorldOptions Options() {
        Engine::WorldOptions options;
        options.reachability = &network;
        return options;
    }

    Advertisements& Ads() { return Advertisements::Instance(); }
    AdHelper& Helper() { return AdHelper::Instance(); }
    double Now() const { return world.GetTime().RealtimeSinceStartup(); }
    // Frames of 1/60 s until the real clock reaches `t`.
    void RunUntil(double t) {
        while (Now() + 1e-9 < t) world.Step();
    }
    void Run(double seconds) { RunUntil(Now() + seconds); }
    void FinishFirstRun() { world.Settings().SetInt(AdHelper::WELCOME_PANEL_SETTING, 1); }

    void Tap(const Ui::Widget& widget) {
        const Engine::Rect r = widget.WorldRect();
        const Engine::Vec2 p{r.x + r.w * 0.5f, r.y + r.h * 0.5f};
        world.GetInput().QueueTouch(0, Engine::TouchPhase::Began, p, Now());
        world.Step();
        world.GetInput().QueueTouch(0, Engine::TouchPhase::Ended, p, Now());
        world.Step();
    }
    Ui::Button& PanelClose() {
        Engine::Node* panel = world.Find(house->PanelNode());
        EXPECT_NE(panel, nullptr);
        return *panel->Find("Card/Close")->GetComponent<Ui::Button>();
    }
    int Diamonds() { return Kesto::Orvane::ProfileHelper::Instance().CurrentDiamond(); }

    Network network;
    Engine::World world;
    HouseAds* house = nullptr;
};

TEST_F(AdvertsTest, InterstitialsArePacedByRealTimeSinceTheLastClose) {
    FinishFirstRun();
    Ads().Initialize();
    int closes = 0;
    auto token = house->Events().interstitialClosed.Subscribe([&] { ++closes; });

    RunUntil(20.0);
    ASSERT_TRUE(Ads().IsInterstitialAvailable());
    Helper().ShowFullScreenAd();
    Run(0.1);
    EXPECT_FALSE(house->IsInterstitialOnScreen()) << "20 s after start";

    RunUntil(31.0);
    Helper().ShowFullScreenAd();
    Run(0.1);
    ASSERT_TRUE(house->IsInterstitialOnScreen()) << "31 s after start";

    RunUntil(40.0);
    house->ClosePanel();
    Run(0.1);
    EXPECT_EQ(closes, 1);
    EXPECT_NEAR(Helper().interstitialShownTime, 40.0, 0.05);
    RunUntil(69.0);
    ASSERT_TRUE(Ads().IsInterstitialAvailable());  // the next one was loaded after the close
    Helper().ShowFullScreenAd();
    Run(0.1);
    EXPECT_FALSE(house->IsInterstitialOnScreen()) << "29 s after the close";
    RunUntil(71.0);
    Helper().ShowFullScreenAd();
    Run(0.1);
    EXPECT_TRUE(house->IsInterstitialOnScreen()) << "31 s after the close";
}

TEST_F(AdvertsTest, PanelsTakeTheTouchesMeantForTheScreenBelow) {
    Engine::Node& screen = world.Root().AddChild("Screen");
    Engine::Node& buttonNode = screen.AddChild("Play");
    buttonNode.transform.position = {540.0f, 1000.0f};
    auto& below = buttonNode.AddComponent<Ui::Button>();
    below.size = {400.0f, 200.0f};
    int clicks = 0;
    auto token = below.onClick.Subscribe([&] { ++clicks; });
    Tap(below);
    ASSERT_EQ(clicks, 1);

    Ads().Initialize();
    Run(0.5);
    Ads().ShowInterstitial({});
    Run(0.1);
    Tap(below);
    Run(4.0);
    Tap(below);
    EXPECT_EQ(clicks, 1);
    house->ClosePanel();
    Run(0.1);
    Ads().ShowRewardedVideo({});
    Run(0.1);
    Tap(below);
    EXPECT_EQ(clicks, 1);
}

TEST_F(AdvertsTest, NoInterstitialBeforeTheFirstFinishedRun) {
    Ads().Initialize();
    RunUntil(100.0);
    ASSERT_TRUE(Ads().IsInterstitialAvailable());
    Helper().ShowFullScreenAd();
    Run(0.5);
    EXPECT_FALSE(house->IsInterstitialOnScreen());
    FinishFirstRun();
    Helper().ShowFullScreenAd();
    Run(0.1);
    EXPECT_TRUE(house->IsInterstitialOnScreen());
}

TEST_F(AdvertsTest, InterstitialClosesOnlyAfterItsDelayAndCallsBackOnce) {
    Ads().Initialize();
    Run(0.5);
    int closed = 0;
    Ads().ShowInterstitial([&] { ++closed; });
    Run(0.1);
    ASSERT_TRUE(house->IsInterstitialOnScreen());
    Tap(PanelClose());
    Run(1.0);
    EXPECT_TRUE(house->IsInterstitialOnScreen());  // 3 s before it can be closed
    EXPECT_EQ(PanelClose().GetNode().GetComponentInChildren<Ui::Label>()->Text(), "2");
    Ui::Button& keepPlaying = *world.Find(house->PanelNode())->Find("Card/Play")->GetComponent<Ui::Button>();
    Tap(keepPlaying);
    EXPECT_TRUE(house->IsInterstitialOnScreen());
    Run(2.0);
    Tap(keepPlaying);
    Run(0.1);
    EXPECT_FALSE(house->IsInterstitialOnScreen());
    EXPECT_EQ(world.Find(house->PanelNode()), nullptr);
    EXPECT_EQ(closed, 1);
    Run(1.0);
    EXPECT_EQ(closed, 1);
}

TEST_F(AdvertsTest, NoReadyInterstitialShowsNothingAndLeavesPacingAlone) {
    FinishFirstRun();
    house->script.failLoads = true;
    Ads().Initialize();
    RunUntil(40.0);
    int closed = 0;
    Ads().ShowInterstitial([&] { ++closed; });
    Helper().ShowFullScreenAd();
    Run(0.5);
    EXPECT_FALSE(house->IsInterstitialOnScreen());
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(Helper().interstitialShownTime, 0.0f);
}

TEST_F(AdvertsTest, FailedInterstitialLoadsAreRetriedTenTimesThirtySecondsApart) {
    house->script.failLoads = true;
    std::vector<double> failures;
    auto token =
        house->Events().interstitialLoadFailed.Subscribe([&](const std::string&) { failures.push_back(Now()); });
    Ads().Initialize();
    RunUntil(400.0);
    ASSERT_EQ(failures.size(), 11u);
    for (std::size_t i = 1; i < failures.size(); ++i)
        EXPECT_NEAR(failures[i] - failures[i - 1], Advertisements::reloadTime + house->loadSeconds, 0.05) << i;
    EXPECT_EQ(Ads().currentRetryInterstitial, Ads().maxRetryCount);

    // A failed show starts loading again 30 s later; a successful one resets the count.
    house->script.failLoads = false;
    house->Events().interstitialShowFailed.Emit("no fill");
    Run(29.0);
    EXPECT_FALSE(Ads().IsInterstitialAvailable());
    Run(1.5);
    ASSERT_TRUE(Ads().IsInterstitialAvailable());
    Ads().ShowInterstitial({});
    Run(0.1);
    EXPECT_EQ(Ads().currentRetryInterstitial, 0);
}

class RewardedVideo : public AdvertsTest {
protected:
    RewardedVideo() {
        Kesto::Orvane::ProfileHelper::Instance().InitializeUserData();
        Ads().Initialize();
        Run(0.5);
        viewedToken = Helper().OnViewedAds.Subscribe([this] { ++viewed; });
    }
    int viewed = 0;
    Engine::Subscription viewedToken;
};

TEST_F(RewardedVideo, ClosedEarlyGivesNothingAndWatchedToTheEndPaysOnce) {
    Ui::Localization::Instance().LoadCsv(
        "Key,English,French\nhouse_reward_in,Reward in {0} s,Récompense dans {0} s\ncommon_close,Close,Fermer\n"
        "common_claim,Claim,Récupérer\n");
    Ui::Localization::Instance().SetLanguage("French");
    const int start = Diamonds();
    ASSERT_TRUE(Ads().IsRewardVideoAvailable());
    Helper().ShowVideoReward();
    Run(0.1);
    ASSERT_TRUE(house->IsVideoOnScreen());
    Run(5.0);
    EXPECT_NEAR(house->VideoSecondsLeft(), house->videoSeconds - 5.1f, 0.05f);
    Engine::Node* countdown = world.Find(house->PanelNode())->Find("Card/Countdown");
    EXPECT_EQ(countdown->GetComponent<Ui::Label>()->Text(), "Récompense dans 10 s");
    const auto closeCaption = [&] { return PanelClose().GetNode().GetComponentInChildren<Ui::Label>()->Text(); };
    EXPECT_EQ(closeCaption(), "Fermer");
    Tap(PanelClose());
    Run(0.1);
    EXPECT_FALSE(house->IsVideoOnScreen());
    EXPECT_EQ(Diamonds(), start);
    EXPECT_EQ(viewed, 0);

    Run(0.5);  // the next video loads
    ASSERT_TRUE(Ads().IsRewardVideoAvailable());
    Helper().ShowVideoReward();
    Run(house->videoSeconds + 0.2);
    EXPECT_EQ(Diamonds(), start);  // paid when the player leaves the finished video
    EXPECT_EQ(closeCaption(), "Récupérer");
    Tap(PanelClose());
    Run(0.5);
    EXPECT_EQ(Diamonds(), start + Helper().diamondsReward);
    EXPECT_EQ(viewed, 1);
}

TEST_F(RewardedVideo, RewardComesFromTheConfigurationWhenEnabled) {
    struct Case {
        bool enabled;
        int configured;
        int reward;
    };
    auto& manager = Kesto::Orvane::GameManager::Instance();
    manager.configs = std::make_shared<Kesto::Orvane::GameConfigModel>();
    for (const Case c : {Case{false, 25, 10}, Case{true, 25, 25}, Case{true, 0, 10}}) {
        Helper().diamondsReward = 10;
        Helper().isEnabled = c.enabled;
        manager.configs->videoAdsReward = c.configured;
        Helper().Initialize();
        EXPECT_EQ(Helper().diamondsReward, c.reward) << c.enabled << " " << c.configured;
    }
    Helper().Initialize();  // 10 from the last case
    house->script.completeVideosAtOnce = true;
    const int start = Diamonds();
    Helper().ShowVideoReward();
    Run(0.1);
    house->ClosePanel();
    Run(0.1);
    EXPECT_EQ(Diamonds(), start + 10);
}

TEST_F(RewardedVideo, EachCallerHearsOnceWhetherItsVideoWasWatched) {
    house->script.completeVideosAtOnce = true;
    std::vector<bool> results;
    Ads().ShowRewardedVideo([&](bool watched) { results.push_back(watched); });
    Run(0.1);
    house->ClosePanel();
    Run(0.6);
    house->script.completeVideosAtOnce = false;
    Ads().ShowRewardedVideo([&](bool watched) { results.push_back(watched); });
    Run(0.1);
    house->ClosePanel();
    Run(1.0);
    EXPECT_EQ(results, (std::vector<bool>{true, false}));
    EXPECT_EQ(viewed, 0);  // a caller's own video is not the diamond video

    // A video that fails to start tells its caller "not watched" rather than leaving it waiting.
    Run(0.5);
    Ads().ShowRewardedVideo([&](bool watched) { results.push_back(watched); });
    house->Events().rewardedShowFailed.Emit("player error");
    EXPECT_EQ(results, (std::vector<bool>{true, false, false}));
    house->ClosePanel();
    Run(0.5);
    EXPECT_EQ(results.size(), 3u);
}

TEST_F(RewardedVideo, CountdownStopsWhileTheGameIsInTheBackground) {
    Ads().ShowRewardedVideo({});
    Run(2.0);
    const float left = house->VideoSecondsLeft();
    world.SetApplicationPaused(true);
    Run(5.0);
    EXPECT_NEAR(house->VideoSecondsLeft(), left, 1e-3f);
    world.SetApplicationPaused(false);
    Run(1.0);
    EXPECT_NEAR(house->VideoSecondsLeft(), left - 1.0f, 0.05f);
}

TEST_F(RewardedVideo, DiamondVideoNeedsTheNetworkOnlyWhereTheAdvertLayerDoes) {
    int networkErrors = 0, noVideo = 0;
    auto a = Helper().onNetworkError.Subscribe([&] { ++networkErrors; });
    auto b = Helper().onNoVideo.Subscribe([&] { ++noVideo; });
    // The house adverts are the game's own: offline they play as well.
    network.online = false;
    Helper().ShowVideoReward();
    Run(0.1);
    EXPECT_TRUE(house->IsVideoOnScreen());
    EXPECT_EQ(networkErrors, 0);
    house->ClosePanel();
    Run(0.5);

    // A layer that fetches its adverts: offline the network notice, online without a video the other.
    Testing::FetchedAdverts fetched;
    Ads().SetSdk(fetched);
    Helper().ShowVideoReward();
    EXPECT_EQ(networkErrors, 1);
    network.online = true;
    fetched.videoLoaded = false;
    Helper().ShowVideoReward();
    EXPECT_EQ(noVideo, 1);
    EXPECT_EQ(fetched.shown, 0);
    fetched.videoLoaded = true;
    Helper().ShowVideoReward();
    EXPECT_EQ(fetched.shown, 1);
    EXPECT_EQ(networkErrors + noVideo, 2);
}

TEST_F(RewardedVideo, AVideoButtonShowsWhyItCannotWorkAndComesBackWhenItCan) {
    Ui::Localization::Instance().LoadCsv(
        "Key,English\nwatch,Watch a video\nvideo_unavailable_offline,Offline\nvideo_unavailable_none,No video now\n");
    Engine::Node& node = world.Root().AddChild("Video");
    Ui::Button& button = node.AddComponent<Ui::Button>();
    button.normalColor = Engine::Color::Rgba8(255, 92, 141);
    Ui::Label& caption = node.AddChild("Label").AddComponent<Ui::Label>();
    caption.SetKey("watch");
    VideoButtonState& state = VideoButtonState::Attach(button);
    EXPECT_EQ(&VideoButtonState::Attach(button), &state);  // once per button
    Testing::FetchedAdverts fetched;

    struct Case {
        const char* name;
        bool fetchedLayer;  // the adverts come over the network rather than from the house
        bool online;
        bool loaded;
        VideoUnavailable shown;
        const char* caption;
    };
    const Case cases[] = {
        {"house, ready", false, true, true, VideoUnavailable::None, "Watch a video"},
        {"house, offline", false, false, true, VideoUnavailable::None, "Watch a video"},
        {"fetched, offline", true, false, true, VideoUnavailable::NoNetwork, "Offline"},
        {"fetched, back online", true, true, true, VideoUnavailable::None, "Watch a video"},
        {"fetched, none loaded", true, true, false, VideoUnavailable::NoVideo, "No video now"},
        {"fetched, none loaded and offline", true, false, false, VideoUnavailable::NoNetwork, "Offline"},
    };
    for (const Case& c : cases) {
        if (c.fetchedLayer) Ads().SetSdk(fetched);
        network.online = c.online;
        fetched.videoLoaded = c.loaded;
        Run(VideoButtonState::CHECK_SECONDS + 0.1);
        EXPECT_EQ(state.Shown(), c.shown) << c.name;
        EXPECT_EQ(caption.Text(), c.caption) << c.name;
        const bool greyed =
            button.normalColor.r == button.disabledColor.r && button.normalColor.g == button.disabledColor.g;
        EXPECT_EQ(greyed, c.shown != VideoUnavailable::None) << c.name;
    }
    // A caption its screen writes while no video can play (a reward set after the button was built)
    // comes back with the video, and the reason stays in view meanwhile.
    network.online = false;
    Run(VideoButtonState::CHECK_SECONDS + 0.1);
    caption.SetText("x 10");
    Run(VideoButtonState::CHECK_SECONDS + 0.1);
    EXPECT_EQ(caption.Text(), "Offline");
    network.online = true;
    fetched.videoLoaded = true;
    Run(VideoButtonState::CHECK_SECONDS + 0.1);
    EXPECT_EQ(caption.Text(), "x 10");
    // Still tappable: the screen's own notice answers a tap on a button that cannot work.
    int clicks = 0;
    auto token = button.onClick.Subscribe([&] { ++clicks; });
    Tap(button);
    EXPECT_EQ(clicks, 1);
}

// The first start: adverts wait for the consent decision, which the home screen makes 2 s after it
// opens. The house adverts need nothing from outside, so their buttons work from the first frame: a
// tap makes the decision at once and the video shows once loaded.
TEST_F(AdvertsTest, HouseVideoButtonsWorkFromTheFirstFrameBeforeTheConsentDecision) {
    Ui::Localization::Instance().LoadCsv(
        "Key,English\nwatch,Watch a video\nvideo_unavailable_offline,Offline\nvideo_unavailable_none,No video now\n");
    network.online = false;
    Kesto::Utils::ConsentCheck& consent = Kesto::Utils::ConsentCheck::Instance();
    consent.deviceCountry = "US";
    int asked = 0;
    consent.openTermsPopup = [&] { ++asked; };
    const auto button = [&](const char* name) -> Ui::Button& {
        Engine::Node& node = world.Root().AddChild(name);
        Ui::Button& made = node.AddComponent<Ui::Button>();
        made.normalColor = Engine::Color::Rgba8(255, 92, 141);
        node.AddChild("Label").AddComponent<Ui::Label>().SetKey("watch");
        return made;
    };
    Ui::Button& first = button("First");
    VideoButtonState& state = VideoButtonState::Attach(first);
    ASSERT_FALSE(Ads().initialized);
    EXPECT_EQ(state.Shown(), VideoUnavailable::None);  // as built, before any frame
    EXPECT_EQ(first.GetNode().GetComponentInChildren<Ui::Label>()->Text(), "Watch a video");
    EXPECT_NE(first.normalColor.r, first.disabledColor.r);

    int watched = 0;
    EXPECT_EQ(Kesto::Utils::RewardedVideo::Show(first.GetNode().Id(), [&] { ++watched; }), VideoUnavailable::None);
    EXPECT_TRUE(Ads().initialized);  // offline outside the consent countries: decided at once
    Run(0.5);
    ASSERT_TRUE(house->IsVideoOnScreen());
    Run(house->videoSeconds + 0.2);
    house->ClosePanel();
    Run(0.1);
    EXPECT_EQ(watched, 1);
    // The next video loading behind the scenes keeps the button as it is.
    Run(VideoButtonState::CHECK_SECONDS + 0.01);
    EXPECT_EQ(state.Shown(), VideoUnavailable::None);

    // A layer whose loads fail has no video on its way: the button says so.
    house->script.failLoads = true;
    Kesto::Utils::RewardedVideo::Show(first.GetNode().Id(), {});
    Run(0.2);
    house->ClosePanel();
    Run(1.0);
    EXPECT_EQ(state.Shown(), VideoUnavailable::NoVideo);
    EXPECT_EQ(asked, 0);
}

TEST_F(AdvertsTest, BeforeTheConsentAnswerAVideoButtonOfAConsentCountrySaysNoVideo) {
    network.online = false;
    Kesto::Utils::ConsentCheck& consent = Kesto::Utils::ConsentCheck::Instance();
    consent.deviceCountry = "DE";
    int asked = 0;
    consent.openTermsPopup = [&] { ++asked; };
    EXPECT_EQ(Kesto::Utils::RewardedVideo::Unavailable(), VideoUnavailable::None);
    // The tap asks the question; until the player answers nothing starts the adverts.
    int results = 0;
    Kesto::Utils::RewardedVideo::Play([&](bool) { ++results; });
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Kesto::Utils::RewardedVideo::Unavailable(), VideoUnavailable::NoVideo);
    consent.RecordAnswer(false);
    Run(0.5);
    EXPECT_TRUE(house->IsVideoOnScreen()) << "the video asked for shows once the answer started the adverts";
    EXPECT_EQ(results, 0);
}

TEST_F(AdvertsTest, BannerAtTheBottomRetriesFailuresUntilHidden) {
    Ads().Initialize();
    Helper().ShowBanner();
    Run(0.5);
    EXPECT_TRUE(Ads().IsBannerOnScreen());
    Engine::Node* banner = world.Find(house->BannerNode());
    ASSERT_NE(banner, nullptr);
    EXPECT_GT(banner->Find("Strip")->WorldPosition().y, 1700.0f);

    house->script.failLoads = true;
    int failures = 0;
    auto token = house->Events().bannerLoadFailed.Subscribe([&](const std::string&) { ++failures; });
    Helper().ShowBanner();
    Run(1.0);
    EXPECT_GE(failures, 3);  // retried at once after each failure
    EXPECT_FALSE(Ads().IsBannerOnScreen());

    Ads().HideBanner();
    const int before = failures;
    house->Events().bannerLoadFailed.Emit("late");  // a failure that arrives after hiding
    Run(1.0);
    EXPECT_EQ(failures, before + 1);
    EXPECT_EQ(world.Find(house->BannerNode()), nullptr);
    EXPECT_TRUE(Ads().hideBanners);
}

// In a right-to-left language the banner reads from the right: its picture, then its texts aligned
// right, then Play at the left end; shown again in English it is laid out as before.
TEST_F(AdvertsTest, TheBannerReadsFromTheRightInARightToLeftLanguage) {
    Ui::Localization& texts = Ui::Localization::Instance();
    ASSERT_TRUE(texts.LoadCsv("Key,English,Arabic\nhouse_banner_title,New songs,New songs-ar\n"));
    Ads().Initialize();
    struct Case {
        const char* language;
        float reading;  // +1 from the left, -1 from the right
        Engine::TextAlign align;
    };
    for (const Case c :
         {Case{"English", 1.0f, Engine::TextAlign::Left}, Case{"Arabic", -1.0f, Engine::TextAlign::Right},
          Case{"English", 1.0f, Engine::TextAlign::Left}}) {
        SCOPED_TRACE(c.language);
        ASSERT_TRUE(texts.SetLanguage(c.language));
        Helper().ShowBanner();
        Run(0.5);
        Engine::Node* banner = world.Find(house->BannerNode());
        ASSERT_NE(banner, nullptr);
        Engine::Node& strip = *banner->Find("Strip");
        const auto x = [&](const char* part) { return c.reading * strip.Find(part)->transform.position.x; };
        EXPECT_FLOAT_EQ(x("Tiles"), -410.0f);
        EXPECT_FLOAT_EQ(x("Title"), 40.0f);
        EXPECT_FLOAT_EQ(x("Play"), 420.0f);
        EXPECT_EQ(strip.Find("Title")->GetComponent<Ui::Label>()->align, c.align);
        Ads().HideBanner();
        Run(0.5);
    }
}

TEST_F(AdvertsTest, ConsentIsStoredAndReachesTheLayerOnceInitialised) {
    EXPECT_EQ(Ads().GetConsent(), UserConsent::Unset);
    EXPECT_FALSE(Ads().UserConsentWasSet());
    Ads().SetUserConsent(false);
    EXPECT_EQ(world.Settings().GetInt(Advertisements::userConsent), 2);
    EXPECT_TRUE(house->Consent());  // not initialised: the layer is not told yet
    Ads().Initialize();
    EXPECT_FALSE(house->Consent());
    Ads().SetUserConsent(true);
    EXPECT_TRUE(house->Consent());
    EXPECT_EQ(Ads().GetConsent(), UserConsent::Accept);

    struct Case {
        bool accept;
        int stored;
        const char* doNotSell;
    };
    for (const Case c : {Case{true, 1, "false"}, Case{false, 2, "true"}}) {
        Ads().SetCCPAConsent(c.accept);
        EXPECT_EQ(world.Settings().GetInt(Advertisements::ccpaConsent), c.stored);
        EXPECT_EQ(house->MetaData("do_not_sell"), c.doNotSell) << c.accept;
    }
    EXPECT_TRUE(Ads().UserCCPAWasSet());
}

TEST_F(AdvertsTest, ApplicationKeyFromTheLinkConstantsOrTheFallback) {
    using Kesto::Orvane::FileUtilities;
    Kesto::Orvane::Constants constants;
    struct Case {
        std::string adsId;
        std::string fallback;
        std::string key;
    };
    const Case cases[] = {
        {FileUtilities::EncodeBase64("link-key"), FileUtilities::EncodeBase64("fallback"), "link-key"},
        {"", FileUtilities::EncodeBase64("fallback"), "fallback"},
        {"***", FileUtilities::EncodeBase64("fallback"), "fallback"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        constants.AdsID = c.adsId;
        Ads().constants = &constants;
        world.Settings().SetString(Advertisements::FALLBACK_KEY_SETTING, c.fallback);
        Engine::LogCapture capture;
        EXPECT_EQ(Ads().ResolveAppKey(), c.key) << c.adsId;
    }
    Ads().Initialize();
    EXPECT_EQ(house->AppKey(), "");
    EXPECT_TRUE(house->IsInitialized(Kesto::Utils::AdFormat::RewardedVideo));
    Ads().constants = nullptr;
}

TEST_F(AdvertsTest, NothingShowsUntilConsentIsKnownAndTheLayerInitialised) {
    {
        Engine::LogCapture capture;
        Ads().InitializeWhenConsentKnown();
        ASSERT_EQ(capture.Lines().size(), 1u);
        EXPECT_EQ(capture.Lines()[0].message, "User Consent Not Set");
    }
    EXPECT_FALSE(Ads().initialized);
    Run(1.0);
    std::vector<bool> results;
    int closed = 0;
    Ads().ShowRewardedVideo([&](bool watched) { results.push_back(watched); });
    Ads().ShowInterstitial([&] { ++closed; });
    Run(1.0);
    EXPECT_FALSE(house->IsVideoOnScreen());
    EXPECT_FALSE(house->IsInterstitialOnScreen());
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(closed, 0);

    Ads().SetUserConsent(true);
    Ads().InitializeWhenConsentKnown();
    EXPECT_TRUE(Ads().initialized);
    Run(0.5);
    EXPECT_TRUE(Ads().IsRewardVideoAvailable());
    EXPECT_TRUE(Ads().IsInterstitialAvailable());
}

}  // namespace
