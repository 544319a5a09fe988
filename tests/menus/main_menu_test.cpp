#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "data/message.h"
#include "data/message_bus.h"
#include "services/ad_helper.h"
#include "tests/menus/menu_test_world.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/widget.h"

namespace {

using Kesto::Orvane::MainMenuController;
using Kesto::Orvane::MainMenuState;
using Kesto::Orvane::Scenes;
using Kesto::Utils::Message;
using Kesto::Utils::MessageBus;
using Kesto::Utils::MessageBusType;

constexpr Engine::Vec2 TOP_PLACE{540.0f, 92.0f};
constexpr Engine::Vec2 BOTTOM_PLACE{540.0f, 1838.0f};

class MainMenuTest : public MenusTest::MenuWorld {
protected:
    bool TopIn() { return Near(Menu().topBar->transform.position, TOP_PLACE); }
    bool BottomIn() { return Near(Menu().bottomBar->transform.position, BOTTOM_PLACE); }
    static bool Near(Engine::Vec2 a, Engine::Vec2 b) {
        return std::abs(a.x - b.x) < 0.5f && std::abs(a.y - b.y) < 0.5f;
    }
    std::string Marked() {
        std::string out;
        for (Engine::Node* marker : Menu().MenuButtonsToggle) out += marker->IsActiveSelf() ? '1' : '0';
        return out;
    }
};

TEST_F(MainMenuTest, FirstShowingSlidesBothBarsInAndWritesTheProfile) {
    ASSERT_TRUE(Package().IsMenuLoaded());
    EXPECT_EQ(Menu().CurrentState(), MainMenuState::ShowAll);
    EXPECT_FALSE(TopIn());
    StepSeconds(0.5);
    EXPECT_TRUE(TopIn());
    EXPECT_TRUE(BottomIn());
    EXPECT_EQ(Menu().life.label->Text(), std::to_string(Profile().CurrentLife()));
    EXPECT_EQ(Menu().diamond.label->Text(), std::to_string(Profile().CurrentDiamond()));
    EXPECT_EQ(Menu().lbStar->Text(), "0");
    EXPECT_EQ(Menu().lbCrown->Text(), "0");
    EXPECT_EQ(Nav().mainMenu, &Menu());
}

TEST_F(MainMenuTest, CountersFollowTheBusWithGainAndLowCountMarks) {
    Profile().SetCurrentLife(10);
    Profile().SetCurrentDiamond(50);
    StepFrames(3);
    ASSERT_EQ(Menu().life.label->Text(), "10");
    ASSERT_EQ(Menu().diamond.label->Text(), "50");
    StepSeconds(1.0);

    // A loss shows the number without the gain pop; a gain pops the icon.
    Profile().SetCurrentDiamond(40);
    StepFrames(2);
    EXPECT_EQ(Menu().diamond.label->Text(), "40");
    EXPECT_FALSE(Menu().diamond.gain.IsPlaying());
    Profile().SetCurrentDiamond(45);
    StepFrames(2);
    EXPECT_EQ(Menu().diamond.label->Text(), "45");
    EXPECT_TRUE(Menu().diamond.gain.IsPlaying());
    StepSeconds(1.0);
    EXPECT_FLOAT_EQ(Menu().diamond.icon->transform.scale.x, 1.0f);

    struct Case {
        int life;
        bool warned;
    };
    // The threshold is 3: at or below it the counter pulses, above it the pulse settles.
    for (const Case c : {Case{4, false}, Case{3, true}, Case{0, true}, Case{2, true}, Case{5, false}, Case{1, true}}) {
        Profile().SetCurrentLife(c.life);
        StepFrames(2);
        EXPECT_EQ(Menu().life.label->Text(), std::to_string(c.life));
        EXPECT_EQ(Menu().life.warned, c.warned) << "lives " << c.life;
        EXPECT_EQ(Menu().life.warning.IsPlaying(), c.warned) << "lives " << c.life;
    }
    StepSeconds(1.0);
    EXPECT_TRUE(Menu().life.warning.IsPlaying()) << "the pulse loops while the count stays low";
    Profile().SetCurrentLife(8);
    StepSeconds(1.0);
    EXPECT_FLOAT_EQ(Menu().LifeCounter().pulse->transform.scale.x, 1.0f);
    EXPECT_FALSE(Menu().diamond.warned);
}

TEST_F(MainMenuTest, CountdownShowsMinutesAndSecondsAndHidesAtZero) {
    struct Case {
        int seconds;
        bool shown;
        const char* text;
    };
    for (const Case c : {Case{299, true, "04:59"}, Case{61, true, "01:01"}, Case{5, true, "00:05"},
                         Case{3905, true, "65:05"}, Case{0, false, nullptr}, Case{-4, false, nullptr}}) {
        MessageBus::Instance().SendMessage(Message(MessageBusType::TimeLifeCountDown, c.seconds), false);
        StepFrames(2);
        EXPECT_EQ(Menu().goLifeCountdown->IsActiveSelf(), c.shown) << c.seconds;
        if (c.text) {
            EXPECT_EQ(Menu().lbLifeCountdown->Text(), c.text) << c.seconds;
        }
    }
}

TEST_F(MainMenuTest, CountdownBadgeStaysInsideTheLivesCounterClearOfTheHeartAndTheNumber) {
    StepSeconds(0.5);  // the bars have slid in
    const Ui::Label& value = *Menu().LifeCounter().label;
    const Engine::Rect fullBox = value.WorldRect();
    MessageBus::Instance().SendMessage(Message(MessageBusType::TimeLifeCountDown, 3905), false);
    StepFrames(2);
    ASSERT_TRUE(Menu().goLifeCountdown->IsActiveInHierarchy());
    const Engine::Rect badge = Menu().goLifeCountdown->GetComponent<Ui::Widget>()->WorldRect();
    const Engine::Rect lives = Menu().LifeCounter().pulse->GetComponent<Ui::Widget>()->WorldRect();
    EXPECT_GE(badge.x, lives.x);
    EXPECT_GE(badge.y, lives.y);
    EXPECT_LE(badge.x + badge.w, lives.x + lives.w);
    EXPECT_LE(badge.y + badge.h, lives.y + lives.h) << "the badge hangs over the lives counter's edge";
    const Engine::Rect heart = Menu().LifeCounter().icon->GetComponent<Ui::Widget>()->WorldRect();
    const bool apart = badge.x >= heart.x + heart.w || heart.x >= badge.x + badge.w || badge.y >= heart.y + heart.h ||
                       heart.y >= badge.y + badge.h;
    EXPECT_TRUE(apart) << "the countdown covers the heart";
    const Engine::Rect box = value.WorldRect();
    EXPECT_LE(box.y + box.h, badge.y + 1.0f) << "the countdown lies over the number";
    EXPECT_GE(value.ComputeLayout(nullptr).fontSize, 30.0f) << "the number stays legible above the countdown";

    MessageBus::Instance().SendMessage(Message(MessageBusType::TimeLifeCountDown, 0), false);
    StepFrames(2);
    const Engine::Rect back = value.WorldRect();
    EXPECT_FLOAT_EQ(back.y, fullBox.y) << "with no countdown the number is centred in its pill again";
    EXPECT_FLOAT_EQ(back.h, fullBox.h);
}

TEST_F(MainMenuTest, PlayRecordAndPlayedSongReachTheTopBar) {
    Kesto::Orvane::UserDataModel data;
    data.listHighscore.push_back({100, 3, 2, "s1"});
    data.listHighscore.push_back({50, 2, 0, "s2"});
    Profile().SetRawUserData(data);
    Kesto::Orvane::HighScoreManager::Instance().RefreshMetric();
    StepFrames(2);
    EXPECT_EQ(Menu().lbStar->Text(), "5");
    EXPECT_EQ(Menu().lbCrown->Text(), "2");

    MessageBus::Instance().SendMessage(Message(MessageBusType::PlaySongAction), false);
    StepFrames(2);
    EXPECT_TRUE(Menu().IsLifeSpentPlaying());
    EXPECT_TRUE(Menu().lifeSpentMark->IsActiveSelf());
    StepSeconds(1.5);
    EXPECT_FALSE(Menu().lifeSpentMark->IsActiveSelf());
}

TEST_F(MainMenuTest, EveryChangeOfStateSlidesTheRightBars) {
    const MainMenuState states[] = {MainMenuState::HideAll, MainMenuState::ShowTopBar, MainMenuState::ShowBottomBar,
                                    MainMenuState::ShowAll};
    for (MainMenuState from : states) {
        for (MainMenuState to : states) {
            Menu().SetMenuState(from);
            StepSeconds(0.5);
            Menu().SetMenuState(to);
            StepSeconds(0.5);
            const int bits = static_cast<int>(to);
            const std::string where = std::to_string(static_cast<int>(from)) + " -> " + std::to_string(bits);
            EXPECT_EQ(Menu().CurrentState(), to) << where;
            EXPECT_EQ(TopIn(), (bits & 1) != 0) << where;
            EXPECT_EQ(BottomIn(), (bits & 2) != 0) << where;
            EXPECT_EQ(Menu().liveBG->IsActiveSelf(), (bits & 2) != 0) << where;
        }
    }
}

TEST_F(MainMenuTest, RequestingTheStateInForceReplaysNothing) {
    StepSeconds(0.5);
    Menu().SetMenuState(MainMenuState::ShowTopBar);
    StepSeconds(0.5);
    Menu().topBar->transform.position = {540.0f, 400.0f};
    Menu().SetMenuState(MainMenuState::ShowTopBar);
    StepSeconds(0.5);
    EXPECT_TRUE(Near(Menu().topBar->transform.position, {540.0f, 400.0f}));
}

TEST_F(MainMenuTest, NavigationSetsBarsAndMarkersPerScreen) {
    Open(Scenes::HomeUI);
    EXPECT_EQ(Menu().CurrentState(), MainMenuState::ShowAll);
    EXPECT_EQ(Marked(), "1000");

    // A popup over the screen leaves bars and markers alone.
    Nav().OpenPopup(Scenes::LivesPopup);
    StepSeconds(0.5);
    EXPECT_EQ(Menu().CurrentState(), MainMenuState::ShowAll);
    EXPECT_EQ(Marked(), "1000");
    Nav().CloseScene();
    StepSeconds(0.2);

    Open(Scenes::MainGame);
    EXPECT_EQ(Menu().CurrentState(), MainMenuState::HideAll);
    EXPECT_TRUE(Menu().IsMenuObjectShown()) << "the menu goes one second after its bars";
    StepSeconds(1.0);
    EXPECT_FALSE(Menu().IsMenuObjectShown());

    // From the play scene to the result screen only the top bar comes back; the last mark stays.
    Open(Scenes::ResultUI);
    EXPECT_TRUE(Menu().IsMenuObjectShown());
    EXPECT_EQ(Menu().CurrentState(), MainMenuState::ShowTopBar);
    EXPECT_TRUE(TopIn());
    EXPECT_FALSE(BottomIn());
    EXPECT_FALSE(Menu().liveBG->IsActiveSelf());
    EXPECT_EQ(Marked(), "1000");

    Open(Scenes::SongList);
    EXPECT_EQ(Menu().CurrentState(), MainMenuState::ShowAll);
    EXPECT_TRUE(BottomIn());
    EXPECT_TRUE(Menu().liveBG->IsActiveSelf());
    EXPECT_EQ(Marked(), "0100");
    Open(Scenes::AchievementListUI);
    EXPECT_EQ(Marked(), "0010");
    Open(Scenes::SettingUI);
    EXPECT_EQ(Marked(), "0001");
}

TEST_F(MainMenuTest, AScreenOpenedWithinTheHideDelayKeepsTheMenu) {
    Open(Scenes::HomeUI);
    Menu().SetMenuState(MainMenuState::HideAll);
    StepSeconds(0.5);
    Menu().SetMenuState(MainMenuState::ShowAll);
    StepSeconds(1.5);
    EXPECT_TRUE(Menu().IsMenuObjectShown());
    EXPECT_TRUE(TopIn());
    EXPECT_TRUE(BottomIn());
}

TEST_F(MainMenuTest, CountersAreRefreshedWhenTheMenuComesBack) {
    Open(Scenes::MainGame);
    StepSeconds(1.5);
    ASSERT_FALSE(Menu().IsMenuObjectShown());
    Profile().SetCurrentDiamond(77);
    StepFrames(3);
    EXPECT_NE(Menu().diamond.label->Text(), "77") << "a hidden menu does not listen";
    Open(Scenes::ResultUI);
    EXPECT_EQ(Menu().diamond.label->Text(), "77");
}

TEST_F(MainMenuTest, BottomBarButtonsOpenTheirScreens) {
    Open(Scenes::HomeUI);
    StepSeconds(0.5);
    int songListChosen = 0;
    auto chosen = Nav().songListChosen.Subscribe([&songListChosen] { ++songListChosen; });
    const struct {
        int button;
        const char* screen;
        const char* marked;
    } cases[] = {
        {1, "SongList", "0100"}, {3, "SettingUI", "0001"}, {2, "AchievementListUI", "0010"}, {0, "HomeUI", "1000"}};
    for (const auto& c : cases) {
        Tap(*Menu().menuButtons[c.button]);
        StepSeconds(0.5);
        EXPECT_EQ(Package().CurrentScreen(), c.screen);
        EXPECT_EQ(Marked(), c.marked) << c.screen;
    }
    EXPECT_EQ(songListChosen, 1);
}

TEST_F(MainMenuTest, NoticesHideThreeSecondsLaterOrWhenClosed) {
    Kesto::Utils::AdHelper::Instance().onNoVideo.Emit();
    EXPECT_TRUE(Menu().PanelNoVideo->IsActiveSelf());
    StepSeconds(2.8);
    EXPECT_TRUE(Menu().PanelNoVideo->IsActiveSelf());
    StepSeconds(0.4);
    EXPECT_FALSE(Menu().PanelNoVideo->IsActiveSelf());

    // Brought by a tap in a popup, it shows above the popup and its close button takes the touch.
    Nav().OpenPopup(Scenes::LivesPopup);
    StepFrames(3);
    ASSERT_FALSE(Package().PopupNames().empty());
    Kesto::Utils::AdHelper::Instance().onNetworkError.Emit();
    ASSERT_TRUE(Menu().PanelErrorNet->IsActiveSelf());
    StepSeconds(0.3);
    Tap(*Menu().PanelErrorNet->Find("Close")->GetComponent<Ui::Button>());
    StepFrames(1);
    EXPECT_FALSE(Menu().PanelErrorNet->IsActiveSelf());
}

TEST_F(MainMenuTest, ANoticeOfAScreenLeftEarlyStaysUntilClosed) {
    Open(Scenes::HomeUI);
    Engine::Node* home = world.SceneRoot("HomeUI");
    ASSERT_NE(home, nullptr);
    Ui::SceneController* screen = home->GetComponent<Ui::SceneController>();
    ASSERT_NE(screen, nullptr);
    Menu().ShowPanelErrorNet(screen);
    StepSeconds(1.0);
    Open(Scenes::SettingUI);
    StepSeconds(3.0);
    EXPECT_TRUE(Menu().PanelErrorNet->IsActiveSelf());
    Menu().ClosePanelErrorNet();
    EXPECT_FALSE(Menu().PanelErrorNet->IsActiveSelf());
}

}  // namespace
