// The scene-manager package: screens with opening data and history, the popup stack with its shield,
// back-key routing to the topmost controller, the menu scene, the loading overlay and the
// scene-activated notification.

#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "engine/log.h"
#include "tests/ui/ui_test_world.h"
#include "ui/button.h"
#include "ui/screen_manager.h"

namespace {

using Events = std::vector<std::string>;

class Recorder : public Ui::SceneController {
public:
    Recorder(Events& log, std::string tag) : events(log), name(std::move(tag)) {}
    void OnShown() override { events.push_back(name + ":shown"); }
    void OnSet(const Ui::SceneData& data) override {
        const auto* text = std::any_cast<std::string>(&data);
        events.push_back(name + ":set:" + (text ? *text : std::string("none")));
    }
    void OnHidden() override { events.push_back(name + ":hidden"); }
    void OnKeyBack() override {
        events.push_back(name + ":back");
        SceneController::OnKeyBack();
    }

private:
    Events& events;
    std::string name;
};

class ScreenManagerTest : public UiTest::UiWorld {
protected:
    ScreenManagerTest() {
        for (const char* scene : {"Home", "SongList", "SettingUI", "MainMenu", "LivesPopup", "RatePopUp"})
            world.RegisterScene(scene, [this, scene](Engine::Node& root) {
                root.AddChild("Controller").AddComponent<Recorder>(events, scene);
                if (std::string(scene) == "Home") {  // a button in the middle of the home screen
                    Engine::Node& b = root.AddChild("Play");
                    b.transform.position = {540, 960};
                    auto& button = b.AddComponent<Ui::Button>();
                    button.size = {300, 150};
                    button.pressScale = 1.0f;
                    playSubscription = button.onClick.Subscribe([this] { ++plays; });
                }
            });
        world.RegisterScene("Bare", [](Engine::Node& root) { root.AddChild("Nothing"); });
    }

    // Made on first use, so the first-scene test can install its own manager.
    Ui::ScreenManager& Manager() {
        auto& manager = Ui::ScreenManager::Instance();
        if (!activatedSubscription.IsActive()) {
            manager.popupFadeSeconds = 0.0f;
            activatedSubscription =
                manager.sceneActivated.Subscribe([this](const std::string& n) { activated.push_back(n); });
        }
        return manager;
    }
    void OpenHome() {
        Manager().ShowScreen("Home", std::string("first"));
        world.Step();
        events.clear();
        activated.clear();
    }
    Engine::Node* ShieldOf(const char* popup) {
        Engine::Node* root = world.SceneRoot(popup);
        return root ? root->Find("PopupShield") : nullptr;
    }

