// The settings screen, the language chooser, the unlocked-songs popup and the welcome panel drawn by
// the desktop renderer (SDL's offscreen driver, software) and read back. ORVANE_MENU_FRAMES=<folder>
// also writes each frame as a PNG.

#include <gtest/gtest.h>

#include "tests/menus/menus_drawn.h"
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
#include "menus/language_chooser.h"
#include "menus/menu_scenes.h"
#include "menus/settings_scene_controller.h"
#include "menus/settings_platform.h"
#include "menus/settings_scenes.h"
#include "menus/unlocked_songs_popup.h"
#include "menus/unlocked_songs_scenes.h"
#include "menus/welcome_panel.h"
#include "menus/welcome_panel_scenes.h"
#include "platform/sdl/sdl_platform.h"
#include "services/adverts_panel_style.h"
#include "services/analytics_helper.h"
#include "ui/label.h"
#include "ui/localization.h"
#include "ui/scroll_view.h"

namespace {

using Engine::Color;
using Kesto::Orvane::Scenes;
namespace Style = Kesto::Utils::PanelStyle;

bool Near(Color got, Color want, float tolerance = 0.08f) {
    return std::fabs(got.r - want.r) <= tolerance && std::fabs(got.g - want.g) <= tolerance &&
           std::fabs(got.b - want.b) <= tolerance;
}

class SettingsRender : public Testing::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        if (HasFatalFailure()) return;
        MenusTest::LoadPackagedTexts();
        auto store = std::make_shared<Kesto::Orvane::StoreDataModel>();
        const char* names[] = {"Moonlight Waltz", "Spring Rondo", "Little Fugue"};
        for (int i = 0; i < 3; ++i) {
            auto song = std::make_shared<Kesto::Orvane::SongDataModel>();
            song->ID = i + 1;
            song->storeID = "s" + std::to_string(i);
            song->name = names[i];
            song->author = "Orvane Ensemble";
            song->type = static_cast<Kesto::Orvane::SongItemType>(i);
            store->listAllSongs.push_back(song);
        }
        MenusTest::StartPlayerData(store);
        MenusTest::OpenMenus(*world, [](Engine::World& w) {
            Kesto::Orvane::RegisterUnlockedSongsScenes(w);
            Kesto::Orvane::RegisterWelcomePanelScene(w);
        });
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) world->Step();
    }

    Sdl::Image Frame(const char* name) { return Testing::CaptureFrame(*platform, *world, name, "ORVANE_MENU_FRAMES"); }
    static Color At(const Sdl::Image& image, float x, float y) { return Testing::AtReference(image, x, y); }
};

TEST_F(SettingsRender, SettingsScreenWithTheSoundSwitchOnAndTheSettingsTabMarked) {
    Kesto::Orvane::SceneManager::Instance().OpenScene(Scenes::SettingUI);
    Steps(40);
    const Sdl::Image frame = Frame("settings");
    EXPECT_TRUE(Near(At(frame, 845, 1838), Style::PINK)) << "settings tab marker";
    EXPECT_TRUE(Near(At(frame, 540 + 330 - 70, 420), Style::PINK)) << "sound switch on";
    EXPECT_TRUE(Near(At(frame, 540 + 420, 420 + 118), Color::Rgba8(58, 26, 108))) << "language row";
    // Without a social link its row is left out and the rows below it move up one.
    EXPECT_TRUE(Near(At(frame, 540 + 330 - 70, 420 + 118 * 7), Style::MUTED)) << "high contrast off";
    EXPECT_TRUE(Near(At(frame, 540 + 405 + 30, 420 + 118 * 9), Style::PINK)) << "larger text step";
}

TEST_F(SettingsRender, LanguageChooserMarksTheLanguageInForce) {
    Ui::Localization::Instance().SetLanguage("English");
    Kesto::Orvane::SceneManager::Instance().OpenScene(Scenes::SettingUI);
    Steps(40);
    Kesto::Orvane::SceneManager::Instance().OpenPopup(Scenes::ChooseLanguagePopUp);
    Steps(20);
    const Sdl::Image frame = Frame("language");
    // English is the first row (left column): its marker is pink, French's (right column) is not.
    EXPECT_TRUE(Near(At(frame, 540 - 225 + 170, 960 - 450 + 75), Style::PINK)) << "English marked";
    EXPECT_FALSE(Near(At(frame, 540 + 225 + 170, 960 - 450 + 75), Style::PINK)) << "French unmarked";
}

TEST_F(SettingsRender, UnlockedSongsPopupWithItsRows) {
    Kesto::Orvane::SceneManager::Instance().OpenScene(Scenes::HomeUI);
    Steps(30);
    Kesto::Orvane::SceneManager::Instance().OpenPopup(
        Scenes::SongUnlockedPopup, Ui::SceneData(Kesto::Orvane::GameManager::Instance().StoreData().listAllSongs));
    Steps(30);
    const Sdl::Image frame = Frame("unlocked_songs");
    // Rows start at the list's top; the first row's play chip sits at its right.
    const auto* popup =
        world->SceneRoot("SongUnlockedPopup")->GetComponentInChildren<Kesto::Orvane::UnlockSongPopupController>();
    ASSERT_NE(popup, nullptr);
    const int top = static_cast<int>(popup->songsView->WorldRect().y);
    EXPECT_TRUE(Near(At(frame, 540 + 330 - 45, top + 75 + 22), Style::PINK)) << "first row's play chip";
    EXPECT_TRUE(Near(At(frame, 540 + 250 - 52, top + 150 + 75 - 36), Style::PINK)) << "second row's Hot banner";
}

TEST_F(SettingsRender, WelcomePanelAtTheEndOfItsIntro) {
    Kesto::Orvane::SceneManager::Instance().OpenScene(Scenes::WelcomPanel);
    Steps(3);
    // Twelve seconds of intro in fewer frames.
    world->GetTime().SetTimeScale(8.0f);
    Steps(90);
    world->GetTime().SetTimeScale(1.0f);
    Steps(30);
    const Sdl::Image frame = Frame("welcome");
    EXPECT_TRUE(Near(At(frame, 540, 1060 + 330), Style::PINK)) << "play button";
    EXPECT_TRUE(Near(At(frame, 540 - 150, 1060 - 70), Style::CARD_EDGE)) << "disc";
}

// The desktop clipboard as the app registers it.
struct DesktopClipboard final : Kesto::Orvane::IClipboard {
    bool SetText(const std::string& text) override { return Sdl::Platform::SetClipboardText(text); }
};

TEST_F(SettingsRender, ShareOnTheDesktopPutsTheTextOnTheSystemClipboard) {
    DesktopClipboard clipboard;
    world->Services().Register<Kesto::Orvane::IClipboard>(&clipboard);
    Kesto::Orvane::SceneManager::Instance().OpenScene(Scenes::SettingUI);
    Steps(40);
    Kesto::Orvane::SettingSceneController* screen =
        world->SceneRoot("SettingUI")->GetComponentInChildren<Kesto::Orvane::SettingSceneController>();
    ASSERT_NE(screen, nullptr);
    Sdl::Platform::SetClipboardText("before");
    screen->ShareGame();
    EXPECT_EQ(Sdl::Platform::ClipboardText(), Kesto::Orvane::SettingSceneController::ShareText());
    EXPECT_NE(Sdl::Platform::ClipboardText(), "before");
    EXPECT_EQ(screen->shareNotice->GetComponentInChildren<Ui::Label>()->Text(), "Copied to the clipboard");
    Frame("share");
    world->Services().Unregister<Kesto::Orvane::IClipboard>(&clipboard);
}

}  // namespace
