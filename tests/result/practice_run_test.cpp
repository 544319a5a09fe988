// Practice runs through the real play and result screens: nothing is spent or kept, the screens say
// so, the speed follows the chosen share and the ramp switch; and the timing line of the result screen
// from the judgements of a run.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "engine/files.h"
#include "engine/stored_settings.h"
#include "flow/main_game_scene_controller.h"
#include "flow/pause_popup.h"
#include "flow/practice.h"
#include "flow/result_scene_controller.h"
#include "gameplay/note_effects.h"
#include "gameplay/orvane_game_play.h"
#include "gameplay/run_summary.h"
#include "tests/result/play_flow_world.h"
#include "ui/button.h"
#include "ui/label.h"

namespace {

using Kesto::Orvane::JudgementCounts;
using Kesto::Orvane::MainGameSceneController;
using Kesto::Orvane::PracticeOptions;
using Kesto::Orvane::ResultSceneController;
using Kesto::Orvane::ScoreType;
using ProjectConstants::Scenes;

constexpr const char* TEXTS =
    "Key,English\n"
    "result_highscore,Best\n"
    "practice_label,Practice {0}%\n"
    "result_timing,Perfect {0}% Great {1}% Cool {2}%\n";

class PracticeRun : public PlayFlow::PlayFlowWorld {
protected:
    PracticeRun() {
        Ui::Localization::Instance().LoadCsv(TEXTS);
        song = ChoosePackagedSong("fur_elise");
        song->speedModifier = 1.25f;  // the catalogue's values; the tile set leaves them out
        song->maxBPM = 4.0f * Tempo();
        Manager().StoreData().listAllSongs.push_back(song);
        SetWallet(2, 7);
    }

    float Tempo() {
        Engine::Resources& resources = world.GetResources();
        auto tiles = Kesto::Orvane::SaveBinarySongDataSystem::LoadTileDataFromResource(
            "fur_elise", [&resources](const std::string& path) { return resources.LoadText(path); });
        return tiles ? tiles->BPM : 0.0f;
    }
    MainGameSceneController& Play(double seconds = 1.2) {
        StepSeconds(seconds);
        MainGameSceneController* game = ControllerIn<MainGameSceneController>("MainGame");
        EXPECT_NE(game, nullptr);
        EXPECT_EQ(game->currentState, MainGameSceneController::UIState::TransitioningToGamePlay);
        return *game;
    }
    MainGameSceneController& Practice(PracticeOptions options) {
        EXPECT_TRUE(Kesto::Orvane::StartPracticeRun(song->storeID, options));
        return Play();
    }
    ResultSceneController& EndRun(MainGameSceneController& game) {
        game.gamelogic->ProcessGameOverEvent();
        StepFrames(3);
        ResultSceneController* screen = ControllerIn<ResultSceneController>("ResultUI");
        EXPECT_NE(screen, nullptr);
        return *screen;
    }
    // Every file of the data folder with its contents, once the pending saves are written.
    std::map<std::string, std::string> DataFiles() {
        Engine::Files::DrainWrites();
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(world.DataFolder())) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            files[entry.path().lexically_relative(world.DataFolder()).string()] = text.str();
        }
        return files;
    }
    bool Sent(const std::string& name) const {
        for (const PlayFlow::SentEvent& e : events)
            if (e.name == name) return true;
        return false;
    }
    // A correct touch judged at `screenY` (reference pixels from the top).
    static void Judge(MainGameSceneController& game, float screenY) {
        Kesto::Orvane::TouchCover touch;
        touch.position = {540.0f, screenY};
        game.gamelogic->PerfactSystemShow(&touch);
    }

    std::shared_ptr<Kesto::Orvane::SongDataModel> song;
};

