// The run's feedback over a real field: the count of tiles in a row and what breaks it, the bar toward
// the next star and crown, a burst per played tile, and the wrong touch's clashing note and shake, which
// calm effects leave out.

#include <gtest/gtest.h>

#include <algorithm>

#include "gameplay/run_feedback.h"
#include "tests/gameplay/play_fixture.h"
#include "ui/accessibility.h"

namespace Kesto::Orvane::Testing {
namespace {

class RunFeedbackTest : public PlayFixture {
protected:
    RunFeedbackTest() {
        feedback = &world->Root().AddChild("Feedback").AddComponent<RunFeedback>();
        feedback->gameplay = gameplay;
        feedback->field = field;
    }
    void PlayNext() {
        NoteSimple* next = field->GetLastNoteCanTouch();
        ASSERT_NE(next, nullptr);
        TapField(Middle(*next));
    }
    void TouchBeside() {
        NoteSimple* next = field->GetLastNoteCanTouch();
        ASSERT_NE(next, nullptr);
        const float column = std::floor(next->Left() / InGameUIController::tileWidth);
        const float wrong = std::fmod(column + 2.0f, 4.0f);
        TapField({(wrong + 0.5f) * InGameUIController::tileWidth, next->Bottom() + 240.0f});
    }
    int Sounded(int key) const {
        const std::vector<int> keys = SoundedKeys();
        return static_cast<int>(std::count(keys.begin(), keys.end(), key));
    }

    RunFeedback* feedback = nullptr;
};

TEST_F(RunFeedbackTest, TheCountGrowsWithEachTileAndAFailureBreaksIt) {
    Load(Plain(30));
    EXPECT_FALSE(feedback->BarShown());  // before the start tile
    StartRun();
    PlayNext();
    PlayNext();
    EXPECT_EQ(feedback->Combo(), 2);
    EXPECT_TRUE(feedback->BarShown());
    EXPECT_GE(feedback->ActiveBursts(), 1);
    Step(20);
    EXPECT_EQ(feedback->ActiveBursts(), 0);  // each burst is short

    TouchBeside();
    Step();
    EXPECT_EQ(feedback->Combo(), 0);
    ASSERT_TRUE(StepUntil([&] { return gameOvers == 1; }, 3.0));
    // Continued: the count starts again from the next tile.
    gameplay->ContinueGame(false);
    Step(40);
    for (int i = 0; i < 3; ++i) PlayNext();
    EXPECT_EQ(feedback->Combo(), 3);
}

TEST_F(RunFeedbackTest, TheBarFillsTowardTheNextStarThenTheCrowns) {
    Load(Plain(30));  // a star every ten tiles, the crowns after the third
    StartRun();
    for (int i = 0; i < 5; ++i) PlayNext();
    Step();
    EXPECT_EQ(feedback->Combo(), 5);
    EXPECT_NEAR(feedback->Progress(), 0.5f, 0.11f);
    EXPECT_FALSE(feedback->TowardCrown());
    ASSERT_TRUE(PlayAlong(60 * 40, [&] { return gameplay->currentNumStar >= 3; }));
    Step();
    EXPECT_TRUE(feedback->TowardCrown());
    EXPECT_LT(feedback->Progress(), 0.5f);
}

TEST_F(RunFeedbackTest, TheListeningModeCountsNothingAndShowsNoBar) {
    Load(Plain(30));
    field->PlayAutoGame();
    ASSERT_TRUE(StepUntil([&] { return gameplay->numTileConsumed >= 6; }, 10.0));
    Step();
    EXPECT_EQ(feedback->Combo(), 0);
    EXPECT_FALSE(feedback->BarShown());
}

TEST_F(RunFeedbackTest, AWrongTouchClashesAndShakesTheFieldUnlessEffectsAreCalm) {
    for (const bool calm : {false, true}) {
        SCOPED_TRACE(calm ? "calm" : "full");
        Ui::Accessibility::SetReduceFlashing(calm);
        Load(Plain(30));
        StartRun();
        PlayNext();
        const float homeX = field->NoteCamera().position.x;
        const int clashes = Sounded(InGameUIController::PIANO_NOTE_GAME_OVER + RunFeedback::WRONG_NOTE_CLASH);
        TouchBeside();
        Step(2);
        EXPECT_EQ(Sounded(InGameUIController::PIANO_NOTE_GAME_OVER + RunFeedback::WRONG_NOTE_CLASH), clashes + 1);
        float widest = 0.0f;
        for (int i = 0; i < 30; ++i) {
            widest = std::max(widest, std::abs(field->NoteCamera().position.x - homeX));
            Step();
        }
        if (calm)
            EXPECT_EQ(widest, 0.0f);
        else
            EXPECT_GT(widest, RunFeedback::SHAKE_SCENE_UNITS * 0.3f);
        EXPECT_EQ(field->NoteCamera().position.x, homeX);  // the field is back where it was
        ASSERT_TRUE(
            StepUntil([&] { return gameplay->CurrentGameStage() == GameState::GameOver && !field->IsFailing(); }, 3.0));
    }
    Ui::Accessibility::SetReduceFlashing(false);
}

}  // namespace
}  // namespace Kesto::Orvane::Testing
