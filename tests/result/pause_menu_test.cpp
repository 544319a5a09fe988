// The pause menu over a real run of a packaged song: what opens it, its three ways out (resume after a
// count with the "Tap to continue" hint, restart spending a life, quit counting the score without the
// continue offer) and the application going to the background while it shows.

#include <gtest/gtest.h>

#include <string>

#include "flow/main_game_scene_controller.h"
#include "flow/pause_popup.h"
#include "gameplay/in_game_ui_controller.h"
#include "gameplay/note_simple.h"
#include "gameplay/orvane_game_play.h"
#include "tests/result/play_flow_world.h"
#include "ui/button.h"
#include "ui/label.h"

namespace {

using Kesto::Orvane::GameState;
using Kesto::Orvane::MainGameSceneController;
using Kesto::Orvane::PausePopUpController;
using Kesto::Orvane::ScoreType;
using ProjectConstants::Scenes;

class PauseMenu : public PlayFlow::PlayFlowWorld {
protected:
    PauseMenu() {
        FinishFirstRun();
        SetWallet(5, 0);
        song = ChoosePackagedSong("fur_elise");
        Nav().OpenScene(Scenes::MainGame);
        StepSeconds(2.4);  // shown, prepared, and the start tile's loading second over
        game = ControllerIn<MainGameSceneController>("MainGame");
        EXPECT_NE(game, nullptr);
        TapTile(*game->NoteField()->StartTile());
        StepFrames(30);
        EXPECT_EQ(Run(), GameState::Playing);
    }

