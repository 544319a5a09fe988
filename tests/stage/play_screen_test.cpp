// The play screen assembled for a packaged song: the field waits behind its start tile, a real touch on
// the start tile starts the run, the listening mode plays by itself, an unknown song leaves an empty field.

#include <gtest/gtest.h>

#include <string>

#include "economy/theme_manager.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/world.h"
#include "gameplay/backgrounds.h"
#include "gameplay/in_game_ui_controller.h"
#include "gameplay/ingame_display.h"
#include "gameplay/orvane_game_play.h"
#include "gameplay/particles.h"
#include "gameplay/play_scene.h"
#include "gameplay/start_tile.h"
#include "platform/headless/headless_graphics.h"
#include "engine/resources.h"
#include "ui/localization.h"
#include "ui/ui_input.h"

namespace {

using namespace Kesto::Orvane;

class PlayScreenTest : public ::testing::Test {
protected:
    PlayScreenTest() : world(Options()) {}
    Engine::WorldOptions Options() {
        Engine::WorldOptions options;
        options.graphics = &graphics;
        return options;
    }
    PlayScreen& Open(PlaySceneOptions options) {
        RegisterPlayScene(world, std::move(options));
        world.LoadScene(PLAY_SCENE);
        world.Step();
        world.Step();
        return *world.SceneRoot(PLAY_SCENE)->Find("PlayScreen")->GetComponent<PlayScreen>();
    }
    void Steps(int frames) {
        for (int i = 0; i < frames; ++i) world.Step();
    }
    void Tap(Engine::Vec2 screen) {
        const double now = world.GetTime().RealtimeSinceStartup();
        world.GetInput().QueueTouch(0, Engine::TouchPhase::Began, screen, now);
        world.Step();
        world.GetInput().QueueTouch(0, Engine::TouchPhase::Ended, screen, now + 0.02);
        world.Step();
    }
    Headless::Graphics graphics;
    Engine::World world;
};

TEST_F(PlayScreenTest, FieldWaitsBehindTheStartTileUntilItIsTouched) {
    PlaySceneOptions options;
    options.storeID = "fur_elise";
    options.highScore = 321;
    int songStarts = 0;
    std::string started;
    options.logSongStart = [&](std::string_view name) {
        ++songStarts;
        started = name;
    };
    PlayScreen& screen = Open(options);
    ASSERT_NE(screen.level, nullptr);
    OrvaneGamePlay& run = *screen.gameplay;
    InGameUIController& field = *screen.field;
    NoteStart& start = *screen.startTile;

    EXPECT_EQ(run.CurrentGameStage(), GameState::Initialized);
    EXPECT_EQ(field.GetCountNoteActive(), 12u);
    EXPECT_EQ(start.GetNode().transform.position, Engine::Vec2(272.0f * static_cast<float>(field.startColumn), 0.0f));
    EXPECT_EQ(field.ActiveNotes().front()->Bottom(), 480.0f) << "the first tile sits right above the start row";
    EXPECT_TRUE(start.IsLoading());
    EXPECT_EQ(screen.display->infoTile->lbSongTitle->Text(), "Für Elise");
    EXPECT_EQ(screen.display->infoTile->lbHighScore->Text(), "Best 321");
    EXPECT_EQ(screen.display->score->lbScoreDisplay->Text(), "0");
    EXPECT_TRUE(screen.display->bannerStart->GetNode().IsActiveSelf());
    EXPECT_TRUE(graphics.LastFrameShowsText("START"));

    // The start tile's centre on the screen.
    const Engine::Vec2 centre = field.FieldToScreen({272.0f * (static_cast<float>(field.startColumn) + 0.5f), 240.0f});
    Tap(centre);
    EXPECT_EQ(run.CurrentGameStage(), GameState::Initialized) << "refused during the loading second";
    Steps(60);
    EXPECT_FALSE(start.IsLoading());
    Tap(centre);
    EXPECT_EQ(run.CurrentGameStage(), GameState::Playing);
    EXPECT_TRUE(field.isGameStarted);
    EXPECT_FALSE(start.GetNode().IsActiveSelf());
    EXPECT_EQ(songStarts, 1);
    EXPECT_EQ(started, "Für Elise");
    Steps(30);
    EXPECT_FALSE(screen.display->bannerStart->GetNode().IsActiveSelf());
    EXPECT_FALSE(screen.display->infoTile->GetNode().IsActiveSelf());
    EXPECT_GT(field.CameraOffset().y, 0.0f) << "the field scrolls once the run plays";
}

TEST_F(PlayScreenTest, LockedPreviewKeepsTheRunWaitingOnThePlayScreen) {
    ThemeItemState previewed{4, true, false};
    ThemeManager& themes = ThemeManager::Instance();
    themes.sharedThemeItem = &previewed;
    themes.isThemeUnlock = false;
    PlaySceneOptions options;
    options.storeID = "fur_elise";
    PlayScreen& screen = Open(options);
    Steps(60);
    const Engine::Vec2 centre =
        screen.field->FieldToScreen({272.0f * (static_cast<float>(screen.field->startColumn) + 0.5f), 240.0f});
    Tap(centre);
    EXPECT_EQ(screen.gameplay->CurrentGameStage(), GameState::Initialized);
    EXPECT_TRUE(graphics.LastFrameShowsText("Unlock this theme"));
    Steps(60);
    EXPECT_FALSE(graphics.LastFrameShowsText("Unlock this theme"));
    themes.isThemeUnlock = true;
    Tap(centre);
    EXPECT_EQ(screen.gameplay->CurrentGameStage(), GameState::Playing);
    themes.sharedThemeItem = nullptr;
}

TEST_F(PlayScreenTest, ListeningModePlaysByItselfWithItsLook) {
    PlaySceneOptions options;
    options.storeID = "fur_elise";
    options.autoplay = true;
    PlayScreen& screen = Open(options);
    Steps(120);
    EXPECT_EQ(screen.gameplay->CurrentGameStage(), GameState::AutoPlay);
    EXPECT_TRUE(screen.display->btnStopAutoPlay->GetNode().IsActiveSelf());
    EXPECT_FALSE(screen.display->btnListen->GetNode().IsActiveSelf());
    EXPECT_TRUE(screen.display->particleBubble->IsEmitting());
    EXPECT_EQ(screen.display->background->CurrentBackground(), 4);
    EXPECT_GT(screen.field->CameraOffset().y, 1.0f) << "the listening mode scrolls the song by itself";
    EXPECT_EQ(screen.display->score->lbScoreDisplay->Text(), "0") << "listening scores nothing";

    int ended = 0;
    Engine::Subscription subscription = screen.gameplay->OnGameOver.Subscribe([&] { ++ended; });
    Tap(screen.display->btnStopAutoPlay->GetNode().WorldPosition());
    EXPECT_EQ(ended, 1) << "the stop button ends the listening run";
    EXPECT_EQ(screen.gameplay->CurrentGameStage(), GameState::GameOver);
    Steps(180);
    EXPECT_EQ(ended, 1) << "and only once";
}

TEST_F(PlayScreenTest, ListenButtonStartsTheListeningModeAndLeavesWithTheCard) {
    PlaySceneOptions options;
    options.storeID = "fur_elise";
    PlayScreen& screen = Open(options);
    ListenButton& listen = *screen.display->btnListen;
    ASSERT_TRUE(listen.GetNode().IsActiveInHierarchy());
    EXPECT_TRUE(graphics.LastFrameShowsText("Listen"));
    EXPECT_EQ(Ui::UiInput::Instance().HitTest(listen.GetNode().WorldPosition()), &listen)
        << "nothing covers the button";

    Tap(listen.GetNode().WorldPosition());
    EXPECT_EQ(screen.gameplay->CurrentGameStage(), GameState::AutoPlay);
    EXPECT_TRUE(screen.gameplay->isListenThisSong);
    EXPECT_FALSE(listen.GetNode().IsActiveSelf()) << "gone once the run starts";
    EXPECT_FALSE(screen.startTile->GetNode().IsActiveSelf());
    EXPECT_TRUE(screen.display->btnStopAutoPlay->GetNode().IsActiveSelf());

    // The field presses its tiles by itself: tiles are played without a touch and none is missed.
    const std::int32_t consumedBefore = screen.gameplay->numTileConsumed;
    Steps(240);
    EXPECT_EQ(screen.gameplay->CurrentGameStage(), GameState::AutoPlay);
    EXPECT_GE(screen.gameplay->numTileConsumed, consumedBefore + 4) << "four seconds of the song played";
    EXPECT_EQ(screen.display->score->lbScoreDisplay->Text(), "0");
}

TEST_F(PlayScreenTest, ListenButtonIsGoneOnceTheStartTileIsTouched) {
    PlaySceneOptions options;
    options.storeID = "fur_elise";
    PlayScreen& played = Open(options);
    Steps(60);
    Tap(played.field->FieldToScreen({272.0f * (static_cast<float>(played.field->startColumn) + 0.5f), 240.0f}));
    ASSERT_EQ(played.gameplay->CurrentGameStage(), GameState::Playing);
    EXPECT_FALSE(played.display->btnListen->GetNode().IsActiveSelf());
    EXPECT_FALSE(played.gameplay->isListenThisSong);
}

TEST_F(PlayScreenTest, TextsFollowTheLanguage) {
    Ui::Localization& localization = Ui::Localization::Instance();
    ASSERT_TRUE(localization.LoadCsv(*world.GetResources().LoadText("Localization")));
    ASSERT_TRUE(localization.SetLanguage("French"));
    PlaySceneOptions options;
    options.storeID = "fur_elise";
    options.highScore = 12;
    PlayScreen& screen = Open(options);
    EXPECT_EQ(screen.display->bannerStart->label->Text(), "Touchez JOUER pour commencer");
    EXPECT_EQ(screen.display->infoTile->lbHighScore->Text(), "Record 12");
    ASSERT_TRUE(localization.SetLanguage("German"));
    world.Step();
    EXPECT_EQ(screen.display->bannerStart->label->Text(), "Tippe auf LOS, um zu spielen");
    EXPECT_EQ(screen.display->endlessLabel->label->Text(), "ENDLOS");
    EXPECT_EQ(screen.display->btnListen->label->Text(), "Anhören");
    EXPECT_EQ(screen.startTile->text, "LOS");
    ASSERT_TRUE(localization.SetLanguage("Japanese"));
    world.Step();
    EXPECT_EQ(screen.startTile->text, "スタート");
}

TEST_F(PlayScreenTest, UnknownSongLeavesAnEmptyField) {
    Engine::LogCapture log;
    PlaySceneOptions options;
    options.storeID = "no_such_song";
    PlayScreen& screen = Open(options);
    Steps(5);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "no packaged song no_such_song"));
    EXPECT_EQ(screen.level, nullptr);
    EXPECT_EQ(screen.field->GetCountNoteActive(), 0u);
}

}  // namespace
