#pragma once
// A running game for the settings screens: the event bus, configuration defaults, a loaded profile, the
// game's navigation with the menu loaded, the localisation table of the game, a switchable network, and
// capturing clipboard, link opener, audio sink and analytics. Taps go through the real input path.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_manager.h"
#include "audio/capturing_audio_plugin.h"
#include "data/game_config_model.h"
#include "data/game_manager.h"
#include "data/high_score_manager.h"
#include "data/message_bus.h"
#include "data/profile_helper.h"
#include "engine/input.h"
#include "engine/web.h"
#include "engine/world.h"
#include "flow/flow_scenes.h"
#include "flow/link_opener.h"
#include "flow/main_screen_controller.h"
#include "flow/orvane_scene_manager.h"
#include "flow/scene_manager.h"
#include "menus/menu_scenes.h"
#include "menus/settings_platform.h"
#include "services/analytics_helper.h"
#include "ui/localization.h"
#include "ui/screen_manager.h"
#include "ui/ui_input.h"
#include "tests/support/widget_tap.h"
#include "ui/widget.h"

namespace SettingsTest {

class StandIn final : public Kesto::Orvane::MainScreenController {};

struct Network final : Engine::IReachability {
    bool online = true;
    bool IsReachable() override { return online; }
};

struct Clipboard final : Kesto::Orvane::IClipboard {
    std::vector<std::string> copied;
    bool SetText(const std::string& text) override {
        copied.push_back(text);
        return true;
    }
};

struct Links final : Kesto::Orvane::ILinkOpener {
    std::vector<std::string> opened;
    bool Open(const std::string& url) override {
        opened.push_back(url);
        return true;
    }
};

struct Reports final : Kesto::Utils::IAnalyticsBackend {
    explicit Reports(std::vector<std::string>& out) : items(out) {}
    void SendEvent(std::string_view name, const Engine::Json::Value& parameters) override {
        if (name == "Click" && parameters.contains("item")) items.push_back(parameters["item"].get<std::string>());
    }
    void Flush() override {}
    std::vector<std::string>& items;
};

inline std::string ReadSourceFile(const std::string& relative) {
    const char* root = std::getenv("ORVANE_SOURCE_DIR");
    std::ifstream in(std::string(root ? root : ".") + "/" + relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class GameWorld : public ::testing::Test {
protected:
    static Engine::WorldOptions Options(Network& network) {
        Engine::WorldOptions options;
        options.reachability = &network;
        return options;
    }

    // `registerScenes` adds the scenes under test; stand-ins fill in the other screens.
    template <typename Register>
    explicit GameWorld(Register registerScenes) {
        plugin.loaded = true;
        world.Services().Register<Kesto::Utils::IAudioPlugin>(&plugin);
        world.Services().Register<Kesto::Orvane::IClipboard>(&clipboard);
        world.Services().Register<Kesto::Orvane::ILinkOpener>(&links);
        Kesto::Utils::MessageBus::Instance().Initialize();
        Kesto::Orvane::GameManager::Instance().configs = std::make_shared<Kesto::Orvane::GameConfigModel>();
        Kesto::Orvane::ProfileHelper::Instance().InitializeUserData();
        Kesto::Orvane::HighScoreManager::Instance().Initialize();
        Kesto::Utils::AnalyticsHelper::Instance().SetBackend(std::make_unique<Reports>(reports));
        Ui::Localization::Instance().LoadCsv(ReadSourceFile("assets/Localization.csv"));
        Ui::Localization::Instance().SetLanguage("English");
        auto& package =
            world.PersistentRoot().AddChild("ScreenManager").AddComponent<Kesto::Orvane::OrvaneSceneManager>();
        package.popupFadeSeconds = 0.0f;
        Kesto::Orvane::RegisterFlowScenes(world);
        Kesto::Orvane::RegisterMenuScenes(world);
        registerScenes(world);
        for (const char* name : {"SplashScreen", "WelcomPanel", "MainGame", "ResultUI", "LivesPopup", "HomeUI",
                                 "SongList", "SettingUI", "AchievementListUI", "PrivacyPopUp", "RatePopUp"}) {
            if (!world.HasScene(name))
                world.RegisterScene(name, [](Engine::Node& root) { root.AddComponent<StandIn>(); });
        }
        Ui::UiInput::Instance();
        Kesto::Orvane::SceneManager::Instance().Initialize();
        StepFrames(1);
        Nav().LoadMenu();
        StepFrames(2);
    }
    ~GameWorld() override {
        world.Services().Unregister<Kesto::Orvane::ILinkOpener>(&links);
        world.Services().Unregister<Kesto::Orvane::IClipboard>(&clipboard);
        world.Services().Unregister<Kesto::Utils::IAudioPlugin>(&plugin);
    }

    void StepFrames(int frames = 1) {
        for (int i = 0; i < frames; ++i) world.Step();
    }
    void StepSeconds(double seconds) { StepFrames(static_cast<int>(seconds * 60.0 + 0.5)); }

    Kesto::Orvane::SceneManager& Nav() { return Kesto::Orvane::SceneManager::Instance(); }

    template <typename T>
    T* Find(const char* scene) {
        Engine::Node* root = world.SceneRoot(scene);
        return root ? root->GetComponentInChildren<T>() : nullptr;
    }

    // A finger down and up on the widget's centre, one frame each.
    void Tap(const Ui::Widget& widget) { Testing::TapWidget(world, widget); }

    Network network;
    Engine::World world{Options(network)};
    Kesto::Utils::CapturingAudioPlugin plugin;
    Clipboard clipboard;
    Links links;
    std::vector<std::string> reports;
};

}  // namespace SettingsTest
