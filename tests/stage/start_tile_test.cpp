// The start tile: refusing while a locked theme is previewed, the loading second, starting once, reset.

#include <gtest/gtest.h>

#include "economy/theme_manager.h"
#include "engine/touch_area.h"
#include "gameplay/start_tile.h"
#include "tests/support/world_fixture.h"

namespace {

using namespace Kesto::Orvane;

class StartTileTest : public Testing::WorldFixture {
protected:
    StartTileTest() {
        Engine::Node& node = AddNode(NoteStart::NODE_NAME);
        node.AddComponent<Engine::TouchArea>();
        tile = &node.AddComponent<NoteStart>();
        tile->startGame = [this] { ++starts; };
        tile->logSongStart = [this](std::string_view) { ++logged; };
        Engine::Node& label = AddNode("ThemeLocked");
        label.SetActive(false);
        ThemeManager::Instance().themelb = label.Id();
        lockedLabel = &label;
    }
    NoteStart* tile = nullptr;
    Engine::Node* lockedLabel = nullptr;
    int starts = 0;
    int logged = 0;
};

TEST_F(StartTileTest, LockedPreviewShowsTheLabelForASecondAndKeepsTheRunWaiting) {
    ThemeManager& themes = ThemeManager::Instance();
    ThemeItemState previewed{4, true, false};  // a video theme, not unlocked
    themes.sharedThemeItem = &previewed;
    themes.isThemeUnlock = false;  // it is only being previewed

    tile->Press(nullptr);
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(logged, 0);
    EXPECT_TRUE(lockedLabel->IsActiveSelf());
    EXPECT_TRUE(tile->IsClickable());
    EXPECT_TRUE(tile->IsShown());
    StepFrames(61);
    EXPECT_FALSE(lockedLabel->IsActiveSelf()) << "hidden again after one second";

    // The player applies an available theme: the next touch starts the run, once.
    previewed = {0, false, true};
    themes.isThemeUnlock = true;
    tile->Press(nullptr);
    tile->Press(nullptr);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(logged, 1);
    EXPECT_FALSE(tile->IsClickable());
    EXPECT_FALSE(tile->IsShown());
    EXPECT_FALSE(tile->GetNode().IsActiveSelf());
    EXPECT_FALSE(lockedLabel->IsActiveSelf());
    themes.sharedThemeItem = nullptr;
}

TEST_F(StartTileTest, LoadingRefusesTouchesAndResetBringsTheTileBack) {
    tile->SetLoading(true);
    tile->Press(nullptr);
    EXPECT_EQ(starts, 0);
    EXPECT_TRUE(tile->IsLoading());
    tile->SetLoading(false);
    tile->Press(nullptr);
    EXPECT_EQ(starts, 1);

    tile->bodyFade.Set(0.2f);
    tile->ResetForNewGame();
    EXPECT_TRUE(tile->GetNode().IsActiveSelf());
    EXPECT_TRUE(tile->IsShown());
    EXPECT_TRUE(tile->IsClickable());
    EXPECT_FALSE(tile->GetFinish());
    EXPECT_FLOAT_EQ(tile->bodyFade.value, 1.0f);
    EXPECT_FALSE(lockedLabel->IsActiveSelf());
}

}  // namespace