    Events events;
    Events activated;
    int plays = 0;
    Engine::Subscription activatedSubscription;
    Engine::Subscription playSubscription;
};

TEST_F(ScreenManagerTest, ScreenIsShownThenGivenItsDataAtTheEndOfTheFrame) {
    auto& manager = Manager();
    manager.ShowScreen("Home", std::string("first"));
    EXPECT_TRUE(events.empty());  // recorded, not applied yet
    EXPECT_EQ(manager.CurrentScreen(), "");
    world.Step();
    EXPECT_EQ(events, (Events{"Home:shown", "Home:set:first"}));
    EXPECT_EQ(manager.CurrentScreen(), "Home");
    EXPECT_EQ(activated, (Events{"Home"}));

    manager.ShowScreen("SongList");
    world.Step();
    EXPECT_EQ(events, (Events{"Home:shown", "Home:set:first", "Home:hidden", "SongList:shown", "SongList:set:none"}));
    EXPECT_FALSE(world.IsSceneLoaded("Home"));  // one screen loaded at a time
    EXPECT_TRUE(world.IsSceneLoaded("SongList"));
    EXPECT_EQ(manager.ScreenHistory(), (Events{"Home", "SongList"}));
}

TEST_F(ScreenManagerTest, HistoryGoesBackWithTheDataEachScreenWasOpenedWith) {
    auto& manager = Manager();
    OpenHome();
    manager.ShowScreen("SongList", std::string("songs"));
    manager.ShowScreen("SettingUI");
    world.Step();
    EXPECT_EQ(manager.ScreenHistory(), (Events{"Home", "SongList", "SettingUI"}));
    events.clear();

    manager.CloseTop();  // no popup: back to the previous screen, fresh, with its data
    world.Step();
    EXPECT_EQ(events, (Events{"SettingUI:hidden", "SongList:shown", "SongList:set:songs"}));
    EXPECT_EQ(manager.ScreenHistory(), (Events{"Home", "SongList"}));

    manager.ShowScreen("SettingUI");
    manager.ShowScreen("Home", std::string("again"));  // already in the history: back to it
    world.Step();
    EXPECT_EQ(manager.ScreenHistory(), (Events{"Home"}));
    EXPECT_EQ(manager.CurrentScreen(), "Home");
    EXPECT_EQ(events.back(), "Home:set:again");
    EXPECT_FALSE(world.IsSceneLoaded("SettingUI"));
    EXPECT_FALSE(world.IsSceneLoaded("SongList"));

    events.clear();
    manager.ShowScreen("Home");  // the screen shown: nothing happens
    manager.CloseTop();          // nothing before the first screen
    world.Step();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(manager.CurrentScreen(), "Home");
}

TEST_F(ScreenManagerTest, PopupsStackWithOneShieldAndTheBackKeyClosesTheTopmost) {
    auto& manager = Manager();
    OpenHome();
    manager.PushPopup("LivesPopup", std::string("lives"));
    manager.PushPopup("RatePopUp");
    world.Step();
    EXPECT_EQ(manager.PopupNames(), (Events{"LivesPopup", "RatePopUp"}));
    EXPECT_EQ(events, (Events{"LivesPopup:shown", "LivesPopup:set:lives", "RatePopUp:shown", "RatePopUp:set:none"}));
    EXPECT_EQ(activated, (Events{"LivesPopup", "RatePopUp"}));
    EXPECT_GT(world.SceneRoot("RatePopUp")->DrawOrder(), world.SceneRoot("LivesPopup")->DrawOrder());
    EXPECT_GT(world.SceneRoot("LivesPopup")->DrawOrder(), world.SceneRoot("Home")->DrawOrder());
    ASSERT_NE(ShieldOf("RatePopUp"), nullptr);
    EXPECT_TRUE(ShieldOf("RatePopUp")->IsActiveSelf());
    EXPECT_FALSE(ShieldOf("LivesPopup")->IsActiveSelf());  // only the topmost popup dims
    EXPECT_EQ(ShieldOf("RatePopUp")->GetComponent<Ui::Shield>()->color, (Engine::Color{0, 0, 0, 0.25f}));

    events.clear();
    activated.clear();
    Key(Engine::Key::Escape);
    EXPECT_EQ(events, (Events{"RatePopUp:back", "RatePopUp:hidden"}));
    EXPECT_FALSE(world.IsSceneLoaded("RatePopUp"));
    EXPECT_TRUE(ShieldOf("LivesPopup")->IsActiveSelf());
    EXPECT_EQ(activated, (Events{"LivesPopup"}));  // uncovered: announced again

    Key(Engine::Key::Back);
    EXPECT_EQ(manager.PopupNames(), Events{});
    EXPECT_EQ(activated, (Events{"LivesPopup", "Home"}));

    events.clear();
    Key(Engine::Key::Escape);  // no popup left: the screen gets it and stays
    EXPECT_EQ(events, (Events{"Home:back"}));
    EXPECT_EQ(manager.CurrentScreen(), "Home");
}

TEST_F(ScreenManagerTest, ShieldKeepsTouchesFromTheScreenBelow) {
    Manager();
    OpenHome();
    Tap({540, 960});
    EXPECT_EQ(plays, 1);
    Manager().PushPopup("LivesPopup");
    world.Step();
    Tap({540, 960});
    Tap({10, 10});
    EXPECT_EQ(plays, 1);
    Manager().CloseTop();
    world.Step();
    Tap({540, 960});
    EXPECT_EQ(plays, 2);
}

TEST_F(ScreenManagerTest, PopupFadesInAndOutAndTakesNoTouchWhileClosing) {
    auto& manager = Manager();
    manager.popupFadeSeconds = 0.1f;
    OpenHome();
    manager.PushPopup("LivesPopup");
    world.Step();
    Engine::Node* root = world.SceneRoot("LivesPopup");
    ASSERT_NE(root, nullptr);
    EXPECT_LT(root->alpha, 0.5f);
    Steps(8);
    EXPECT_EQ(root->alpha, 1.0f);

    manager.CloseTop();
    world.Step();
    EXPECT_EQ(manager.PopupNames(), Events{});
    world.Step();
    ASSERT_TRUE(world.IsSceneLoaded("LivesPopup"));  // still fading out
    EXPECT_LT(world.SceneRoot("LivesPopup")->alpha, 1.0f);
    EXPECT_EQ(Ui::UiInput::Instance().HitTest({540, 960}),
              world.SceneRoot("Home")->Find("Play")->GetComponent<Ui::Button>());
    Steps(7);
    EXPECT_FALSE(world.IsSceneLoaded("LivesPopup"));

    // Reopened while fading out: the old one goes and a fresh one opens.
    manager.PushPopup("LivesPopup");
    world.Step();
    manager.CloseTop();
    world.Step();
    manager.PushPopup("LivesPopup", std::string("again"));
    world.Step();
    EXPECT_EQ(manager.PopupNames(), (Events{"LivesPopup"}));
    EXPECT_EQ(events.back(), "LivesPopup:set:again");
}

TEST_F(ScreenManagerTest, ControllerClosesItselfOnlyWhenOnTop) {
    auto& manager = Manager();
    OpenHome();
    manager.PushPopup("LivesPopup");
    manager.PushPopup("RatePopUp");
    world.Step();
    world.SceneRoot("LivesPopup")->GetComponentInChildren<Ui::SceneController>()->Close();  // covered: ignored
    world.Step();
    EXPECT_EQ(manager.PopupNames(), (Events{"LivesPopup", "RatePopUp"}));
    world.SceneRoot("RatePopUp")->GetComponentInChildren<Ui::SceneController>()->Close();
    world.Step();
    EXPECT_EQ(manager.PopupNames(), (Events{"LivesPopup"}));
}

TEST_F(ScreenManagerTest, MenuStaysBetweenScreensAndPopupsAndGetsNoBackKey) {
    auto& manager = Manager();
    OpenHome();
    manager.LoadMenu("MainMenu");
    world.Step();
    EXPECT_TRUE(manager.IsMenuLoaded());
    EXPECT_EQ(events, (Events{"MainMenu:shown", "MainMenu:set:none"}));
    manager.ShowScreen("SongList");
    manager.PushPopup("LivesPopup");
    world.Step();
    EXPECT_TRUE(world.IsSceneLoaded("MainMenu"));
    const int menu = world.SceneRoot("MainMenu")->DrawOrder();
    EXPECT_GT(menu, world.SceneRoot("SongList")->DrawOrder());
    EXPECT_LT(menu, world.SceneRoot("LivesPopup")->DrawOrder());
    events.clear();
    Key(Engine::Key::Escape);
    Key(Engine::Key::Escape);
    EXPECT_EQ(events, (Events{"LivesPopup:back", "LivesPopup:hidden", "SongList:back"}));
}

TEST_F(ScreenManagerTest, LoadingOverlayWaitsItsDelayAndCountsItsShows) {
    auto& manager = Manager();
    OpenHome();
    manager.ShowLoading(0.6f, 0.5f);
    Steps(28);
    EXPECT_FALSE(manager.IsLoadingVisible());
    Tap({540, 960});  // still playable during the delay
    EXPECT_EQ(plays, 1);
    Steps(2);
    EXPECT_TRUE(manager.IsLoadingVisible());
    EXPECT_EQ(activated, (Events{"Loading"}));
    world.Step();
    bool dimmed = false;
    for (const auto& c : world.GetDrawList().Commands())
        dimmed |= c.kind == Engine::DrawCommand::Kind::Geometry &&
                  world.GetDrawList().Vertices()[world.GetDrawList().Indices()[c.firstIndex]].color.a == 0.6f;
    EXPECT_TRUE(dimmed);
    Tap({540, 960});  // the overlay takes the touch
    EXPECT_EQ(plays, 1);

    manager.ShowLoading(0.6f, 0.5f);
    EXPECT_EQ(manager.LoadingShowCount(), 2);
    manager.HideLoading();
    world.Step();
    EXPECT_TRUE(manager.IsLoadingVisible());
    manager.HideLoading();
    world.Step();
    EXPECT_FALSE(manager.IsLoadingVisible());
    EXPECT_EQ(activated, (Events{"Loading", "Home"}));
    manager.HideLoading();  // nothing to hide
    EXPECT_EQ(manager.LoadingShowCount(), 0);
    Tap({540, 960});
    EXPECT_EQ(plays, 2);

    // Hidden before its delay ran out: never seen.
    manager.ShowLoading(0.6f, 0.5f);
    Steps(10);
    manager.HideLoading();
    Steps(40);
    EXPECT_FALSE(manager.IsLoadingVisible());
    EXPECT_EQ(activated, (Events{"Loading", "Home"}));
}

TEST_F(ScreenManagerTest, BadRequestsAreLoggedAndChangeNothing) {
    auto& manager = Manager();
    OpenHome();
    Engine::LogCapture log;
    manager.ShowScreen("Nowhere");
    manager.PushPopup("Nowhere");
    manager.PushPopup("LivesPopup");
    manager.PushPopup("LivesPopup");
    manager.PushPopup("Bare");
    world.Step();
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "Scene is not registered: Nowhere"));
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "Popup already open: LivesPopup"));
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "Scene has no controller: Bare"));
    EXPECT_EQ(manager.CurrentScreen(), "Home");
    EXPECT_EQ(manager.PopupNames(), (Events{"LivesPopup", "Bare"}));
    Key(Engine::Key::Escape);  // the top has no controller: the key goes nowhere, nothing breaks
    EXPECT_EQ(manager.PopupNames(), (Events{"LivesPopup", "Bare"}));
}

