#pragma once
// A running game for the menus: event bus, configuration defaults, a loaded profile, the game's scene
// navigation with the menus' scenes (the menu loaded) and stand-ins for the other screens, and taps through the real
// input path.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "data/game_config_model.h"
#include "data/game_manager.h"
#include "data/high_score_manager.h"
#include "data/message_bus.h"
#include "data/profile_helper.h"
#include "engine/input.h"
#include "engine/world.h"
#include "flow/flow_scenes.h"
#include "flow/main_screen_controller.h"
#include "flow/orvane_scene_manager.h"
#include "flow/scene_manager.h"
#include "menus/main_menu_controller.h"
#include "menus/menu_scenes.h"
#include "tests/support/world_fixture.h"
#include "tests/support/widget_tap.h"
#include "ui/ui_input.h"
#include "ui/widget.h"

namespace MenusTest {

class StandIn final : public Kesto::Orvane::MainScreenController {};

class MenuWorld : public Testing::WorldFixture {
protected:
    static constexpr std::int64_t NOW = 1772524800;

    MenuWorld() {
        world.OwnFakeClock()->SetUnixSeconds(NOW);
        Kesto::Utils::MessageBus::Instance().Initialize();
        Kesto::Orvane::GameManager::Instance().configs = std::make_shared<Kesto::Orvane::GameConfigModel>();
        Kesto::Orvane::ProfileHelper::Instance().InitializeUserData();
        Kesto::Orvane::HighScoreManager::Instance().Initialize();
        auto& package =
            world.PersistentRoot().AddChild("ScreenManager").AddComponent<Kesto::Orvane::OrvaneSceneManager>();
        package.popupFadeSeconds = 0.0f;
        Kesto::Orvane::RegisterFlowScenes(world);
        Kesto::Orvane::RegisterMenuScenes(world);
        for (const char* name : {"SplashScreen", "WelcomPanel", "MainGame", "ResultUI", "LivesPopup", "HomeUI",
                                 "SongList", "SettingUI", "AchievementListUI"}) {
            if (!world.HasScene(name))
                world.RegisterScene(name, [](Engine::Node& root) { root.AddComponent<StandIn>(); });
        }
        Ui::UiInput::Instance();
        Kesto::Orvane::SceneManager::Instance().Initialize();
        StepFrames(1);
        Nav().LoadMenu();
        StepFrames(2);
    }

    Kesto::Orvane::SceneManager& Nav() { return Kesto::Orvane::SceneManager::Instance(); }
    Ui::ScreenManager& Package() { return Ui::ScreenManager::Instance(); }
    Kesto::Orvane::ProfileHelper& Profile() { return Kesto::Orvane::ProfileHelper::Instance(); }
    Kesto::Orvane::MainMenuController& Menu() {
        Kesto::Orvane::MainMenuController* menu = Kesto::Orvane::MainMenuController::Instance();
        EXPECT_NE(menu, nullptr);
        return *menu;
    }

    void StepSeconds(double seconds) { StepFrames(static_cast<int>(seconds * 60.0 + 0.5)); }

    // Opens `scene` and lets its opening (and the play scene's delay) finish.
    void Open(Kesto::Orvane::Scenes scene) {
        Nav().OpenScene(scene);
        StepSeconds(0.5);
    }

    // A finger down and up on the widget's centre, one frame each.
    void Tap(const Ui::Widget& widget) { Testing::TapWidget(world, widget); }
};

}  // namespace MenusTest