TEST_F(PracticeRun, SpendsNothingKeepsNothingAndSaysSo) {
    // A new player: the first-run state must survive a practice too.
    world.Settings().Save();
    Profile().ListHighScore()->push_back({900, 1, 0, song->storeID});
    Scores().RefreshMetric();
    Profile().PushUserData(true);
    const auto before = DataFiles();
    events.clear();

    MainGameSceneController& game = Practice({75, true});
    ASSERT_NE(game.practiceLabel, nullptr);
    EXPECT_TRUE(game.practiceLabel->GetNode().IsActiveInHierarchy());
    EXPECT_EQ(game.practiceLabel->Text(), "Practice 75%");
    EXPECT_EQ(Profile().CurrentLife(), 2);

    game.gamelogic->links.addBonus(false);  // a diamond tile
    game.gamelogic->links.addBonus(true);   // a life tile
    SetRun(5000, 6);                        // far past the stored best: still not kept
    ResultSceneController& result = EndRun(game);
    EXPECT_EQ(world.SceneRoot("ContinuePopup"), nullptr);  // online with lives, yet no offer
    EXPECT_TRUE(result.lbPractice->GetNode().IsActiveInHierarchy());
    EXPECT_EQ(result.lbPractice->Text(), "Practice 75%");
    EXPECT_FALSE(result.lbTiming->GetNode().IsActiveSelf());  // nothing was judged
    StepSeconds(1.6);
    EXPECT_EQ(result.lbScore->Text(), "5000");
    EXPECT_EQ(result.lbHighScore->Text(), "Best 900");
    StepSeconds(0.8);
    ASSERT_TRUE(result.buttonsShown);
    EXPECT_TRUE(result.RetryBtn->GetNode().IsActiveSelf());

    // Its replay is the same practice, and still free.
    Tap(*result.RetryBtn);
    MainGameSceneController& again = Play();
    EXPECT_TRUE(again.practiceLabel->GetNode().IsActiveInHierarchy());
    SetRun(0, 0);  // nothing scored: no life comes back either, as none was taken
    EndRun(again);
    StepSeconds(3.0);

    EXPECT_EQ(Profile().CurrentLife(), 2);
    EXPECT_EQ(Profile().CurrentDiamond(), 7);
    EXPECT_EQ(Scores().GetHighScore(song->storeID, ScoreType::Score), 900);
    EXPECT_EQ(Scores().GetHighScore(song->storeID, ScoreType::Star), 1);
    EXPECT_EQ(Scores().GetHighScore(song->storeID, ScoreType::Crown), 0);
    EXPECT_EQ(WelcomePanel(), -1);
    EXPECT_FALSE(Sent("Level Finished"));
    EXPECT_FALSE(Sent("Start Level"));
    EXPECT_EQ(DataFiles(), before);
    StepSeconds(1.6);
    EXPECT_EQ(Nav().countingEndGame, 0);  // practice results bring the rating prompt no nearer

    // The next start from the song list is a normal run again.
    Nav().OpenScene(Scenes::SongList);
    StepSeconds(0.5);
    Nav().OpenScene(Scenes::MainGame);
    MainGameSceneController& normal = Play();
    EXPECT_FALSE(normal.practiceLabel->GetNode().IsActiveInHierarchy());
    EXPECT_EQ(Profile().CurrentLife(), 1);
}

TEST_F(PracticeRun, ItsPauseMenuOffersThePlainRestartAndSpendsNoLife) {
    Ui::Localization::Instance().LoadCsv(std::string(TEXTS) +
                                         "pause_restart,Restart (1 life)\npause_restart_practice,Restart\n");
    MainGameSceneController& game = Practice({80, false});
    game.gamelogic->StartGame();  // past the start tile: the back key now pauses
    StepFrames(2);
    game.OnKeyBack();
    StepFrames(3);
    auto* menu = ControllerIn<Kesto::Orvane::PausePopUpController>(Kesto::Orvane::PausePopUpController::SCENE_NAME);
    ASSERT_NE(menu, nullptr);
    const Ui::Label* caption = menu->restartButton->GetNode().GetComponentInChildren<Ui::Label>();
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->Text(), "Restart");

    SetWallet(0, 7);  // no life is needed for it either
    Tap(*menu->restartButton);
    StepFrames(2);
    EXPECT_EQ(ControllerIn<Kesto::Orvane::PausePopUpController>(Kesto::Orvane::PausePopUpController::SCENE_NAME),
              nullptr);
    EXPECT_TRUE(Package().PopupNames().empty());
    EXPECT_EQ(game.currentState, MainGameSceneController::UIState::TransitioningToGamePlay);
    EXPECT_TRUE(game.IsPracticeRun());
    EXPECT_EQ(Profile().CurrentLife(), 0);
}

TEST_F(PracticeRun, LockedOrUnknownSongsAreRefused) {
    auto locked = std::make_shared<Kesto::Orvane::SongDataModel>(*song);
    locked->storeID = "locked";
    locked->starsToUnlock = 40;
    Manager().StoreData().listAllSongs.push_back(locked);
    EXPECT_FALSE(Kesto::Orvane::StartPracticeRun("locked", {}));
    EXPECT_FALSE(Kesto::Orvane::StartPracticeRun("nowhere", {}));
    StepSeconds(0.5);
    EXPECT_EQ(world.SceneRoot("MainGame"), nullptr);
    EXPECT_FALSE(Kesto::Orvane::PracticeMode::Instance().TakeArmed().has_value());

    // Bought, the same song may be practised; but not from the play screen itself, where the options
    // would otherwise wait for the next normal start.
    Profile().ListBoughtSongs()->push_back("locked");
    EXPECT_TRUE(Kesto::Orvane::StartPracticeRun("locked", {}));
    StepSeconds(0.5);
    ASSERT_EQ(Package().CurrentScreen(), "MainGame");
    EXPECT_FALSE(Kesto::Orvane::StartPracticeRun(song->storeID, {}));
    EXPECT_FALSE(Kesto::Orvane::PracticeMode::Instance().TakeArmed().has_value());
}

