#include "economy/lucky_spin.h"

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "audio/capturing_audio_plugin.h"
#include "economy/lives_popup_style.h"
#include "engine/stored_settings.h"
#include "engine/web.h"
#include "services/ad_helper.h"
#include "tests/economy/economy_fixture.h"
#include "ui/label.h"
#include "ui/localization.h"
#include "ui/screen_manager.h"

namespace {

using Kesto::Orvane::Chunk;
using Kesto::Orvane::IRewardedVideoSource;
using Kesto::Orvane::RewardText;
using Kesto::Orvane::SpinController;
using Kesto::Orvane::SpinRewardType;
using Kesto::Orvane::WheelManager;

TEST(SpinSelectionTest, TheSliceUnderTheNeedleFollowsTheWheelAngle) {
    const std::pair<float, int> cases[] = {
        {0.0f, 0},   {22.4f, 0},  {22.5f, 1},   {45.0f, 1},   {135.0f, 3},  {337.4f, 7},
        {337.5f, 0}, {359.0f, 0}, {720.0f, 0},  {1575.0f, 3}, {1035.0f, 7}, {1440.0f + 225.0f, 5},
        {-22.6f, 7}, {-45.0f, 7}, {-360.0f, 0},
    };
    for (const auto& [angle, slice] : cases) EXPECT_EQ(SpinController::SliceUnderNeedle(angle), slice) << angle;
}

TEST(SpinSelectionTest, PegsPassedAndTheEasing) {
    struct Case {
        float from, to;
        int pegs;
    };
    const Case cases[] = {{0.0f, 7.4f, 0},    {0.0f, 7.5f, 1},      {7.5f, 22.4f, 0},  {7.5f, 22.5f, 1},
                          {0.0f, 360.0f, 24}, {0.0f, 1575.0f, 105}, {10.0f, 10.0f, 0}, {20.0f, 10.0f, 0}};
    for (const Case& c : cases) EXPECT_EQ(SpinController::PegsPassed(c.from, c.to), c.pegs) << c.from << " -> " << c.to;

    EXPECT_FLOAT_EQ(SpinController::SpinCurve(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(SpinController::SpinCurve(1.0f), 1.0f);
    float previous = 0.0f;
    for (int i = 1; i <= 1000; ++i) {
        const float value = SpinController::SpinCurve(static_cast<float>(i) / 1000.0f);
        ASSERT_GE(value, previous)
            << "the wheel never turns back, so the last slice to reach the needle stays under it";
        previous = value;
    }
    EXPECT_LT(SpinController::SpinCurve(0.98f), 1.0f);
}

struct ScriptedVideos final : IRewardedVideoSource {
    bool watchedToTheEnd = true;
    int shown = 0;
    void ShowRewardedVideo(std::function<void(bool)> onComplete) override {
        ++shown;
        onComplete(watchedToTheEnd);
    }
};

struct Network final : Engine::IReachability {
    bool reachable = true;
    bool IsReachable() override { return reachable; }
};

class LuckySpinTest : public Testing::EconomyFixture {
protected:
    LuckySpinTest() {
        plugin.clock = [this] { return world.GetTime().RealtimeSinceStartup(); };
        world.Services().Register<Kesto::Utils::IAudioPlugin>(&plugin);
        world.Services().Register<IRewardedVideoSource>(&videos);
    }
    ~LuckySpinTest() override {
        world.Services().Unregister<IRewardedVideoSource>(&videos);
        world.Services().Unregister<Kesto::Utils::IAudioPlugin>(&plugin);
    }
    WheelManager* Popup() {
        Engine::Node* root = world.SceneRoot(WheelManager::SCENE_NAME);
        return root ? root->GetComponent<WheelManager>() : nullptr;
    }
    WheelManager& Open() {
        Kesto::Orvane::EconomyUi::OpenPopup(WheelManager::SCENE_NAME);
        StepFrames(3);
        EXPECT_TRUE(Popup() && Popup()->IsShown());
        return *Popup();
    }
    void CloseAndSettle(WheelManager& popup) {
        popup.ClosePanel();
        StepFrames(30);
        ASSERT_EQ(Popup(), nullptr);
    }
    bool Visible(Engine::NodeId id) const {
        const Engine::Node* node = world.Find(id);
        return node && node->IsActiveSelf();
    }

    Kesto::Utils::CapturingAudioPlugin plugin;
    ScriptedVideos videos;
};

TEST_F(LuckySpinTest, TheFirstOpeningEverOffersOneFreeSpin) {
    WheelManager& first = Open();
    EXPECT_TRUE(Visible(first.btnSpinFree));
    EXPECT_FALSE(Visible(first.btnSpinAds));
    EXPECT_TRUE(Visible(first.SpinPanel));
    EXPECT_FALSE(Visible(first.RewardPanel));
    EXPECT_EQ(Engine::StoredSettings(world.DataFolder()).GetInt(WheelManager::FIRST_TIME_SETTING, 1), 0)
        << "cleared and saved at the first opening, used or not";
    CloseAndSettle(first);

    WheelManager& second = Open();
    EXPECT_FALSE(Visible(second.btnSpinFree));
    EXPECT_TRUE(Visible(second.btnSpinAds));
}

// Each way to the spin button, by touch, in a left-to-right and a right-to-left language: the one
// button shown says what a tap does, and the tap does just that.
TEST_F(LuckySpinTest, TheButtonShownSaysWhatItsTapDoesOnEveryPath) {
    struct Case {
        const char* path;
        bool firstOpening;
        int videosBefore;  // videos watched to the end in this opening before the tap checked
        bool free;         // the free-spin button is the one shown
    };
    const Case cases[] = {
        {"first opening ever", true, 0, true},
        {"a later opening", false, 0, false},
        {"a later opening after a whole video", false, 1, true},
    };
    Ui::Localization::Instance().LoadCsv(
        "Key,English,Arabic\nspin_free,SPIN FREE,free-ar\nspin_video,WATCH VIDEO TO SPIN,video-ar\n");
    for (const char* language : {"English", "Arabic"}) {
        ASSERT_TRUE(Ui::Localization::Instance().SetLanguage(language));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(language) + ", " + c.path);
            world.Settings().SetInt(WheelManager::FIRST_TIME_SETTING, c.firstOpening ? 1 : 0);
            videos.shown = 0;
            videos.watchedToTheEnd = true;
            WheelManager& popup = Open();
            StepFrames(15);
            for (int i = 0; i < c.videosBefore; ++i) Tap(*world.Find(popup.btnSpinAds));
            ASSERT_EQ(videos.shown, c.videosBefore);

            ASSERT_NE(Visible(popup.btnSpinFree), Visible(popup.btnSpinAds)) << "one spin button at a time";
            EXPECT_EQ(Visible(popup.btnSpinFree), c.free);
            const Engine::Node& shown = *world.Find(c.free ? popup.btnSpinFree : popup.btnSpinAds);
            const Ui::Label* caption = shown.Find("Caption")->GetComponent<Ui::Label>();
            EXPECT_EQ(caption->Text(), Ui::Localization::Instance().Get(c.free ? "spin_free" : "spin_video"));
            const Engine::Node* icon = shown.Find("VideoIcon");
            EXPECT_EQ(icon != nullptr, !c.free) << "the video mark is on the video button only";
            if (icon) {
                const Engine::Rect mark = icon->GetComponent<Ui::Widget>()->WorldRect();
                const Engine::Rect text = caption->WorldRect();
                const bool before =
                    std::string_view(language) == "Arabic" ? mark.x >= text.x + text.w : mark.x + mark.w <= text.x;
                EXPECT_TRUE(before) << "the mark stands before the caption, clear of it";
            }

            Tap(shown);
            EXPECT_EQ(popup.spin->spinning, c.free) << "a free-spin tap spins at once";
            EXPECT_EQ(videos.shown, c.videosBefore + (c.free ? 0 : 1)) << "only the video button plays a video";
            StepFrames(700);
            if (c.free) {
                ASSERT_TRUE(Visible(popup.RewardPanel));
                popup.OnClaimClicked();
                StepFrames(30);
            } else {
                CloseAndSettle(popup);
            }
            ASSERT_EQ(Popup(), nullptr);
        }
    }
    ASSERT_TRUE(Ui::Localization::Instance().SetLanguage("English"));
}

TEST_F(LuckySpinTest, AVideoWatchedToTheEndUnlocksOneSpin) {
    world.Settings().SetInt(WheelManager::FIRST_TIME_SETTING, 0);
    WheelManager& popup = Open();

    videos.watchedToTheEnd = false;
    popup.OnClickAdsSpin();
    EXPECT_EQ(videos.shown, 1);
    EXPECT_FALSE(Visible(popup.btnSpinFree)) << "a video closed early unlocks nothing";
    EXPECT_TRUE(Visible(popup.btnSpinAds));

    videos.watchedToTheEnd = true;
    popup.OnClickAdsSpin();
    EXPECT_TRUE(Visible(popup.btnSpinFree));
    EXPECT_FALSE(Visible(popup.btnSpinAds));

    popup.OnClickFreeSpin();
    ASSERT_TRUE(popup.spin->spinning);
    popup.OnClickAdsSpin();
    popup.OnClickFreeSpin();
    popup.ClosePanel();
    StepFrames(30);
    EXPECT_EQ(videos.shown, 2) << "no video while the wheel turns";
    EXPECT_EQ(Popup(), &popup) << "closing is refused while the wheel turns";
}

TEST_F(LuckySpinTest, ASpinStopsOnTheDrawnSlotAndShowsItsReward) {
    std::set<int> lengths;
    for (std::uint64_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        Engine::World w(Engine::WorldOptions{.randomSeed = seed});
        Boot(w);
        Kesto::Orvane::EconomyUi::OpenPopup(WheelManager::SCENE_NAME);
        for (int i = 0; i < 3; ++i) w.Step();
        WheelManager& popup = *w.SceneRoot(WheelManager::SCENE_NAME)->GetComponent<WheelManager>();
        SpinController& spin = *popup.spin;

        popup.OnClickFreeSpin();
        int frames = 0;
        while (spin.spinning && frames < 1000) {
            w.Step();
            ++frames;
        }
        const float stopped = spin.WheelRotation();
        lengths.insert(spin.randomTime);
        EXPECT_NEAR(frames, spin.randomTime * 300, 2) << "5 or 10 seconds";
        EXPECT_FLOAT_EQ(stopped, static_cast<float>(spin.randomTime * 2 * 360 + 45 * spin.lastSlot));
        EXPECT_EQ(spin.SelectedReward(), SpinController::SliceUnderNeedle(stopped));
        EXPECT_EQ(spin.SelectedReward(), spin.lastSlot);
        EXPECT_STREQ(spin.chunkSlices[static_cast<std::size_t>(spin.lastSlot)]->SpriteName(), Chunk::SPRITE_ACTIVE);

        for (int i = 0; i < 15; ++i) w.Step();  // the result comes 0.2 s after the stop
        const auto& reward = popup.rewarItem[static_cast<std::size_t>(spin.lastSlot)];
        EXPECT_FALSE(w.Find(popup.SpinPanel)->IsActiveSelf());
        EXPECT_TRUE(w.Find(popup.RewardPanel)->IsActiveSelf());
        EXPECT_EQ(popup.RewardNumber->Text(), RewardText(reward.spiNrewardType));
        EXPECT_FLOAT_EQ(spin.WheelRotation(), 0.0f);
        world.MakeCurrent();
    }
    EXPECT_EQ(lengths, (std::set<int>{1, 2})) << "both spin lengths seen";
}

TEST_F(LuckySpinTest, SpinAndClaimWorkByTouch) {
    SetProfile(0, 0, static_cast<double>(Testing::NOW));
    WheelManager& popup = Open();
    StepFrames(15);
    Tap(*world.Find(popup.btnSpinFree));
    ASSERT_TRUE(popup.spin->spinning);
    Tap(*popup.GetNode().Find("Card/Close"));
    EXPECT_EQ(Popup(), &popup) << "not while spinning";
    StepFrames(650);
    ASSERT_TRUE(world.Find(popup.RewardPanel)->IsActiveSelf());
    const auto payout =
        Kesto::Orvane::PayoutOf(popup.rewarItem[static_cast<std::size_t>(popup.spin->lastSlot)].spiNrewardType);
    Tap(*popup.GetNode().Find("Card/RewardPanel/Claim"));
    EXPECT_EQ(payout.diamonds ? Profile().CurrentDiamond() : Profile().CurrentLife(), payout.amount);
    StepFrames(30);
    EXPECT_EQ(Popup(), nullptr);
}

TEST_F(LuckySpinTest, TheNeedleHitsPegsWithAShortPianoNote) {
    WheelManager& popup = Open();
    SpinController& spin = *popup.spin;
    StepFrames(1);
    spin.StartRoutine(spin.SpinTheWheel(10.0f, 1575.0f));  // randomTime 2, slot 3
    StepFrames(601);
    EXPECT_FALSE(spin.spinning);
    EXPECT_FLOAT_EQ(spin.WheelRotation(), 1575.0f);
    EXPECT_EQ(spin.SelectedReward(), 3);
    EXPECT_EQ(spin.pegHits, SpinController::PegsPassed(0.0f, 1575.0f));
    const auto notes = plugin.Named("synth_noteOn");
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.front().key, SpinController::PEG_NOTE);
    for (std::size_t i = 1; i < notes.size(); ++i)
        EXPECT_GE(notes[i].at - notes[i - 1].at, SpinController::PEG_NOTE_SECONDS - 1e-6) << "one peg note at a time";
}

