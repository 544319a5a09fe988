// The menus drawn by the desktop renderer (SDL's offscreen driver, software) and read back: the top
// and bottom bars over the screens, the marked tab, rows with their buttons, and every screen's texts in
// a Latin, a right-to-left and a CJK language with a font that has all their letters (so no letter is
// drawn as a missing-glyph box). ORVANE_MENU_FRAMES=<folder> also writes each frame as a PNG.

#include <gtest/gtest.h>

#include <algorithm>

#include <SDL_ttf.h>

#include "tests/menus/menus_drawn.h"
#include "tests/support/render_frame.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/game_config_model.h"
#include "data/game_manager.h"
#include "data/high_score_manager.h"
#include "data/message_bus.h"
#include "data/profile_helper.h"
#include "engine/files.h"
#include "engine/resources.h"
#include "engine/world.h"
#include "flow/flow_scenes.h"
#include "flow/orvane_scene_manager.h"
#include "flow/scene_manager.h"
#include "menus/language_chooser.h"
#include "menus/main_menu_controller.h"
#include "menus/menu_scenes.h"
#include "menus/own_songs_view.h"
#include "menus/practice_chooser.h"
#include "menus/song_item_view.h"
#include "menus/song_list_scene_controller.h"
#include "song/save_binary_song_data_system.h"
#include "songimport/own_songs.h"
#include "menus/settings_scenes.h"
#include "platform/sdl/sdl_platform.h"
#include "services/adverts_panel_style.h"
#include "services/analytics_helper.h"
#include "ui/accessibility.h"
#include "ui/label.h"
#include "ui/localization.h"
#include "ui/screen_manager.h"

