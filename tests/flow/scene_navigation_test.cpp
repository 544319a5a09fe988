// Navigation through SceneManager: scene names, immediate, animated and play-scene changes, menu bar
// states, the message box, the exit confirmation on the back key, and the rating prompt's counter.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/game_manager.h"
#include "engine/stored_settings.h"
#include "flow/message_box.h"
#include "flow/navigation_buttons.h"
#include "ui/project_constants.h"
#include "tests/flow/flow_test_world.h"
#include "ui/button.h"
#include "ui/label.h"

namespace {

using Kesto::Orvane::MainMenuState;
using Kesto::Orvane::MessageBoxController;
using Kesto::Orvane::MessageBoxDataModel;
using ProjectConstants::Scenes;
using Strings = std::vector<std::string>;

TEST(SceneNames, NamesAndInvalidValues) {
    struct Case {
        int value;
        const char* name;
    };
    const Case cases[] = {{0, "InvalidScene"},  {1, "SSEmpty"},      {2, "SplashScreen"},       {3, "WelcomPanel"},
                          {4, "MainMenu"},      {5, "HomeUI"},       {6, "MainGame"},           {8, "SettingUI"},
                          {9, "InvalidScene"},  {10, "ResultUI"},    {11, "Loading"},           {14, "MessageBoxPopup"},
                          {16, "InvalidScene"}, {20, "RatePopUp"},   {24, "SongUnlockedPopup"}, {25, "InvalidScene"},
                          {26, "InvalidScene"}, {-1, "InvalidScene"}};
    for (const Case& c : cases) {
        const auto scene = static_cast<Scenes>(c.value);
        EXPECT_EQ(ProjectConstants::ExtentionHelpers::GetName(scene), c.name) << "value " << c.value;
        if (std::string(c.name) != "InvalidScene") {
            EXPECT_EQ(ProjectConstants::SceneNames::FromName(c.name), scene) << c.name;
        }
    }
    EXPECT_EQ(ProjectConstants::SceneIDs::ContinuePopup, Scenes::ContinuePopup);
}

class MenuBar final : public Kesto::Orvane::IMainMenuBar {
public:
    void ApplyState(MainMenuState s) { states.push_back(static_cast<int>(s)); }
    void HighlightTab(Scenes scene) { tabs.push_back(std::string(ProjectConstants::ExtentionHelpers::GetName(scene))); }
    void ChangeToggleWhenOnline() { ++resets; }
    std::vector<int> states;
    Strings tabs;
    int resets = 0;
};

class Navigation : public FlowTest::FlowWorld {};

TEST_F(Navigation, ImmediateChangesKeepCurrentAndPreviousAndReportOnce) {
    Nav().OpenScene(Scenes::HomeUI);
    StepFrames(1);
    Nav().OpenScene(Scenes::SongList, std::string("from home"));
    StepFrames(1);
    EXPECT_EQ(Nav().CurrentScene, Scenes::SongList);
    EXPECT_EQ(Nav().BeforeScene, Scenes::HomeUI);
    EXPECT_EQ(Package().CurrentScreen(), "SongList");
    EXPECT_EQ(Nav().LastOpenSceneName, "SongList");

    // The screen already shown: nothing changes, nothing is reported.
    Nav().OpenScene(Scenes::SongList);
    StepFrames(1);
    EXPECT_EQ(Nav().BeforeScene, Scenes::HomeUI);
    EXPECT_EQ(openedScenes, (Strings{"HomeUI", "SongList"}));
}

TEST_F(Navigation, PlaySceneOpensAfterAnnouncingTheSong) {
    int announced = 0;
    auto token = Kesto::Utils::MessageBus::Instance().Subscribe(Kesto::Utils::MessageBusType::PlaySongAction,
                                                                [&](const Kesto::Utils::Message&) { ++announced; });
    Nav().OpenScene(Scenes::HomeUI);
    StepFrames(1);
    Nav().OpenScene(Scenes::MainGame, {}, false);
    StepFrames(2);
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(Package().CurrentScreen(), "HomeUI");
    StepSeconds(0.25);
    EXPECT_EQ(Nav().CurrentScene, Scenes::HomeUI);
    StepSeconds(0.1);
    EXPECT_EQ(Nav().CurrentScene, Scenes::MainGame);
    EXPECT_EQ(Package().CurrentScreen(), "MainGame");
    EXPECT_EQ(openedScenes, (Strings{"HomeUI", "MainGame"}));
}

TEST_F(Navigation, TwoNavigationTapsInOneAnimatedChangeOpenOnlyTheFirst) {
    Nav().OpenScene(Scenes::HomeUI);
    StepFrames(1);
    Engine::Node& bar = AddNode("Bar");
    auto makeButton = [&](const char* name, float x, Scenes target) -> Kesto::Orvane::SceneNavigationButton& {
        Engine::Node& node = bar.AddChild(name);
        node.transform.position = {x, 1800.0f};
        auto& button = node.AddComponent<Kesto::Orvane::SceneNavigationButton>();
        button.size = {200.0f, 120.0f};
        button.pressScale = 1.0f;
        button.navigateTo = target;
        return button;
    };
    auto& songs = makeButton("Songs", 300.0f, Scenes::SongList);
    auto& settings = makeButton("Settings", 800.0f, Scenes::SettingUI);
    Strings changes;
    int songListChosen = 0;
    auto changeToken = Nav().onSceneChange.Subscribe(
        [&](Scenes s) { changes.push_back(std::string(ProjectConstants::ExtentionHelpers::GetName(s))); });
    auto chosenToken = Nav().songListChosen.Subscribe([&] { ++songListChosen; });

    Tap(songs);
    Tap(settings);  // within the first change's 0.12 s
    EXPECT_FALSE(Nav().canChangeScene);
    StepSeconds(0.15);
    EXPECT_EQ(Package().CurrentScreen(), "SongList");
    EXPECT_EQ(changes, (Strings{"SongList"}));
    EXPECT_EQ(songListChosen, 1);
    EXPECT_TRUE(Nav().canChangeScene);

    Tap(settings);  // once the change is over, the next tap works
    StepSeconds(0.15);
    EXPECT_EQ(Package().CurrentScreen(), "SettingUI");
    EXPECT_EQ(openedScenes, (Strings{"HomeUI", "SongList", "SettingUI"}));
}

TEST_F(Navigation, PopupButtonOpensItsPopupAndReportsIt) {
    Engine::Node& node = AddNode("Lives");
    node.transform.position = {900.0f, 100.0f};
    auto& button = node.AddComponent<Kesto::Orvane::PopupButton>();
    button.size = {150.0f, 100.0f};
    button.popupScene = Scenes::LivesPopup;
    Tap(button);
    StepFrames(1);
    EXPECT_EQ(Package().PopupNames(), Strings{"LivesPopup"});
    EXPECT_EQ(openedScenes, Strings{"LivesPopup"});
    EXPECT_EQ(Nav().CurrentScene, Scenes::SplashScreen);  // popups are not screens
}

TEST_F(Navigation, MenuBarFollowsTheScreens) {
    MenuBar menu;
    Nav().OpenScene(Scenes::HomeUI);  // before the menu registers: nothing to tell
    StepFrames(1);
    Nav().RegisterMenu(menu);
    EXPECT_TRUE(Nav().isMenuReady);

    struct Case {
        Scenes scene;
        int state;  // -1: the bars are left as they are
    };
    const Case cases[] = {{Scenes::ResultUI, static_cast<int>(MainMenuState::ShowTopBar)},
                          {Scenes::MainGame, static_cast<int>(MainMenuState::HideAll)},
                          {Scenes::WelcomPanel, static_cast<int>(MainMenuState::HideAll)},
                          {Scenes::SettingUI, static_cast<int>(MainMenuState::ShowAll)},
                          {Scenes::SplashScreen, -1}};
    for (const Case& c : cases) {
        menu.states.clear();
        menu.tabs.clear();
        Nav().OpenScene(c.scene);
        StepSeconds(0.4);
        const std::string name(ProjectConstants::ExtentionHelpers::GetName(c.scene));
        if (c.state < 0) {
            EXPECT_TRUE(menu.states.empty()) << name;
        } else {
            EXPECT_EQ(menu.states, std::vector<int>{c.state}) << name;
            EXPECT_EQ(menu.tabs, Strings{name}) << name;
        }
    }
    // A popup outside the map leaves the bars alone.
    menu.states.clear();
    Nav().OpenPopup(Scenes::LivesPopup);
    StepFrames(1);
    EXPECT_TRUE(menu.states.empty());
    EXPECT_EQ(Nav().LastOpenSceneName, "LivesPopup");

    Nav().OnMenuHome();
    EXPECT_EQ(menu.resets, 1);
    Nav().UnregisterMenu(menu);
    Nav().CloseScene();
    Nav().OpenScene(Scenes::HomeUI);
    StepFrames(1);
    EXPECT_TRUE(menu.states.empty());
}

TEST_F(Navigation, LoadingOverlayAndMenuScene) {
    Nav().LoadMenu();
    Nav().SetLoadingVisible(true);
    Nav().SetLoadingVisible(true);
    StepSeconds(0.4);
    EXPECT_FALSE(Package().IsLoadingVisible());  // half a second of delay
    StepSeconds(0.2);
    EXPECT_TRUE(Package().IsLoadingVisible());
    EXPECT_TRUE(Package().IsMenuLoaded());
    Nav().SetLoadingVisible(false);
    EXPECT_TRUE(Package().IsLoadingVisible());
    Nav().SetLoadingVisible(false);
    Nav().SetLoadingVisible(false);  // one hide too many is ignored
    EXPECT_FALSE(Package().IsLoadingVisible());
    EXPECT_EQ(Package().LoadingShowCount(), 0);

    // Work that ends within the delay never shows the overlay, and does not leave it behind.
    Nav().SetLoadingVisible(true);
    StepSeconds(0.2);
    Nav().SetLoadingVisible(false);
    StepSeconds(1.0);
    EXPECT_FALSE(Package().IsLoadingVisible());
    EXPECT_EQ(Package().LoadingShowCount(), 0);
}

class MessageBox : public FlowTest::FlowWorld {
protected:
    MessageBoxController& Open(MessageBoxDataModel model) {
        Nav().OpenPopup(Scenes::MessageBoxPopup, std::move(model));
        StepFrames(2);
        MessageBoxController* box = ControllerIn<MessageBoxController>("MessageBoxPopup");
        EXPECT_NE(box, nullptr);
        return *box;
    }
};

TEST_F(MessageBox, ButtonsWithoutTextAreHiddenAndTheRowCloses) {
    struct Case {
        const char* yes;
        const char* no;
    };
    for (const Case c : {Case{"Yes", "No"}, Case{"OK", ""}, Case{"", "Cancel"}}) {
        MessageBoxController& box = Open({"Question?", c.yes, {}, c.no, {}});
        EXPECT_EQ(box.lbMessage->Text(), "Question?");
        EXPECT_EQ(box.btnYes->GetNode().IsActiveSelf(), std::string(c.yes) != "") << c.yes;
        EXPECT_EQ(box.btnNo->GetNode().IsActiveSelf(), std::string(c.no) != "") << c.no;
        const float cardX = box.btnYes->GetNode().Parent()->Parent()->WorldPosition().x;
        if (std::string(c.no).empty()) {
            EXPECT_NEAR(box.btnYes->GetNode().WorldPosition().x, cardX, 1.0f);
        }
        if (std::string(c.yes).empty()) {
            EXPECT_NEAR(box.btnNo->GetNode().WorldPosition().x, cardX, 1.0f);
        }
        Nav().CloseScene();
        StepFrames(1);
    }
}

TEST_F(MessageBox, ATapRunsItsActionOnceAndCloses) {
    int yes = 0, no = 0;
    MessageBoxController& box = Open({"Sure?", "Yes", [&] { ++yes; }, "No", [&] { ++no; }});
    Tap(*box.btnNo);
    EXPECT_EQ(no, 1);
    EXPECT_EQ(yes, 0);
    StepFrames(1);
    EXPECT_TRUE(Package().PopupNames().empty());
}

TEST_F(Navigation, BackKeyOnAMainScreenAsksBeforeQuittingAndQuitsAfterSaving) {
    Nav().OpenScene(Scenes::HomeUI);
    StepFrames(2);
    Package().HandleBackKey();
    StepFrames(2);
    ASSERT_EQ(Package().PopupNames(), Strings{"MessageBoxPopup"});
    EXPECT_EQ(openedScenes.back(), "MessageBoxPopup");
    auto* box = ControllerIn<MessageBoxController>("MessageBoxPopup");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->lbMessage->Text(), "exitTitle");  // no table loaded: the key stands in
    EXPECT_TRUE(box->btnYes->GetNode().IsActiveSelf());
    EXPECT_TRUE(box->btnNo->GetNode().IsActiveSelf());

