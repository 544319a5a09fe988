// Every screen and popup of the whole game, drawn by the desktop renderer in English, Arabic and
// Japanese at 100 % and 150 % text size: no text runs out of its box, no two texts of a scene lie over
// each other, and nothing shown reaches outside the window. ORVANE_SCREEN_FRAMES=<folder> also writes
// every frame as a PNG.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/game.h"
#include "data/game_manager.h"
#include "data/profile_helper.h"
#include "engine/clock.h"
#include "engine/files.h"
#include "engine/world.h"
#include "flow/main_game_scene_controller.h"
#include "flow/pause_popup.h"
#include "flow/scene_manager.h"
#include "gameplay/orvane_game_play.h"
#include "services/ad_helper.h"
#include "services/adverts.h"
#include "services/house_ads.h"
#include "engine/stored_settings.h"
#include "tests/support/render_frame.h"
#include "ui/accessibility.h"
#include "ui/label.h"
#include "ui/localization.h"
#include "ui/screen_manager.h"
#include "ui/ui_transform.h"
#include "ui/widget.h"

namespace {

using Kesto::Orvane::Scenes;

constexpr float SLACK = 1.0f;        // measurement rounding, local units
constexpr float SCREEN_W = 1080.0f;  // the reference screen
constexpr float SCREEN_H = 1920.0f;

std::string PathOf(const Engine::Node& node) {
    std::string path = node.Name();
    for (const Engine::Node* p = node.Parent(); p != nullptr && p->Parent() != nullptr; p = p->Parent())
        path = p->Name() + "/" + path;
    return path;
}

// Whether a widget of `node`'s ancestors clips its children (a scrolling list): what lies outside it
// is not drawn.
bool UnderClip(const Engine::Node& node) {
    for (const Engine::Node* p = node.Parent(); p != nullptr; p = p->Parent())
        for (const auto& component : p->Components())
            if (const auto* widget = dynamic_cast<const Ui::Widget*>(component.get()); widget && widget->ChildClip())
                return true;
    return false;
}

// The render layer a node draws on: its own, else the nearest ancestor's.
int LayerOf(const Engine::Node& node) {
    for (const Engine::Node* p = &node; p != nullptr; p = p->Parent())
        if (p->renderLayer >= 0) return p->renderLayer;
    return 0;
}

// Where a label's letters are drawn, in world space, without the empty band above and below them.
Engine::Rect InkRect(const Ui::Label& label, const Ui::Label::Layout& layout) {
    const float band = layout.fontSize * 0.2f;
    const Ui::Affine world = label.GetWorldTransform();
    const Engine::Vec2 a = world.Apply({layout.box.x, layout.box.y + band});
    const Engine::Vec2 b = world.Apply({layout.box.x + layout.textSize.x, layout.box.y + layout.box.h - band});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

class ScreensRenderCheck : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        platform = Testing::MakeOffscreenPlatform(error);
        ASSERT_NE(platform, nullptr) << error;
        if (const auto font = Sdl::Graphics::SystemFont(true); !font.empty())
            platform->GetGraphics().SetDefaultFont(platform->GetGraphics().LoadFont(font));
        game =
            std::make_unique<Orvane::Game>(Orvane::GameOptions{.clock = &clock, .graphics = &platform->GetGraphics()});
        ASSERT_TRUE(StepUntil([&] { return game->StartupDone(); }, 5.0));
        Steps(60);
    }
    void TearDown() override {
        Ui::Accessibility::SetTextScalePercent(100);
        game.reset();
        platform.reset();
    }