TEST_F(LuckySpinTest, TheClaimPaysTheSelectedSliceOnce) {
    struct Case {
        SpinRewardType type;
        int life, diamond;
        int expectedLife, expectedDiamond;
        const char* text;
        bool diamondIcon;
    };
    const Case cases[] = {
        {SpinRewardType::Diamond4, 5, 10, 5, 30, "x 20", true},
        {SpinRewardType::Heart3, 5, 10, 11, 10, "x 6", false},
        {SpinRewardType::Heart4, 20, 0, 28, 0, "x 8", false},
        {SpinRewardType::Diamond1, 0, 0, 0, 5, "x 5", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(RewardText(c.type));
        Engine::World w;
        Boot(w);
        SetProfile(c.life, c.diamond, static_cast<double>(Testing::NOW));
        Kesto::Orvane::EconomyUi::OpenPopup(WheelManager::SCENE_NAME);
        for (int i = 0; i < 3; ++i) w.Step();
        WheelManager& popup = *w.SceneRoot(WheelManager::SCENE_NAME)->GetComponent<WheelManager>();
        popup.OnClaimClicked();  // nothing to claim before a result
        EXPECT_EQ(Kesto::Orvane::ProfileHelper::Instance().CurrentDiamond(), c.diamond);

        popup.rewarItem[2].spiNrewardType = c.type;
        popup.spin->SetSelectedReward(2);
        popup.spin->ShowResult();
        EXPECT_EQ(popup.RewardNumber->Text(), c.text);
        EXPECT_EQ(w.Find(popup.DiamondIcon)->IsActiveSelf(), c.diamondIcon);
        EXPECT_EQ(w.Find(popup.HeartIcon)->IsActiveSelf(), !c.diamondIcon);
        popup.OnClaimClicked();
        popup.OnClaimClicked();
        EXPECT_EQ(Kesto::Orvane::ProfileHelper::Instance().CurrentLife(), c.expectedLife);
        EXPECT_EQ(Kesto::Orvane::ProfileHelper::Instance().CurrentDiamond(), c.expectedDiamond);
        for (int i = 0; i < 30; ++i) w.Step();
        EXPECT_EQ(w.SceneRoot(WheelManager::SCENE_NAME), nullptr) << "the claim closes the popup";
        world.MakeCurrent();
    }
}

TEST_F(LuckySpinTest, IdleLightsRunWhileTheWheelRests) {
    WheelManager& popup = Open();
    SpinController& spin = *popup.spin;
    const Chunk& first = *spin.chunkSlices[0];
    EXPECT_STREQ(first.DotName(0), Chunk::DOT_LIT);
    StepFrames(7);
    EXPECT_STREQ(first.DotName(0), Chunk::DOT_UNLIT);
    EXPECT_STREQ(first.DotName(1), Chunk::DOT_LIT);
    StepFrames(12);  // the first blink step after 0.2 s: even slices lit, odd ones not
    EXPECT_STREQ(spin.chunkSlices[0]->SpriteName(), Chunk::SPRITE_ACTIVE);
    EXPECT_STREQ(spin.chunkSlices[1]->SpriteName(), Chunk::SPRITE_NORMAL);
    EXPECT_STREQ(spin.chunkSlices[2]->SpriteName(), Chunk::SPRITE_ACTIVE);
    StepFrames(12);
    EXPECT_STREQ(spin.chunkSlices[0]->SpriteName(), Chunk::SPRITE_NORMAL) << "the next step swaps them";
    EXPECT_STREQ(spin.chunkSlices[1]->SpriteName(), Chunk::SPRITE_ACTIVE);
}

TEST(LuckySpinOpeningTest, TheWheelOpensAlsoOfflineAndOnlyItsSpinNeedsAVideo) {
    Network network;
    Engine::World w(Engine::WorldOptions{.reachability = &network});
    Testing::EconomyFixture::Boot(w);
    int networkErrors = 0, noVideos = 0;
    auto onNetwork = Kesto::Utils::AdHelper::Instance().onNetworkError.Subscribe([&] { ++networkErrors; });
    auto onNoVideo = Kesto::Utils::AdHelper::Instance().onNoVideo.Subscribe([&] { ++noVideos; });
    w.Settings().SetInt(WheelManager::FIRST_TIME_SETTING, 0);
    for (const bool online : {false, true}) {
        network.reachable = online;
        WheelManager::OpenSpinPopUp();
        for (int i = 0; i < 3; ++i) w.Step();
        Engine::Node* root = w.SceneRoot(WheelManager::SCENE_NAME);
        ASSERT_NE(root, nullptr) << "online " << online;
        WheelManager& popup = *root->GetComponent<WheelManager>();
        EXPECT_TRUE(w.Find(popup.SpinPanel)->IsActiveSelf()) << "the wheel is shown, online " << online;
        popup.OnClickAdsSpin();  // the advert layer has no video ready
        EXPECT_FALSE(w.Find(popup.btnSpinFree)->IsActiveSelf()) << "no turn without a video, online " << online;
        Kesto::Orvane::SceneManager::Instance().CloseScene();
        for (int i = 0; i < 3; ++i) w.Step();
    }
    EXPECT_EQ(noVideos, 2);
    EXPECT_EQ(networkErrors, 0) << "the house adverts need no network";
}

}  // namespace