namespace {

using Engine::Color;
using Kesto::Orvane::Scenes;
namespace Style = Kesto::Utils::PanelStyle;
constexpr int ROW = static_cast<int>(Kesto::Orvane::SongItemView::ROW_HEIGHT);  // a song row, in pixels

bool Near(Color got, Color want, float tolerance = 0.08f) {
    return std::fabs(got.r - want.r) <= tolerance && std::fabs(got.g - want.g) <= tolerance &&
           std::fabs(got.b - want.b) <= tolerance;
}

class MenusRender : public Testing::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        if (HasFatalFailure()) return;
        MenusTest::LoadPackagedTexts();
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
            if (i < 3)
                store->listHotSongs.push_back(song);
            else if (i < 5)
                store->listNewSongs.push_back(song);
        }
        MenusTest::StartPlayerData(store);
        MenusTest::OpenMenus(*world);
    }
    void TearDown() override {
        for (auto& [font, face] : fonts) TTF_CloseFont(font);
        RenderTest::TearDown();
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) world->Step();
    }

    Sdl::Image Frame(const char* name) { return Testing::CaptureFrame(*platform, *world, name, "ORVANE_MENU_FRAMES"); }
    static Color At(const Sdl::Image& image, float x, float y) { return Testing::AtReference(image, x, y); }

    // The fonts the renderer may draw a text in for `language`: the language's packaged font, the
    // drawing world's default and the system's faces for other scripts.
    void OpenFontsFor(const std::string& language) {
        for (auto& [font, face] : fonts) TTF_CloseFont(font);
        fonts.clear();
        std::vector<std::pair<std::filesystem::path, int>> files;
        const std::string resource(Kesto::Orvane::GameManager::FontResourceFor(language));
        int face = language == "Japanese" ? 0 : language == "Korean" ? 1 : language == "Chinese" ? 2 : 0;
        if (const auto file = world->GetResources().FilePath(resource)) {
            if (file->extension() != ".ttc") face = 0;
            files.emplace_back(*file, face);
        }
        for (const char* name :
             {"NotoSans-Bold.ttf", "NotoSans-Regular.ttf", "NotoSansArabic-Regular.ttf", "NotoSansHebrew-Regular.ttf",
              "NotoSansThai-Regular.ttf", "NotoSansDevanagari-Regular.ttf"})
            files.emplace_back(Sdl::Graphics::FindSystemFont(name), 0);
        files.emplace_back(Sdl::Graphics::FindSystemFont("NotoSansCJK-Regular.ttc"), 2);
        for (const auto& [file, index] : files) {
            if (file.empty()) continue;
            if (TTF_Font* font = TTF_OpenFontIndex(file.string().c_str(), 32, index)) fonts.emplace_back(font, index);
        }
        ASSERT_FALSE(fonts.empty());
    }
    // True when one of the fonts has every letter of `text`.
    bool Drawable(std::string_view text) const {
        std::vector<char32_t> letters;
        for (std::size_t i = 0; i < text.size();) {
            const auto c = static_cast<unsigned char>(text[i]);
            const int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            char32_t cp = length == 1 ? c : c & (0xFF >> (length + 1));
            for (int k = 1; k < length && i + k < text.size(); ++k)
                cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
            i += length;
            if (cp >= 0x20 && cp != 0x200D && cp != 0xFE0F) letters.push_back(cp);
        }
        for (const auto& [font, face] : fonts) {
            bool all = true;
            for (char32_t cp : letters) all = all && TTF_GlyphIsProvided32(font, static_cast<Uint32>(cp));
            if (all) return true;
        }
        return false;
    }
    // Every label shown under the scenes: a bound label shows its table's text, and every text has a
    // font with all its letters. Answers the number of texts checked.
    int CheckTexts(const std::vector<const char*>& scenes) {
        int checked = 0;
        std::vector<const Engine::Node*> stack;
        for (const char* scene : scenes) {
            const Engine::Node* root = world->SceneRoot(scene);
            EXPECT_NE(root, nullptr) << scene;
            if (root) stack.push_back(root);
        }
        while (!stack.empty()) {
            const Engine::Node* node = stack.back();
            stack.pop_back();
            if (!node->IsActiveInHierarchy()) continue;
            for (const auto& child : node->Children()) stack.push_back(child.get());
            const Ui::Label* label = node->GetComponent<Ui::Label>();
            if (!label) continue;
            if (!label->Key().empty()) {
                EXPECT_NE(label->Text(), label->Key()) << "no text for " << label->Key();
                EXPECT_FALSE(label->Text().empty()) << label->Key();
            }
            if (label->Text().empty()) continue;
            EXPECT_TRUE(Drawable(label->Text())) << "'" << label->Text() << "' under " << node->Name();
            ++checked;
        }
        return checked;
    }
    // Pixels of `frame` inside a reference-screen rectangle that are nearly white (drawn text).
    static int WhitePixels(const Sdl::Image& frame, float x, float y, float w, float h) {
        int count = 0;
        for (float py = y; py < y + h; py += 2.0f)
            for (float px = x; px < x + w; px += 2.0f) {
                const Color c = Testing::AtReference(frame, px, py);
                count += c.r > 0.9f && c.g > 0.9f && c.b > 0.9f;
            }
        return count;
    }

    std::vector<std::pair<TTF_Font*, int>> fonts;
};

TEST_F(MenusRender, HomeScreenUnderTheBarsWithTheHomeTabMarked) {
    Kesto::Orvane::SceneManager::Instance().OpenScene(Scenes::HomeUI);
    Steps(40);
    const Sdl::Image frame = Frame("home");
    EXPECT_TRUE(Near(At(frame, 35, 1838), Style::PINK)) << "home tab marker";
    EXPECT_FALSE(Near(At(frame, 305, 1838), Style::PINK)) << "songs tab unmarked";
    // Under the Hot header (90 high) at the top of the list (516), above the button's caption.
    EXPECT_TRUE(Near(At(frame, 540 + 380, 516 + 90 + ROW / 2 - 40), Style::PINK)) << "first row's play button";
}

