// An own song on the real play screen: started like any song, its run's best results kept under its
// own store id, and the star totals that unlock catalogue songs left as they were.

#include <gtest/gtest.h>

#include "flow/main_game_scene_controller.h"
#include "gameplay/orvane_game_play.h"
#include "songimport/import_screen.h"
#include "songimport/midi_analysis.h"
#include "songimport/own_songs.h"
#include "tests/result/play_flow_world.h"
#include "tests/songimport/midi_writer.h"

namespace {

using namespace Kesto::Orvane;
using SongImportTest::Bytes;
using SongImportTest::MidiFile;
using SongImportTest::MidiTrack;
using State = MainGameSceneController::UIState;

class OwnSongFlowTest : public PlayFlow::PlayFlowWorld {};

// A song added by the import, as the popup adds it.
OwnSongEntry AddOwnSong(int notes) {
    MidiTrack sound;
    sound.Tempo(0, 500000).Run(0, notes, 480, 480, 48);
    MidiTrack melody;
    melody.Run(0, notes, 480, 470, 72);
    const std::vector<std::uint8_t> bytes = Bytes(MidiFile(1, {sound, melody}));
    ImportProblem problem;
    const std::optional<MidiAnalysis> analysis = AnalyseMidi(bytes, problem);
    EXPECT_TRUE(analysis);
    const std::optional<ImportPlan> plan = MakePlan(*analysis, DefaultChoice(*analysis), problem);
    EXPECT_TRUE(plan);
    SongTileData set = TileSetOf(*plan, PrepareTiles(plan->tileNotes, plan->playbackNotes, plan->window));
    set.songDataModel = std::make_shared<SongDataModel>();
    set.songDataModel->tickPerTile = plan->tickPerTile;
    const std::optional<OwnSongEntry> own = OwnSongs::Instance().Add(set, "Mine", "", "mine.mid");
    EXPECT_TRUE(own);
    return *own;
}

TEST_F(OwnSongFlowTest, PlayingFromTheImportPopupNeedsALifeLikeAnySong) {
    FinishFirstRun();
    RegisterSongImportScenes(world);
    const OwnSongEntry own = AddOwnSong(12);
    for (int lives : {0, 3}) {
        SCOPED_TRACE(lives);
        SetWallet(lives, 0);
        OpenOwnSongEditor(own.storeID);
        StepFrames(3);
        SongImportController* popup = ControllerIn<SongImportController>(SongImportController::SCENE_NAME);
        ASSERT_NE(popup, nullptr);
        popup->PlayImported();
        StepSeconds(1.5);
        if (lives == 0) {
            EXPECT_NE(world.SceneRoot("LivesPopup"), nullptr);
            EXPECT_NE(Package().CurrentScreen(), "MainGame");
            Nav().CloseScene();
            Nav().CloseScene();
            StepFrames(3);
        } else {
            EXPECT_EQ(Package().CurrentScreen(), "MainGame");
            EXPECT_EQ(world.SceneRoot(SongImportController::SCENE_NAME), nullptr);
            MainGameSceneController* game = ControllerIn<MainGameSceneController>("MainGame");
            ASSERT_NE(game, nullptr);
            EXPECT_EQ(game->currentState, State::TransitioningToGamePlay);
            EXPECT_EQ(Profile().CurrentLife(), lives - 1);
        }
    }
}

TEST_F(OwnSongFlowTest, AnOwnSongStartsOnThePlayScreenAndKeepsItsBestResultsWithoutUnlockingSongs) {
    FinishFirstRun();
    SetWallet(5, 0);
    const std::optional<OwnSongEntry> own = AddOwnSong(30);
    const std::int32_t starsBefore = Scores().TotalStars();

    ChooseSong(OwnSongs::SongData(*own));
    Nav().OpenScene(ProjectConstants::Scenes::MainGame);
    StepSeconds(1.5);
    MainGameSceneController* game = ControllerIn<MainGameSceneController>("MainGame");
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->currentState, State::TransitioningToGamePlay);
    EXPECT_EQ(Profile().CurrentLife(), 4);
    ASSERT_NE(game->gamelogic->listTilesData, nullptr);
    EXPECT_EQ(game->gamelogic->listTilesData->size(), 30u);
    EXPECT_EQ(Package().CurrentScreen(), "MainGame");

    AdvertsOverTheNetwork();
    network.online = false;  // no continue offer: the run ends at once
    SetRun(120, 3);
    game->gamelogic->ProcessGameOverEvent();
    StepSeconds(4.0);
    EXPECT_EQ(Package().CurrentScreen(), "ResultUI");
    EXPECT_EQ(Scores().GetHighScore(own->storeID, ScoreType::Score), 120);
    EXPECT_EQ(Scores().GetHighScore(own->storeID, ScoreType::Star), 3);
    EXPECT_EQ(Scores().TotalStars(), starsBefore);
}

}  // namespace