    // A finger down and up on the middle of a tile's lowest row.
    void TapTile(const Kesto::Orvane::NoteSimple& note) {
        using Kesto::Orvane::InGameUIController;
        const Engine::Vec2 at = game->NoteField()->FieldToScreen(
            {note.Left() + InGameUIController::tileWidth * 0.5f, note.Bottom() + InGameUIController::rowHeight * 0.5f});
        const double t = world.GetTime().RealtimeSinceStartup();
        world.GetInput().QueueTouch(0, Engine::TouchPhase::Began, at, t);
        StepFrames(1);
        world.GetInput().QueueTouch(0, Engine::TouchPhase::Ended, at, t + 1.0 / 60.0);
        StepFrames(1);
    }
    GameState Run() const { return game->gamelogic->CurrentGameStage(); }
    PausePopUpController* Menu() { return ControllerIn<PausePopUpController>(PausePopUpController::SCENE_NAME); }
    void Escape() {
        const double t = world.GetTime().RealtimeSinceStartup();
        world.GetInput().QueueKey(Engine::Key::Escape, true, t);
        StepFrames(1);
        world.GetInput().QueueKey(Engine::Key::Escape, false, t + 1.0 / 60.0);
        StepFrames(2);
    }
    PausePopUpController& Pause() {
        Escape();
        PausePopUpController* menu = Menu();
        EXPECT_NE(menu, nullptr);
        return *menu;
    }
    bool HintShown() const { return game->tapToContinue->GetNode().IsActiveInHierarchy(); }
    std::shared_ptr<Kesto::Orvane::SongDataModel> song;
    MainGameSceneController* game = nullptr;
};

TEST_F(PauseMenu, ResumeCountsDownOverTheFrozenFieldThenTheNextTouchPlaysOn) {
    PausePopUpController& menu = Pause();
    EXPECT_EQ(Run(), GameState::Paused);
    EXPECT_FALSE(game->NoteField()->canTouch);
    const float camera = game->NoteField()->CameraOffset().y;

    // The back key is Resume: the card goes and 3, 2, 1 count over the field, which stays still.
    Escape();
    ASSERT_TRUE(menu.IsCountingDown());
    EXPECT_FALSE(Active(menu.card));
    EXPECT_EQ(menu.countdownLabel->Text(), "3");
    StepSeconds(1.0);
    EXPECT_EQ(menu.countdownLabel->Text(), "2");
    Escape();  // ignored while counting
    EXPECT_TRUE(menu.IsCountingDown());
    StepSeconds(2.6);
    EXPECT_EQ(Menu(), nullptr);
    EXPECT_EQ(Run(), GameState::Continue);
    EXPECT_TRUE(HintShown());
    EXPECT_EQ(game->NoteField()->CameraOffset().y, camera);

    // The next touch resumes the run and the hint goes.
    Kesto::Orvane::NoteSimple* next = game->NoteField()->GetLastNoteCanTouch();
    ASSERT_NE(next, nullptr);
    TapTile(*next);
    EXPECT_EQ(Run(), GameState::Playing);
    EXPECT_FALSE(HintShown());
}

TEST_F(PauseMenu, RestartSpendsALifeAndStartsTheSongAgainOrOffersLives) {
    EXPECT_EQ(Profile().CurrentLife(), 4);
    PausePopUpController& first = Pause();
    EXPECT_EQ(first.restartButton->GetNode().GetComponentInChildren<Ui::Label>()->Key(), "pause_restart");
    Tap(*first.restartButton);
    StepFrames(2);
    EXPECT_EQ(Menu(), nullptr);
    EXPECT_EQ(Package().CurrentScreen(), "MainGame");
    EXPECT_EQ(Run(), GameState::Initialized);
    EXPECT_EQ(game->gamelogic->numTileConsumed, 0);
    EXPECT_EQ(Profile().CurrentLife(), 3);
    EXPECT_TRUE(game->NoteField()->canTouch);

    // No life left: the lives panel opens over the menu, which stays; nothing is spent.
    StepSeconds(1.1);
    TapTile(*game->NoteField()->StartTile());
    StepFrames(10);
    ASSERT_EQ(Run(), GameState::Playing);
    SetWallet(0, 0);
    PausePopUpController& menu = Pause();
    Tap(*menu.restartButton);
    StepFrames(2);
    EXPECT_NE(Menu(), nullptr);
    EXPECT_EQ(Package().TopSceneName(), "LivesPopup");
    EXPECT_EQ(Run(), GameState::Paused);
    EXPECT_EQ(Profile().CurrentLife(), 0);
}

TEST_F(PauseMenu, QuitEndsTheRunAsAFailureWithoutTheContinueOfferAndKeepsTheScore) {
    SetWallet(4, 500);  // enough for a continue: the offer would open after a failure
    PausePopUpController& menu = Pause();
    SetRun(250, 2);
    Tap(*menu.quitButton);
    StepFrames(3);
    EXPECT_EQ(world.SceneRoot("ContinuePopup"), nullptr);
    EXPECT_EQ(Package().CurrentScreen(), "ResultUI");
    EXPECT_EQ(Scores().GetHighScore(song->storeID, ScoreType::Score), 250);
    EXPECT_EQ(Profile().CurrentLife(), 4);
    EXPECT_EQ(Profile().CurrentDiamond(), 500);
}

TEST_F(PauseMenu, TheBackgroundPausesIntoTheMenuAndTheReturnKeepsIt) {
    world.SetApplicationPaused(true);
    StepFrames(2);
    world.SetApplicationPaused(false);
    StepSeconds(1.0);
    PausePopUpController* menu = Menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Run(), GameState::Paused);
    EXPECT_FALSE(HintShown());

    // Sent away again in the middle of the count: the menu is back, still paused, on return.
    menu->Resume();
    StepSeconds(1.5);
    world.SetApplicationPaused(true);
    StepFrames(2);
    world.SetApplicationPaused(false);
    StepSeconds(3.0);
    ASSERT_NE(Menu(), nullptr);
    EXPECT_FALSE(menu->IsCountingDown());
    EXPECT_TRUE(Active(menu->card));
    EXPECT_EQ(Run(), GameState::Paused);
}

}  // namespace