    // The back key on the popup closes it; "No" does too; neither quits.
    Package().HandleBackKey();
    StepFrames(1);
    EXPECT_TRUE(Package().PopupNames().empty());
    Package().HandleBackKey();
    StepFrames(2);
    Tap(*ControllerIn<MessageBoxController>("MessageBoxPopup")->btnNo);
    StepFrames(1);
    EXPECT_TRUE(Package().PopupNames().empty());
    EXPECT_FALSE(world.QuitRequested());

    // "Yes": quitting is announced (the profile saves there) and the stored settings reach the disk.
    int quitting = 0;
    auto token = world.quitting.Subscribe([&] { ++quitting; });
    world.Settings().SetInt("marker", 7);
    Package().HandleBackKey();
    StepFrames(2);
    Tap(*ControllerIn<MessageBoxController>("MessageBoxPopup")->btnYes);
    EXPECT_TRUE(world.QuitRequested());
    EXPECT_EQ(quitting, 1);
    Engine::StoredSettings reread(world.DataFolder());
    EXPECT_EQ(reread.GetInt("marker"), 7);
}

class RatingCounter : public FlowTest::FlowWorld {};

TEST_F(RatingCounter, PromptOpensAtTheConfiguredResultOnce) {
    struct Case {
        int configured;  // the configuration's ratingCondition
        int expected;    // the result at which the prompt opens
    };
    for (const Case c : {Case{12, 12}, Case{0, 5}, Case{-3, 5}, Case{2, 2}}) {
        Engine::World fresh;
        Kesto::Orvane::OrvaneSceneManager& package =
            fresh.PersistentRoot().AddChild("ScreenManager").AddComponent<Kesto::Orvane::OrvaneSceneManager>();
        package.popupFadeSeconds = 0.0f;
        Kesto::Orvane::RegisterFlowScenes(fresh);
        for (const char* name : {"SplashScreen", "ResultUI", "SongList"})
            fresh.RegisterScene(name, [](Engine::Node& root) { root.AddComponent<FlowTest::PlainScene>(); });
        auto& manager = Kesto::Orvane::GameManager::Instance();
        manager.configs = std::make_shared<Kesto::Orvane::GameConfigModel>();
        manager.configs->ratingCondition = c.configured;
        auto& scenes = Kesto::Orvane::SceneManager::Instance();
        scenes.Initialize();
        auto popupOpen = [&] {
            const Strings popups = package.PopupNames();
            return std::find(popups.begin(), popups.end(), "RatePopUp") != popups.end();
        };
        for (int result = 1; result <= c.expected; ++result) {
            scenes.OpenScene(Scenes::ResultUI);
            for (int f = 0; f < 84; ++f) fresh.Step();  // 1.4 s: not yet
            EXPECT_FALSE(popupOpen()) << "configured " << c.configured << ", result " << result;
            for (int f = 0; f < 12; ++f) fresh.Step();
            EXPECT_EQ(popupOpen(), result == c.expected) << "configured " << c.configured << ", result " << result;
            scenes.OpenScene(Scenes::SongList);
            fresh.Step();
        }
        EXPECT_TRUE(scenes.isShow);
        Engine::StoredSettings reread(fresh.DataFolder());
        EXPECT_EQ(reread.GetInt(Kesto::Orvane::SceneManager::RATING_SHOWN_SETTING), 1);
    }
}