TEST_F(MenusRender, SongListWithLockedRowsAndTheSongsTabMarked) {
    Kesto::Orvane::SceneManager::Instance().OpenScene(Scenes::SongList);
    Steps(40);
    const Sdl::Image frame = Frame("song_list");
    EXPECT_TRUE(Near(At(frame, 305, 1838), Style::PINK)) << "songs tab marker";
    EXPECT_TRUE(Near(At(frame, 100, 236), Style::PINK)) << "Songs tab chosen";
    EXPECT_TRUE(Near(At(frame, 980, 236), Style::MUTED)) << "Favourites tab not chosen";
    // The Songs tab lists the songs that are neither Hot nor New: the fourth (s8, 48 stars needed) is
    // locked, so its try button shows where play would be. The house adverts play offline and their
    // video is on its way before the consent decision: the button wears its own face, not the grey of
    // a button that cannot work.
    const Color tryFace = At(frame, 540 + 300 + 120 + 52, 392 + ROW * 7 / 2 + 28);
    EXPECT_TRUE(Near(tryFace, Style::MUTED)) << "try button of a locked row";
}

TEST_F(MenusRender, NoNetworkNoticeOverTheScreen) {
    Kesto::Orvane::SceneManager::Instance().OpenScene(Scenes::HomeUI);
    Steps(40);
    Kesto::Orvane::MainMenuController& menu = *Kesto::Orvane::MainMenuController::Instance();
    menu.ShowPanelErrorNet();
    const Sdl::Image frame = Frame("no_network");
    // Wherever it found room clear of the buttons: its card's left end, beside its text.
    const Engine::Vec2 at = menu.PanelErrorNet->transform.position;
    const Engine::Vec2 size = Kesto::Orvane::MainMenuController::NOTICE_SIZE;
    EXPECT_TRUE(Near(At(frame, at.x - size.x * 0.5f + 12.0f, at.y), Style::CARD_EDGE)) << "notice card";
}

TEST_F(MenusRender, EveryScreenDrawsItsTextsInALatinARightToLeftAndACjkLanguage) {
    Kesto::Orvane::SceneManager& navigation = Kesto::Orvane::SceneManager::Instance();
    for (const std::string language : {"English", "Arabic", "Japanese"}) {
        SCOPED_TRACE(language);
        Ui::Localization::Instance().SetLanguage(language);
        Kesto::Orvane::GameManager::Instance().SetupGameFont(language);
        OpenFontsFor(language);

        navigation.OpenScene(Scenes::HomeUI);
        Steps(40);
        Frame(("home_" + language).c_str());
        EXPECT_GT(CheckTexts({"HomeUI", "MainMenu"}), 15);

        navigation.OpenScene(Scenes::SongList);
        Steps(40);
        Frame(("song_list_" + language).c_str());
        EXPECT_GT(CheckTexts({"SongList", "MainMenu"}), 15);

        navigation.OpenScene(Scenes::SettingUI);
        Steps(40);
        const Sdl::Image settings = Frame(("settings_" + language).c_str());
        EXPECT_GT(CheckTexts({"SettingUI", "MainMenu"}), 15);
        EXPECT_GT(WhitePixels(settings, 240.0f, 210.0f, 600.0f, 100.0f), 100) << "the title is drawn";

        navigation.OpenPopup(Scenes::ChooseLanguagePopUp);
        Steps(20);
        Frame(("language_" + language).c_str());
        EXPECT_GE(CheckTexts({"ChooseLanguagePopUp"}), 14);
        navigation.CloseScene();
        Steps(20);
    }
}

