#include "economy/lives_manager.h"

#include <optional>
#include <string>
#include <vector>

#include "tests/economy/economy_fixture.h"
#include "ui/label.h"

namespace {

using Kesto::Utils::LivesManager;
using Kesto::Utils::Message;
using Kesto::Utils::MessageBus;
using Kesto::Utils::MessageBusType;
using Testing::NOW;

class LivesTest : public Testing::EconomyFixture {
protected:
    LivesManager& Lives() { return LivesManager::Instance(); }
    // The payloads of every TimeLifeCountDown delivered from now on.
    void RecordCountdown() {
        countdownSubscription =
            MessageBus::Instance().Subscribe(MessageBusType::TimeLifeCountDown, [this](const Message& m) {
                if (const int* s = m.Data<int>()) posted.push_back(*s);
            });
    }
    std::vector<int> posted;
    Engine::Subscription countdownSubscription;
};

struct CatchUpCase {
    const char* name;
    int life;
    double startOffset;  // stored countdown start relative to now (negative: in the past)
    int expectedLife;
    int expectedRemaining;  // 0: no countdown
    double expectedStart;   // stored start after start-up, relative to now
};

TEST_F(LivesTest, StartUpGivesBackTheLivesEarnedWhileClosed) {
    const CatchUpCase cases[] = {
        {"three lives back, 200 s owed", 0, -1000.0, 3, 200, -100.0},
        {"filled to the maximum", 18, -3600.0, 20, 0, 0.0},
        {"above the maximum stays", 25, -3600.0, 25, 0, 0.0},
        {"start in the future: full countdown", 5, 500.0, 5, 300, 0.0},
        {"one second short of a life", 10, -299.0, 10, 1, -299.0},
        {"exactly one life", 10, -300.0, 11, 300, 0.0},
        {"just under the maximum", 19, -650.0, 20, 0, -50.0},
    };
    for (const CatchUpCase& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::World w;
        Boot(w);
        SetProfile(c.life, 0, static_cast<double>(NOW) + c.startOffset);
        LivesManager& lives = LivesManager::Instance();
        lives.Initialize();
        EXPECT_EQ(lives.CurrentLife(), c.expectedLife);
        EXPECT_EQ(lives.IsCountingDown(), c.expectedRemaining > 0);
        EXPECT_EQ(lives.SecondsRemaining(), c.expectedRemaining);
        if (c.expectedRemaining > 0 || c.expectedStart != 0.0) {
            EXPECT_DOUBLE_EQ(Kesto::Orvane::ProfileHelper::Instance().LastLifeCountdownUnixTimeStamp(),
                             static_cast<double>(NOW) + c.expectedStart);
        }
        world.MakeCurrent();
    }
}

TEST_F(LivesTest, OneLifePerSecondsPerLifeUpToTheMaximum) {
    SetProfile(17, 0, static_cast<double>(NOW));
    RecordCountdown();
    Lives().Initialize();
    ASSERT_TRUE(Lives().IsCountingDown());
    EXPECT_EQ(Lives().SecondsRemaining(), 300);

    RunSeconds(2);  // the first tick, and the frame that delivers it
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted.front(), 299);
    EXPECT_EQ(LivesManager::CountdownText(posted.front()), "04:59");

    RunSeconds(298);
    EXPECT_EQ(Lives().CurrentLife(), 18);
    RunSeconds(1);  // the last tick's messages are delivered; LifeChanged starts a fresh countdown
    EXPECT_EQ(posted.back(), 0);
    EXPECT_EQ(LivesManager::CountdownText(posted.back()), "");
    EXPECT_TRUE(Lives().IsCountingDown());
    EXPECT_GE(Lives().SecondsRemaining(), 299);
    EXPECT_NEAR(Profile().LastLifeCountdownUnixTimeStamp(), static_cast<double>(UnixNow()), 1.0);

    RunSeconds(620);
    EXPECT_EQ(Lives().CurrentLife(), 20);
    RunSeconds(900);
    EXPECT_EQ(Lives().CurrentLife(), 20);
    EXPECT_FALSE(Lives().IsCountingDown());
}

TEST_F(LivesTest, TheTopBarShowsMinutesAndSecondsWhileALifeRecharges) {
    world.RegisterScene("Menu", [](Engine::Node&) {});
    world.LoadScene("Menu");
    world.ApplyStructureChanges();
    Engine::Node& bar = world.SceneRoot("Menu")->AddChild("LifeBar");
    bar.SetActive(false);  // built, then shown
    auto& display = bar.AddComponent<Kesto::Utils::LifeCountdownDisplay>();
    Engine::Node& countdown = bar.AddChild("Countdown");
    display.label = &countdown.AddComponent<Ui::Label>();
    bar.SetActive(true);
    EXPECT_FALSE(countdown.IsActiveSelf()) << "no countdown yet";

    SetProfile(19, 0, static_cast<double>(NOW));
    Lives().Initialize();
    RunSeconds(2);
    EXPECT_TRUE(countdown.IsActiveSelf());
    EXPECT_EQ(display.label->Text(), "04:59");
    RunSeconds(299);
    EXPECT_EQ(Lives().CurrentLife(), 20);
    EXPECT_FALSE(countdown.IsActiveSelf()) << "hidden when 0 is posted";
}

