// The settings, song-list and home screens at the largest text size, drawn by the desktop renderer:
// every label's laid-out text stays inside its box, and the text really is larger. ORVANE_TEXT_SCALE_FRAMES
// =<folder> also writes each frame as a PNG.

#include <gtest/gtest.h>

#include "tests/menus/menus_drawn.h"
#include "tests/support/render_frame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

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
#include "gameplay/ingame_display.h"
#include "gameplay/play_scene.h"
#include "menus/menu_scenes.h"
#include "menus/settings_scenes.h"
#include "platform/sdl/sdl_platform.h"
#include "services/analytics_helper.h"
#include "ui/accessibility.h"
#include "ui/label.h"
#include "ui/localization.h"
#include "ui/ui_transform.h"

namespace {

using Kesto::Orvane::Scenes;

constexpr float SLACK = 1.0f;  // measurement rounding, local units

std::string PathOf(const Engine::Node& node) {
    std::string path = node.Name();
    for (const Engine::Node* p = node.Parent(); p != nullptr && p->Parent() != nullptr; p = p->Parent())
        path = p->Name() + "/" + path;
    return path;
}

void CollectLabels(const Engine::Node& node, std::vector<const Ui::Label*>& out) {
    if (!node.IsActiveSelf() || node.IsDestroyed()) return;
    for (const auto& component : node.Components())
        if (const auto* label = dynamic_cast<const Ui::Label*>(component.get()))
            if (label->IsActiveAndEnabled() && !label->Text().empty()) out.push_back(label);
    for (const auto& child : node.Children()) CollectLabels(*child, out);
}

// Where a label's text is drawn, in world space, without the empty band above and below the letters
// that every line box carries (about a fifth of the font size each side).
Engine::Rect InkRect(const Ui::Label& label, const Ui::Label::Layout& layout) {
    const float band = layout.fontSize * 0.2f;
    const Ui::Affine world = label.GetWorldTransform();
    const Engine::Vec2 a = world.Apply({layout.box.x, layout.box.y + band});
    const Engine::Vec2 b = world.Apply({layout.box.x + layout.textSize.x, layout.box.y + layout.box.h - band});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

class TextScaleRender : public Testing::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(MenusTest::LoadPackagedTexts());
        auto store = std::make_shared<Kesto::Orvane::StoreDataModel>();
        const char* names[] = {"Moonlight Waltz", "Spring Rondo",   "A Rather Long Song Title for a Narrow Row",
                               "Evening Bells",   "Harbour Lights", "Paper Lanterns"};
        for (int i = 0; i < 6; ++i) {
            auto song = std::make_shared<Kesto::Orvane::SongDataModel>();
            song->ID = i + 1;
            song->storeID = "s" + std::to_string(i);
            song->name = names[i];
            song->author = i % 2 == 0 ? "Orvane Ensemble and Friends" : "Orvane Trio";
            song->starsToUnlock = i < 3 ? 0 : 6 * i;
            song->pricePrimary = 20 + 10 * i;
            song->type = static_cast<Kesto::Orvane::SongItemType>(i % 3);
            store->listAllSongs.push_back(song);
            if (song->type == Kesto::Orvane::SongItemType::Hot) store->listHotSongs.push_back(song);
            if (song->type == Kesto::Orvane::SongItemType::New) store->listNewSongs.push_back(song);
        }
        MenusTest::StartPlayerData(store);
        MenusTest::OpenMenus(*world);
    }

    // Each visible label's laid-out font size, after one frame at `percent`; fails for every label
    // whose text leaves its box.
    std::map<const Ui::Label*, float> CheckLabels(int percent, const char* frameName) {
        Ui::Accessibility::SetTextScalePercent(percent);
        Testing::CaptureFrame(*platform, *world, frameName, "ORVANE_TEXT_SCALE_FRAMES");
        std::vector<const Ui::Label*> labels;
        CollectLabels(world->Root(), labels);
        EXPECT_GT(labels.size(), 5u);
        std::map<const Ui::Label*, float> sizes;
        for (const Ui::Label* label : labels) {
            const Ui::Label::Layout layout = label->ComputeLayout(world->Graphics());
            sizes[label] = layout.fontSize;
            EXPECT_LE(layout.textSize.x, label->size.x + SLACK)
                << percent << "%: \"" << label->Text() << "\" wider than its box at " << PathOf(label->GetNode());
            EXPECT_LE(layout.textSize.y, label->size.y + SLACK)
                << percent << "%: \"" << label->Text() << "\" taller than its box at " << PathOf(label->GetNode());
        }
        return sizes;
    }