    void Steps(int frames) {
        for (int i = 0; i < frames; ++i) {
            clock.Advance(1.0 / 60.0);
            game->Step(1.0f / 60.0f);
        }
    }
    bool StepUntil(const std::function<bool()>& done, double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60.0); ++i) {
            if (done()) return true;
            Steps(1);
        }
        return done();
    }
    Engine::World& World() { return game->GetWorld(); }
    Kesto::Orvane::SceneManager& Nav() { return Kesto::Orvane::SceneManager::Instance(); }

    // Draws the frame and checks the shown labels and widgets under the scenes named; `name` names the
    // frame. Answers the number of labels checked.
    int Check(const std::string& name, const std::vector<std::string>& scenes) {
        // An interstitial advert now and then covers the screen: the player closes it first.
        if (Kesto::Utils::HouseAds* house = Kesto::Utils::Advertisements::Instance().House();
            house && house->IsInterstitialOnScreen()) {
            house->ClosePanel();
            Steps(20);
        }
        Testing::CaptureFrame(*platform, World(), name.c_str(), "ORVANE_SCREEN_FRAMES");
        int checked = 0;
        std::vector<std::pair<const Ui::Label*, Engine::Rect>> inks;  // of every scene: the bars' too
        for (const std::string& scene : scenes) {
            const Engine::Node* root = World().SceneRoot(scene);
            EXPECT_NE(root, nullptr) << name << ": " << scene << " is not open";
            if (!root) continue;
            std::vector<const Engine::Node*> stack{root};
            while (!stack.empty()) {
                const Engine::Node* node = stack.back();
                stack.pop_back();
                if (!node->IsActiveInHierarchy() || node->alpha <= 0.0f) continue;
                for (const auto& child : node->Children()) stack.push_back(child.get());
                const bool clipped = UnderClip(*node);
                for (const auto& component : node->Components()) {
                    const auto* widget = dynamic_cast<const Ui::Widget*>(component.get());
                    if (!widget || !widget->IsActiveAndEnabled() || LayerOf(*node) != 0) continue;
                    const Engine::Rect r = widget->WorldRect();
                    const bool shield = dynamic_cast<const Ui::Shield*>(widget) != nullptr;  // covers all by design
                    if (!clipped && !shield && r.w > 0.0f && r.h > 0.0f) {
                        EXPECT_TRUE(r.x >= -SLACK && r.y >= -SLACK && r.x + r.w <= SCREEN_W + SLACK &&
                                    r.y + r.h <= SCREEN_H + SLACK)
                            << name << ": " << PathOf(*node) << " reaches outside the window (" << r.x << ", " << r.y
                            << ", " << r.w << " x " << r.h << ")";
                    }
                    const auto* label = dynamic_cast<const Ui::Label*>(widget);
                    if (!label || label->Text().empty()) continue;
                    ++checked;
                    const Ui::Label::Layout layout = label->ComputeLayout(World().Graphics());
                    EXPECT_LE(layout.textSize.x, label->size.x + SLACK)
                        << name << ": \"" << label->Text() << "\" wider than its box at " << PathOf(*node);
                    EXPECT_LE(layout.textSize.y, label->size.y + SLACK)
                        << name << ": \"" << label->Text() << "\" taller than its box at " << PathOf(*node);
                    // A larger text size never draws a label smaller than the normal size does.
                    const std::string key = Unscaled(name) + "|" + PathOf(*node) + "|" + label->Text();
                    if (Ui::Accessibility::TextScalePercent() == 100) {
                        normalSizes[key] = layout.fontSize;
                    } else if (auto normal = normalSizes.find(key); normal != normalSizes.end()) {
                        EXPECT_GE(layout.fontSize, normal->second - 0.01f)
                            << name << ": \"" << label->Text() << "\" smaller than at 100 % at " << PathOf(*node);
                    }
                    if (!clipped) inks.emplace_back(label, InkRect(*label, layout));
                }
            }
        }
        for (std::size_t i = 0; i < inks.size(); ++i)
            for (std::size_t j = i + 1; j < inks.size(); ++j)
                EXPECT_FALSE(inks[i].second.Overlaps(inks[j].second))
                    << name << ": \"" << inks[i].first->Text() << "\" lies over \"" << inks[j].first->Text() << "\" ("
                    << PathOf(inks[i].first->GetNode()) << ", " << PathOf(inks[j].first->GetNode()) << ")";
        return checked;
    }

    // Opens a screen and lets it settle.
    void Screen(Scenes scene) {
        while (!Ui::ScreenManager::Instance().PopupNames().empty()) {
            Nav().CloseScene();
            Steps(2);
        }
        Nav().OpenScene(scene);
        Steps(90);
    }
    void Popup(Scenes popup, Ui::SceneData data = {}) {
        Nav().OpenPopup(popup, std::move(data));
        Steps(40);
    }
    void ClosePopup() {
        Nav().CloseScene();
        Steps(20);
    }

    // A frame's name without its text size ("settings_Arabic_150" -> "settings_Arabic").
    static std::string Unscaled(const std::string& name) { return name.substr(0, name.rfind('_')); }

    Engine::FakeClock clock;
    std::map<std::string, float> normalSizes;  // labels' font sizes at 100 %, by frame, path and text
    std::unique_ptr<Sdl::Platform> platform;
    std::unique_ptr<Orvane::Game> game;
};

