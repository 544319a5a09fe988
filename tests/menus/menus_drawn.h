#pragma once
// The menus as the game opens them, for checks that draw them: the packaged texts, the player's data and
// the scene navigation set up as at start-up, over a catalogue the check makes.

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "data/game_config_model.h"
#include "data/game_manager.h"
#include "data/high_score_manager.h"
#include "data/message_bus.h"
#include "data/profile_helper.h"
#include "data/store_data_model.h"
#include "engine/files.h"
#include "engine/world.h"
#include "flow/flow_scenes.h"
#include "flow/orvane_scene_manager.h"
#include "flow/scene_manager.h"
#include "menus/menu_scenes.h"
#include "menus/settings_scenes.h"
#include "services/analytics_helper.h"
#include "ui/localization.h"

namespace MenusTest {

// The packaged localisation table from the source folder; false when it cannot be read.
inline bool LoadPackagedTexts() {
    const char* source = std::getenv("ORVANE_SOURCE_DIR");
    if (!source) return false;
    const auto table = Engine::Files::Read(std::filesystem::path(source) / "assets" / "Localization.csv");
    if (!table) return false;
    Ui::Localization::Instance().LoadCsv(*table);
    return true;
}

// The event bus, the default configuration, a new player with no results, and `store` as the catalogue.
inline void StartPlayerData(std::shared_ptr<Kesto::Orvane::StoreDataModel> store) {
    Kesto::Utils::MessageBus::Instance().Initialize();
    auto& game = Kesto::Orvane::GameManager::Instance();
    game.configs = std::make_shared<Kesto::Orvane::GameConfigModel>();
    Kesto::Orvane::ProfileHelper::Instance().InitializeUserData();
    Kesto::Orvane::HighScoreManager::Instance().Initialize();
    game.storeData = std::move(store);
}

// Scene navigation with the flow, menu and settings scenes (and whatever `registerMore` adds), the menu
// loaded and three frames run.
inline void OpenMenus(Engine::World& world, const std::function<void(Engine::World&)>& registerMore = {}) {
    world.PersistentRoot()
        .AddChild("ScreenManager")
        .AddComponent<Kesto::Orvane::OrvaneSceneManager>()
        .popupFadeSeconds = 0.0f;
    Kesto::Utils::AnalyticsHelper::Instance().SetBackend(nullptr);
    Kesto::Orvane::RegisterFlowScenes(world);
    Kesto::Orvane::RegisterMenuScenes(world);
    Kesto::Orvane::RegisterSettingsScenes(world);
    if (registerMore) registerMore(world);
    world.RegisterScene("SplashScreen", [](Engine::Node&) {});
    Kesto::Orvane::SceneManager::Instance().Initialize();
    world.Step();
    Kesto::Orvane::SceneManager::Instance().LoadMenu();
    for (int i = 0; i < 3; ++i) world.Step();
}

}  // namespace MenusTest