TEST_F(MenusRender, MySongsTabAndThePracticeChooser) {
    Kesto::Orvane::SceneManager::Instance().OpenScene(Scenes::SongList);
    Steps(40);
    auto* screen = world->SceneRoot("SongList")->GetComponent<Kesto::Orvane::SongListSceneController>();
    ASSERT_NE(screen, nullptr);
    screen->OnClickOwnTab();
    Steps(5);
    const Sdl::Image own = Frame("my_songs");
    EXPECT_TRUE(Near(At(own, 740, 210), Style::PINK)) << "My songs tab chosen";
    EXPECT_TRUE(Near(At(own, 60, 210), Style::MUTED)) << "Songs tab not chosen";
    EXPECT_TRUE(Near(At(own, 100, 342), Style::PINK)) << "import button";
    EXPECT_TRUE(screen->ownTab->IsEmptyShown());

    Engine::Resources& resources = world->GetResources();
    const auto tiles = Kesto::Orvane::SaveBinarySongDataSystem::LoadTileDataFromResource(
        "twinkle", [&resources](const std::string& path) { return resources.LoadText(path); });
    ASSERT_TRUE(tiles);
    ASSERT_TRUE(Kesto::Orvane::OwnSongs::Instance().Add(*tiles, "Garden Tune", "Orvane Ensemble", "garden.mid"));
    Steps(3);
    const Sdl::Image listed = Frame("my_songs_listed");
    EXPECT_FALSE(screen->ownTab->IsEmptyShown());
    EXPECT_TRUE(Near(At(listed, 540 + 380 - 80, 464 + ROW / 2), Style::PINK)) << "the own song's play button";
    EXPECT_TRUE(Near(At(listed, 540 - 100 - 62, 464 + ROW / 2 + 84), Style::MUTED)) << "rename button";

    screen->OnClickSongTab();
    Steps(5);
    screen->practice->Open(Kesto::Orvane::GameManager::Instance().storeData->listAllSongs[5]);
    Steps(5);
    const Sdl::Image practice = Frame("practice");
    EXPECT_TRUE(Near(At(practice, 540 + 220, 960 + 220), Style::PINK)) << "start button";
    EXPECT_TRUE(Near(At(practice, 540 + 330 + 40, 960 + 60), Style::PINK)) << "speed rises: on";
}

}  // namespace

// The language chooser writes every name at one size: a long name ("Bahasa Indonesia") takes two lines
// rather than shrinking far below the others, in a Latin, a right-to-left and a CJK language, and a
// larger text size never draws a name smaller than at 100 %.
TEST_F(MenusRender, TheLanguageChooserWritesEveryNameAtOneSize) {
    Kesto::Orvane::SceneManager& navigation = Kesto::Orvane::SceneManager::Instance();
    for (const std::string language : {"English", "Arabic", "Japanese"}) {
        std::map<std::string, float> atHundred;
        for (const int percent : {100, 150}) {
            SCOPED_TRACE(language + " " + std::to_string(percent));
            Ui::Accessibility::SetTextScalePercent(percent);
            Ui::Localization::Instance().SetLanguage(language);
            Kesto::Orvane::GameManager::Instance().SetupGameFont(language);
            navigation.OpenPopup(Scenes::ChooseLanguagePopUp);
            Steps(20);
            Frame(("language_sizes_" + language + "_" + std::to_string(percent)).c_str());
            const auto* chooser = world->SceneRoot("ChooseLanguagePopUp")->GetComponent<ChooseLanguagePopUp>();
            ASSERT_NE(chooser, nullptr);
            std::vector<float> sizes;
            for (const ChooseLanguageItemView* item : chooser->listLanguage) {
                const float size = item->lbLanguage->ComputeLayout(world->Graphics()).fontSize;
                sizes.push_back(size);
                if (percent == 100)
                    atHundred[item->language] = size;
                else
                    EXPECT_GE(size, atHundred[item->language]) << item->language;
            }
            std::sort(sizes.begin(), sizes.end());
            EXPECT_GE(sizes.front(), 0.8f * sizes[sizes.size() / 2]) << "the smallest name against the middle one";
            navigation.CloseScene();
            Steps(20);
        }
    }
    Ui::Accessibility::SetTextScalePercent(100);
}