    // The screen's labels at 100 % and at 150 %; most labels with room to spare grow, and every label
    // whose path matches one of `mustGrow` reaches at least `growth` times its normal size unless its
    // text would then be wider than its box (a long title is held by its width, never by its height).
    // Each pattern has to match a shown label, so a renamed node cannot pass unseen.
    void CheckScreen(Scenes scene, const char* name, const std::vector<std::string>& mustGrow = {},
                     float growth = 1.4f) {
        Kesto::Orvane::SceneManager::Instance().OpenScene(scene);
        for (int i = 0; i < 40; ++i) world->Step();
        const auto normal = CheckLabels(100, (std::string(name) + "_100").c_str());
        const auto large = CheckLabels(150, (std::string(name) + "_150").c_str());
        for (const std::string& pattern : mustGrow) {
            const std::regex matcher(pattern);
            int matched = 0;
            for (const auto& [label, size] : large) {
                const std::string path = PathOf(label->GetNode());
                const auto before = normal.find(label);
                if (before == normal.end() || !std::regex_search(path, matcher)) continue;
                ++matched;
                const float wanted = before->second * growth;
                const float wantedWidth =
                    world->Graphics()->MeasureText(label->EffectiveFont(), wanted, label->Text(), 0.0f).x;
                if (size < wanted) {
                    EXPECT_GT(wantedWidth, label->size.x - SLACK)
                        << path << " \"" << label->Text() << "\" held by its height: " << before->second << " -> "
                        << size << " in " << label->size.x << " x " << label->size.y;
                }
            }
            EXPECT_GT(matched, 0) << "no label shown at " << pattern;
        }
        // Texts that grew into each other would be as unreadable as clipped ones: within one song row or
        // card, no two texts meet at the largest size.
        const std::regex group("(Row|Song|Favorite)[0-9]+/|LastPlayed/");
        std::map<std::string, std::vector<const Ui::Label*>> groups;
        for (const auto& entry : large) {
            const std::string path = PathOf(entry.first->GetNode());
            std::smatch found;
            if (std::regex_search(path, found, group))
                groups[path.substr(0, static_cast<std::size_t>(found.position(0) + found.length(0)))].push_back(
                    entry.first);
        }
        for (const auto& [owner, members] : groups)
            for (std::size_t i = 0; i < members.size(); ++i)
                for (std::size_t j = i + 1; j < members.size(); ++j) {
                    const Engine::Rect a = InkRect(*members[i], members[i]->ComputeLayout(world->Graphics()));
                    const Engine::Rect b = InkRect(*members[j], members[j]->ComputeLayout(world->Graphics()));
                    EXPECT_FALSE(a.Overlaps(b)) << owner << ": \"" << members[i]->Text() << "\" runs into \""
                                                << members[j]->Text() << "\" at 150 %";
                }
        int grown = 0;
        const float grownBy = std::min(growth, 1.35f);
        for (const auto& [label, size] : large) {
            const auto before = normal.find(label);
            if (before == normal.end()) continue;
            EXPECT_GE(size, before->second)
                << "\"" << label->Text() << "\" got smaller at " << PathOf(label->GetNode());
            if (size >= before->second * grownBy) {
                ++grown;
            } else {
                // Not a fault of the label: its screen gave it no room. Listed so the layout can be widened.
                std::printf("held by its box: %s %.0f -> %.0f in %.0f x %.0f \"%s\"\n",
                            PathOf(label->GetNode()).c_str(), before->second, size, label->size.x, label->size.y,
                            label->Text().c_str());
            }
        }
        EXPECT_GT(grown, 3) << "labels with room to spare grow with the text size";
    }
};

// The bars of the main menu are on every menu screen; checked once, on the song list.
TEST_F(TextScaleRender, SettingsScreenKeepsEveryLabelInsideItsBox) {
    CheckScreen(Scenes::SettingUI, "settings", {"Content/Title$", "Content/[A-Za-z]+/Label$", "/On/Text$"});
}

TEST_F(TextScaleRender, SongListKeepsEveryLabelInsideItsBox) {
    CheckScreen(Scenes::SongList, "song_list",
                {"Row[0-9]+/Title$", "Row[0-9]+/Author$", "Row[0-9]+/Index$", "Row[0-9]+/Locked/MissingStars$",
                 "BottomBar/[A-Za-z]+/Label$", "TopBar/[A-Za-z]+/Value$"});
}

TEST_F(TextScaleRender, HomeScreenKeepsEveryLabelInsideItsBox) {
    CheckScreen(
        Scenes::HomeUI, "home",
        {"LastPlayed/Caption$", "LastPlayed/Title$", "Replay/Label$", "LuckySpin/Label$", "/Banner[A-Za-z]+/Text$"});
}

TEST_F(TextScaleRender, PlayScreenDisplaysKeepEveryLabelInsideItsBox) {
    Kesto::Orvane::PlaySceneOptions options;
    options.storeID = "fur_elise";
    Kesto::Orvane::RegisterPlayScene(*world, options);
    world->LoadScene(Kesto::Orvane::PLAY_SCENE, true);
    for (int i = 0; i < 70; ++i) world->Step();
    CheckLabels(100, "play_screen_100");
    CheckLabels(150, "play_screen_150");
    // A banner's text stays on its pill, so a text grown to its box never runs off the pill.
    for (const char* name : {"BannerThemes", "BannerStart", "ThemeLocked"}) {
        const Engine::Node* node = world->SceneRoot(Kesto::Orvane::PLAY_SCENE)->Find(std::string("Hud/") + name);
        ASSERT_NE(node, nullptr) << name;
        const auto* banner = node->GetComponent<Kesto::Orvane::Banner>();
        ASSERT_NE(banner, nullptr) << name;
        EXPECT_LE(banner->label->size.x, banner->size.x) << name;
        EXPECT_LE(banner->label->size.y, banner->size.y) << name;
    }
}

TEST_F(TextScaleRender, LongerLanguagesStayInsideTheirBoxesToo) {
    ASSERT_TRUE(Ui::Localization::Instance().SetLanguage("German"));
    CheckScreen(Scenes::SettingUI, "settings_german");
}

// Arabic, whose face's own line is half as high again as a Latin one, and Japanese: the settings
// rows, their switches and the title grow with the text size too, mirrored rows included.
TEST_F(TextScaleRender, ArabicAndJapaneseSettingsGrowToo) {
    for (const char* language : {"Arabic", "Japanese"}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(Ui::Localization::Instance().SetLanguage(language));
        Kesto::Orvane::GameManager::Instance().SetupGameFont(language);
        CheckScreen(Scenes::SettingUI, (std::string("settings_") + language).c_str(),
                    {"Content/Title$", "Content/[A-Za-z]+/Label$", "/On/Text$", "BottomBar/[A-Za-z]+/Label$"}, 1.25f);
    }
}

}  // namespace
