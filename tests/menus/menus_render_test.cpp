// The menus drawn by the desktop renderer (SDL's offscreen driver, software) and read back: the top
// and bottom bars over the screens, the marked tab, rows with their buttons. ORVANE_MENU_FRAMES=<folder>
// also writes each frame as a PNG.

#include <gtest/gtest.h>

#include "tests/support/render_frame.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "data/game_config_model.h"
#include "data/game_manager.h"
#include "data/high_score_manager.h"
#include "data/message_bus.h"
#include "data/profile_helper.h"
#include "engine/files.h"
#include "engine/world.h"
#include "flow/flow_scenes.h"
#include "flow/orvane_scene_manager.h"
#include "flow/scene_manager.h"
#include "menus/main_menu_controller.h"
#include "menus/menu_scenes.h"
#include "platform/sdl/sdl_platform.h"
#include "services/adverts_panel_style.h"
#include "services/analytics_helper.h"
#include "ui/localization.h"

namespace {

using Engine::Color;
using Kesto::Orvane::Scenes;
namespace Style = Kesto::Utils::PanelStyle;

bool Near(Color got, Color want, float tolerance = 0.08f) {
    return std::fabs(got.r - want.r) <= tolerance && std::fabs(got.g - want.g) <= tolerance &&
           std::fabs(got.b - want.b) <= tolerance;
}

class MenusRender : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        platform = Testing::MakeOffscreenPlatform(error);
        ASSERT_NE(platform, nullptr) << error;
        world = Testing::MakeDrawingWorld(*platform);
        const char* source = std::getenv("ORVANE_SOURCE_DIR");
        if (source) {
            if (const auto table = Engine::Files::Read(std::filesystem::path(source) / "assets" / "Localization.csv"))
                Ui::Localization::Instance().LoadCsv(*table);
        }
        Kesto::Utils::MessageBus::Instance().Initialize();
        auto& game = Kesto::Orvane::GameManager::Instance();
        game.configs = std::make_shared<Kesto::Orvane::GameConfigModel>();
        Kesto::Orvane::ProfileHelper::Instance().InitializeUserData();
        Kesto::Orvane::HighScoreManager::Instance().Initialize();
        auto store = std::make_shared<Kesto::Orvane::StoreDataModel>();
        // Three Hot and two New songs for the home screen, six more for the Songs tab.
        const char* names[] = {"Moonlight Waltz", "Spring Rondo",   "Little Fugue", "Evening Bells",
                               "Harbour Lights",  "Paper Lanterns", "Winter Étude", "Copper Sky",
                               "River Song",      "Autumn Canon",   "Night Train"};
        for (int i = 0; i < 11; ++i) {
            auto song = std::make_shared<Kesto::Orvane::SongDataModel>();
            song->storeID = "s" + std::to_string(i);
            song->name = names[i];
            song->author = "Orvane Ensemble";
            song->starsToUnlock = i < 3 || i == 5 ? 0 : 6 * i;
            song->pricePrimary = 20 + 10 * i;
            song->type = i < 3 ? Kesto::Orvane::SongItemType::Hot
                               : (i < 5 ? Kesto::Orvane::SongItemType::New : Kesto::Orvane::SongItemType::Normal);
            store->listAllSongs.push_back(song);
            if (i < 3) store->listHotSongs.push_back(song);
            else if (i < 5) store->listNewSongs.push_back(song);
        }
        game.storeData = store;
        world->PersistentRoot().AddChild("ScreenManager").AddComponent<Kesto::Orvane::OrvaneSceneManager>().popupFadeSeconds = 0.0f;
        Kesto::Utils::AnalyticsHelper::Instance().SetBackend(nullptr);
        Kesto::Orvane::RegisterFlowScenes(*world);
        Kesto::Orvane::RegisterMenuScenes(*world);
        world->RegisterScene("SplashScreen", [](Engine::Node&) {});
        Kesto::Orvane::SceneManager::Instance().Initialize();
        world->Step();
        Kesto::Orvane::SceneManager::Instance().LoadMenu();
        Steps(3);
    }
    void TearDown() override {
        world.reset();
        platform.reset();
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) world->Step();
    }

    Sdl::Image Frame(const char* name) { return Testing::CaptureFrame(*platform, *world, name, "ORVANE_MENU_FRAMES"); }
    static Color At(const Sdl::Image& image, float x, float y) { return Testing::AtReference(image, x, y); }

    std::unique_ptr<Sdl::Platform> platform;
    std::unique_ptr<Engine::World> world;
};

TEST_F(MenusRender, HomeScreenUnderTheBarsWithTheHomeTabMarked) {
    Kesto::Orvane::SceneManager::Instance().OpenScene(Scenes::HomeUI);
    Steps(40);
    const Sdl::Image frame = Frame("home");
    EXPECT_TRUE(Near(At(frame, 35, 1838), Style::PINK)) << "home tab marker";
    EXPECT_FALSE(Near(At(frame, 305, 1838), Style::PINK)) << "songs tab unmarked";
    EXPECT_TRUE(Near(At(frame, 540 + 380, 516 + 45 + 100), Style::PINK)) << "first row's play button";
}

TEST_F(MenusRender, SongListWithLockedRowsAndTheSongsTabMarked) {
    Kesto::Orvane::SceneManager::Instance().OpenScene(Scenes::SongList);
    Steps(40);
    const Sdl::Image frame = Frame("song_list");
    EXPECT_TRUE(Near(At(frame, 305, 1838), Style::PINK)) << "songs tab marker";
    EXPECT_TRUE(Near(At(frame, 100, 236), Style::PINK)) << "Songs tab chosen";
    EXPECT_TRUE(Near(At(frame, 980, 236), Style::MUTED)) << "Favourites tab not chosen";
    // The Songs tab lists the songs that are neither Hot nor New: the fourth (s8, 48 stars needed) is
    // locked, so its try button shows where play would be.
    EXPECT_TRUE(Near(At(frame, 540 + 300 + 120 + 52, 392 + 700 + 28), Style::MUTED)) << "try button of a locked row";
}

TEST_F(MenusRender, NoNetworkNoticeOverTheScreen) {
    Kesto::Orvane::SceneManager::Instance().OpenScene(Scenes::HomeUI);
    Steps(40);
    Kesto::Orvane::MainMenuController::Instance()->ShowPanelErrorNet();
    const Sdl::Image frame = Frame("no_network");
    EXPECT_TRUE(Near(At(frame, 300, 1600), Style::CARD_EDGE)) << "notice card";
}

} // namespace