TEST_F(ScreensRenderCheck, EveryScreenAndPopupInThreeScriptsAtBothTextSizes) {
    const auto& songs = Kesto::Orvane::GameManager::Instance().StoreData().listAllSongs;
    ASSERT_FALSE(songs.empty());
    Kesto::Orvane::ProfileHelper::Instance().SetCurrentLife(5);
    World().Settings().SetInt(Kesto::Utils::AdHelper::WELCOME_PANEL_SETTING, 1);  // past the first run
    for (const std::string language : {"English", "Arabic", "Japanese"}) {
        for (const int percent : {100, 150}) {
            const std::string tag = language + "_" + std::to_string(percent);
            SCOPED_TRACE(tag);
            ASSERT_TRUE(Ui::Localization::Instance().SetLanguage(language));
            Kesto::Orvane::GameManager::Instance().SetupGameFont(language);
            Ui::Accessibility::SetTextScalePercent(percent);

            Screen(Scenes::HomeUI);
            EXPECT_GT(Check("home_" + tag, {"HomeUI", "MainMenu"}), 10);
            Popup(Scenes::LivesPopup);
            Check("lives_" + tag, {"LivesPopup"});
            ClosePopup();
            Popup(Scenes::SpinWheel);
            Check("spin_" + tag, {"SpinWheel"});
            ClosePopup();
            Popup(Scenes::DailyRewardPopUp);
            Check("daily_reward_" + tag, {"DailyRewardPopUp"});
            ClosePopup();
            Popup(Scenes::RatePopUp);
            Check("rating_" + tag, {"RatePopUp"});
            ClosePopup();
            Nav().OpenExitConfirmation();
            Steps(40);
            Check("exit_" + tag, {"MessageBoxPopup"});
            ClosePopup();

            Screen(Scenes::SongList);
            EXPECT_GT(Check("song_list_" + tag, {"SongList", "MainMenu"}), 10);
            Screen(Scenes::AchievementListUI);
            Check("achievements_" + tag, {"AchievementListUI", "MainMenu"});
            Screen(Scenes::SettingUI);
            EXPECT_GT(Check("settings_" + tag, {"SettingUI", "MainMenu"}), 10);
            Popup(Scenes::ChooseLanguagePopUp);
            Check("language_" + tag, {"ChooseLanguagePopUp"});
            ClosePopup();

            // A run: the play screen before the start, then paused into its menu.
            auto level = std::make_shared<Kesto::Orvane::LevelDataModel>();
            level->songData = songs.front();
            Kesto::Orvane::GameManager::Instance().SessionData().currentLevel = level;
            // As a new player's: how to play comes first.
            World().Settings().DeleteKey(Kesto::Utils::AdHelper::WELCOME_PANEL_SETTING);
            Screen(Scenes::MainGame);
            Steps(90);
            auto* play =
                World().SceneRoot("MainGame")->GetComponentInChildren<Kesto::Orvane::MainGameSceneController>();
            ASSERT_NE(play, nullptr);
            ASSERT_TRUE(play->IsHowToPlayShown());
            Check("how_to_play_" + tag, {"MainGame"});
            play->DismissHowToPlay();
            World().Settings().SetInt(Kesto::Utils::AdHelper::WELCOME_PANEL_SETTING, 1);
            Check("play_" + tag, {"MainGame"});
            play->gamelogic->PauseGame();
            Steps(30);
            Check("pause_" + tag, {"PausePopup"});
            World().SceneRoot("PausePopup")->GetComponentInChildren<Kesto::Orvane::PausePopUpController>()->Quit();
            Steps(240);
            Check("result_" + tag, {"ResultUI"});
        }
    }
}

}  // namespace