TEST_F(ScreenManagerTest, ScreensAskedForInOneFrameEndOnTheLast) {
    auto& manager = Manager();
    OpenHome();
    manager.ShowScreen("SongList");
    manager.ShowScreen("SettingUI", std::string("last"));
    world.Step();
    EXPECT_EQ(manager.CurrentScreen(), "SettingUI");
    EXPECT_FALSE(world.IsSceneLoaded("SongList"));  // built and dropped unseen
    EXPECT_FALSE(world.IsSceneLoaded("Home"));
    EXPECT_EQ(events, (Events{"Home:hidden", "SettingUI:shown", "SettingUI:set:last"}));

    manager.PushPopup("LivesPopup");
    manager.CloseTop();  // closed before it was ever shown
    world.Step();
    EXPECT_FALSE(world.IsSceneLoaded("LivesPopup"));
    EXPECT_EQ(manager.PopupNames(), Events{});
    EXPECT_EQ(events.back(), "SettingUI:set:last");
}

class OpensSplash : public Ui::ScreenManager {
protected:
    void OnFirstSceneLoaded() override { ShowScreen("Home", std::string("boot")); }
};

TEST_F(ScreenManagerTest, SubclassOpensTheFirstScreenWhenThePackageStarts) {
    auto& own = world.PersistentRoot().AddChild("ScenesManager").AddComponent<OpensSplash>();
    EXPECT_EQ(&Ui::ScreenManager::Instance(), &own);
    world.Step();
    EXPECT_EQ(events, (Events{"Home:shown", "Home:set:boot"}));
    EXPECT_EQ(own.CurrentScreen(), "Home");
}

}  // namespace