TEST_F(PracticeRun, SpeedIsTheChosenShareAndRisesOnlyWithTheRamp) {
    FinishFirstRun();
    Nav().OpenScene(Scenes::MainGame);
    const float songStart = Play().gamelogic->targetSpeed;  // a normal run's start speed
    ASSERT_GT(songStart, 0.0f);

    struct Case {
        int percent;
        bool ramp;
        float share;  // after clamping
    };
    const Case cases[] = {{100, true, 1.0f}, {60, true, 0.6f}, {60, false, 0.6f}, {20, false, 0.5f}, {140, true, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.percent << "% ramp " << c.ramp);
        Nav().OpenScene(Scenes::SongList);
        StepSeconds(0.5);
        MainGameSceneController& game = Practice({c.percent, c.ramp});
        Kesto::Orvane::OrvaneGamePlay& run = *game.gamelogic;
        const float start = songStart * c.share;
        EXPECT_NEAR(run.targetSpeed, start, start * 1e-4f);
        if (!c.ramp) {
            EXPECT_FLOAT_EQ(run.GetCurrentSpeed(), start);  // no lead-in either
        }

        // Reach the third star: a normal run speeds up from here on, and so does a practice with its ramp.
        for (int star = 0; star < 3; ++star) {
            run.numTileConsumed = run.starRecords[star];
            run.isIncreasingSpeed = false;
            run.IncreaseAndShowScore(1);
        }
        EXPECT_EQ(Kesto::Orvane::Counter::GetQuantity(Kesto::Orvane::Counter::KeyStar), 3);
        EXPECT_EQ(run.targetSpeed > start * 1.001f, c.ramp);
        EXPECT_EQ(run.isIncreasingSpeed, c.ramp);
    }
}

TEST(JudgementShares, WholePercentagesAddUpToAHundred) {
    struct Case {
        JudgementCounts counts;
        int perfect, great, cool;
    };
    const Case cases[] = {
        {{0, 0, 0}, 0, 0, 0},    {{3, 0, 0}, 100, 0, 0}, {{5, 3, 2}, 50, 30, 20},  {{1, 1, 1}, 34, 33, 33},
        {{1, 1, 4}, 17, 17, 66}, {{2, 1, 0}, 67, 33, 0}, {{199, 1, 0}, 100, 0, 0}, {{1, 0, 199}, 1, 0, 99},
    };
    for (const Case& c : cases) {
        const auto shares = Kesto::Orvane::SharesOf(c.counts);
        SCOPED_TRACE(testing::Message() << c.counts.perfect << "/" << c.counts.great << "/" << c.counts.cool);
        EXPECT_EQ(shares.perfect, c.perfect);
        EXPECT_EQ(shares.great, c.great);
        EXPECT_EQ(shares.cool, c.cool);
    }
}

TEST_F(PracticeRun, ResultScreenShowsTheTimingOfTheRunJudgementsOnly) {
    FinishFirstRun();
    AdvertsOverTheNetwork();
    network.online = false;  // and no diamonds: no continue offer, each run ends at the result screen
    SetWallet(5, 0);
    Nav().OpenScene(Scenes::MainGame);
    MainGameSceneController& first = Play();
    Judge(first, 1440.0f);  // Perfect: on the judgement line
    SetRun(10, 0);
    EndRun(first);

    Nav().OpenScene(Scenes::SongList);
    StepSeconds(0.5);
    Nav().OpenScene(Scenes::MainGame);
    MainGameSceneController& game = Play();
    for (int i = 0; i < 6; ++i) Judge(game, 1440.0f);
    for (int i = 0; i < 3; ++i) Judge(game, 1100.0f);  // Great: 340 above the line
    Judge(game, 300.0f);                               // Cool: far above it
    const JudgementCounts counts = game.RunJudgements();
    EXPECT_EQ(counts.perfect, 6);
    EXPECT_EQ(counts.great, 3);
    EXPECT_EQ(counts.cool, 1);
    SetRun(120, 1);
    ResultSceneController& result = EndRun(game);
    EXPECT_TRUE(result.lbTiming->GetNode().IsActiveInHierarchy());
    EXPECT_EQ(result.lbTiming->Text(), "Perfect 60% Great 30% Cool 10%");
}

}  // namespace
