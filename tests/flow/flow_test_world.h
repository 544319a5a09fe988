#pragma once
// A world with the game's scene manager, the flow popups, stand-in screens that record their hooks,
// an analytics back end that keeps what it is sent, and taps delivered through the real input path.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/message_bus.h"
#include "engine/input.h"
#include "engine/world.h"
#include "flow/flow_scenes.h"
#include "flow/main_screen_controller.h"
#include "flow/orvane_scene_manager.h"
#include "flow/scene_manager.h"
#include "services/analytics_helper.h"
#include "tests/support/world_fixture.h"
#include "tests/support/widget_tap.h"
#include "ui/ui_input.h"
#include "ui/widget.h"

namespace FlowTest {

class KeptEvents final : public Kesto::Utils::IAnalyticsBackend {
public:
    explicit KeptEvents(std::vector<std::string>& out) : scenes(out) {}
    void SendEvent(std::string_view name, const Engine::Json::Value& parameters) override {
        if (name == "Open Scene") scenes.push_back(parameters.value("Scene name", std::string()));
    }
    void Flush() override {}

private:
    std::vector<std::string>& scenes;
};

// A screen of the game's main row.
class MainScreen final : public Kesto::Orvane::MainScreenController {};

// Any other screen or popup.
class PlainScene final : public Ui::SceneController {};

class FlowWorld : public Testing::WorldFixture {
protected:
    FlowWorld() {
        auto& package =
            world.PersistentRoot().AddChild("ScreenManager").AddComponent<Kesto::Orvane::OrvaneSceneManager>();
        package.popupFadeSeconds = 0.0f;
        Kesto::Orvane::RegisterFlowScenes(world);
        for (const char* name : {"HomeUI", "SongList", "SettingUI", "AchievementListUI"})
            world.RegisterScene(name, [](Engine::Node& root) { root.AddComponent<MainScreen>(); });
        for (const char* name : {"SplashScreen", "WelcomPanel", "MainGame", "ResultUI", "MainMenu", "LivesPopup"})
            world.RegisterScene(name, [](Engine::Node& root) { root.AddComponent<PlainScene>(); });
        Kesto::Utils::AnalyticsHelper::Instance().SetBackend(std::make_unique<KeptEvents>(openedScenes));
        Kesto::Utils::MessageBus::Instance().Initialize();
        Ui::UiInput::Instance();
        Kesto::Orvane::SceneManager::Instance().Initialize();
        StepFrames(1);
        openedScenes.clear();
    }

    Kesto::Orvane::SceneManager& Nav() { return Kesto::Orvane::SceneManager::Instance(); }
    Ui::ScreenManager& Package() { return Ui::ScreenManager::Instance(); }

    // Steps whole frames until `seconds` of game time have passed.
    void StepSeconds(double seconds) { StepFrames(static_cast<int>(seconds * 60.0 + 0.5)); }

    // A finger down and up on the widget's centre, one frame each.
    void Tap(const Ui::Widget& widget) { Testing::TapWidget(world, widget); }

    template <typename T>
    T* ControllerIn(const char* scene) {
        Engine::Node* root = world.SceneRoot(scene);
        return root ? root->GetComponentInChildren<T>() : nullptr;
    }

    std::vector<std::string> openedScenes;
};

}  // namespace FlowTest