TEST_F(LivesTest, LivesBoughtToTheFullCountHideTheCountdownAtOnce) {
    world.RegisterScene("Menu", [](Engine::Node&) {});
    world.LoadScene("Menu");
    world.ApplyStructureChanges();
    Engine::Node& bar = world.SceneRoot("Menu")->AddChild("LifeBar");
    auto& display = bar.AddComponent<Kesto::Utils::LifeCountdownDisplay>();
    Engine::Node& countdown = bar.AddChild("Countdown");
    display.label = &countdown.AddComponent<Ui::Label>();
    SetProfile(19, 0, static_cast<double>(NOW));
    Lives().Initialize();
    RunSeconds(2);
    ASSERT_TRUE(countdown.IsActiveSelf());
    Kesto::Orvane::ProfileHelper::Instance().SetCurrentLife(20);
    RunSeconds(2);
    EXPECT_FALSE(countdown.IsActiveSelf()) << "no countdown while the lives are full";
}

TEST_F(LivesTest, TicksFollowRealTimeAtSixtyFramesASecond) {
    SetProfile(10, 0, static_cast<double>(NOW));
    Lives().Initialize();
    StepFrames(60 * 300 + 5);
    EXPECT_EQ(Lives().CurrentLife(), 11);
}

TEST_F(LivesTest, GrantsAboveTheMaximumAndTheRunningCountdown) {
    SetProfile(25, 100, static_cast<double>(NOW - 5000));
    Lives().Initialize();
    EXPECT_FALSE(Lives().IsCountingDown());

    for (int i = 0; i < 5; ++i) Lives().ReduceLife();
    RunSeconds(1);
    EXPECT_FALSE(Lives().IsCountingDown()) << "20 of 20 is full";
    Lives().ReduceLife();
    RunSeconds(1);
    ASSERT_TRUE(Lives().IsCountingDown());
    EXPECT_EQ(Lives().SecondsRemaining(), 300);

    RunSeconds(200);  // 100 s left
    EXPECT_EQ(Lives().SecondsRemaining(), 100);
    Lives().IncreaseLife(10);
    EXPECT_EQ(Lives().CurrentLife(), 29);
    RunSeconds(100);
    EXPECT_EQ(Lives().CurrentLife(), 30) << "a running countdown still completes";
    RunSeconds(2);
    EXPECT_FALSE(Lives().IsCountingDown());
}

TEST_F(LivesTest, RechargeCarriesOnAcrossARestart) {
    SetProfile(12, 0, static_cast<double>(NOW));
    Lives().Initialize();
    RunSeconds(420);  // one life back at 300 s; the next countdown starts a frame later
    ASSERT_EQ(Lives().CurrentLife(), 13);
    ASSERT_EQ(Lives().SecondsRemaining(), 181);
    const Kesto::Orvane::UserDataModel saved = *Profile().RawUserData();
    const std::int64_t closedAt = UnixNow();

    // The game is closed for 500 s: 181 s finish the running life, 300 s the next, 19 s go into the third.
    Engine::World restarted;
    Boot(restarted);
    restarted.OwnFakeClock()->SetUnixSeconds(closedAt + 500);
    Kesto::Orvane::ProfileHelper::Instance().SetRawUserData(saved);
    LivesManager& lives = LivesManager::Instance();
    lives.Initialize();
    EXPECT_EQ(lives.CurrentLife(), 15);
    EXPECT_EQ(lives.SecondsRemaining(), 281);
    world.MakeCurrent();
}

TEST_F(LivesTest, TimeInTheBackgroundCountsLikeTimeClosed) {
    SetProfile(10, 0, static_cast<double>(NOW));
    Lives().Initialize();
    RunSeconds(10);
    world.SetApplicationPaused(true);
    world.OwnFakeClock()->Advance(1000.0);  // no frames while the game sits in the background
    world.SetApplicationPaused(false);
    EXPECT_EQ(Lives().CurrentLife(), 13) << "1010 s: three lives";
    EXPECT_EQ(Lives().SecondsRemaining(), 190);
    RunSeconds(191);
    EXPECT_EQ(Lives().CurrentLife(), 14);
}

TEST_F(LivesTest, CountdownTextAndPlayCheck) {
    const std::pair<int, const char*> texts[] = {{300, "05:00"}, {299, "04:59"}, {60, "01:00"}, {59, "00:59"},
                                                 {1, "00:01"},   {0, ""},        {-4, ""},      {3700, "61:40"}};
    for (const auto& [seconds, text] : texts) EXPECT_EQ(LivesManager::CountdownText(seconds), text) << seconds;

    SetProfile(0, 0, static_cast<double>(NOW));
    EXPECT_FALSE(Lives().CanPlaySong());
    Lives().SetLife(1);
    EXPECT_TRUE(Lives().CanPlaySong());
}

TEST_F(LivesTest, SecondsPerLifeBelowOneCountsAsTheDefault) {
    Config().secondsPerLife = 0;
    SetProfile(0, 0, static_cast<double>(NOW - 650));
    Lives().Initialize();
    EXPECT_EQ(Lives().CurrentLife(), 2);
    EXPECT_EQ(Lives().SecondsRemaining(), 250);
}

}  // namespace