TEST_F(RatingCounter, NeverAgainOnceShownAlsoAfterARestart) {
    const std::filesystem::path folder = world.DataFolder() / "install";
    std::filesystem::create_directories(folder);
    for (int start = 0; start < 2; ++start) {
        Engine::WorldOptions options;
        options.dataFolder = folder;
        Engine::World game(options);
        auto& package =
            game.PersistentRoot().AddChild("ScreenManager").AddComponent<Kesto::Orvane::OrvaneSceneManager>();
        package.popupFadeSeconds = 0.0f;
        Kesto::Orvane::RegisterFlowScenes(game);
        for (const char* name : {"SplashScreen", "ResultUI", "SongList"})
            game.RegisterScene(name, [](Engine::Node& root) { root.AddComponent<FlowTest::PlainScene>(); });
        auto& scenes = Kesto::Orvane::SceneManager::Instance();
        scenes.Initialize();
        EXPECT_EQ(scenes.isShow, start == 1);
        int prompts = 0;
        auto token = package.sceneActivated.Subscribe([&](const std::string& n) { prompts += n == "RatePopUp"; });
        for (int result = 0; result < 14; ++result) {
            scenes.OpenScene(Scenes::ResultUI);
            for (int f = 0; f < 96; ++f) game.Step();
            scenes.OpenScene(Scenes::SongList);
            game.Step();
        }
        EXPECT_EQ(prompts, start == 0 ? 1 : 0) << "start " << start;
    }
}

TEST_F(Navigation, FirstSceneOfThePackageOpensTheSplashScreen) {
    EXPECT_EQ(Nav().CurrentScene, Scenes::SplashScreen);
    EXPECT_EQ(Package().CurrentScreen(), "SplashScreen");
}

}  // namespace
