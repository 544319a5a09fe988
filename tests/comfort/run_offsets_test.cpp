// The player's offsets in a run: a tile's notes are placed at the moment of the touch that plays it plus
// the sound offset (not at the frame that handles the touch), and the scrolling field is drawn the
// visual offset behind the song clock while touches are judged at the clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "audio/audio_manager.h"
#include "audio/play_offsets.h"
#include "engine/stored_settings.h"
#include "tests/gameplay/play_fixture.h"
#include "ui/button.h"
#include "ui/ui_input.h"

namespace Kesto::Orvane::Testing {
namespace {

class RunOffsetsTest : public PlayFixture, public ::testing::WithParamInterface<int> {
protected:
    RunOffsetsTest() {
        plugin.clock = [this] { return world->GetTime().RealtimeSinceStartup(); };
    }
    double Now() const { return world->GetTime().RealtimeSinceStartup(); }
};

TEST_P(RunOffsetsTest, ATilesNoteIsPlacedAtItsTouchPlusTheSoundOffset) {
    const int offsetMs = GetParam();
    world->Settings().SetInt(Utils::PlayOffsets::AUDIO_OFFSET_SETTING, offsetMs);
    Load(Plain(20));
    StartRun();
    ASSERT_EQ(gameplay->CurrentGameStage(), GameState::Playing);
    for (int n = 0; n < 3; ++n) {
        NoteSimple* next = field->GetLastNoteCanTouch();
        ASSERT_NE(next, nullptr);
        const int pitch = next->data->notes.front().nodeID;
        // The finger lands 4 ms after the last frame began; the game handles it at the next frame.
        const double touchedAt = Now() + 0.004;
        world->GetInput().QueueTouch(0, Engine::TouchPhase::Began, field->FieldToScreen(Middle(*next)), touchedAt);
        plugin.calls.clear();
        Step();
        world->GetInput().QueueTouch(0, Engine::TouchPhase::Ended, field->FieldToScreen(Middle(*next)), Now());
        Step();
        const auto notes = plugin.Named("synth_noteOn");
        ASSERT_EQ(notes.size(), 1u) << n;
        EXPECT_EQ(notes[0].key, pitch);
        EXPECT_NEAR(notes[0].due, touchedAt + offsetMs / 1000.0, 1e-6) << n;
        EXPECT_NEAR(notes[0].at, touchedAt - 0.004 + 1.0 / 60.0, 1e-6) << n;  // asked for in the frame after
    }
}

INSTANTIATE_TEST_SUITE_P(SoundOffsets, RunOffsetsTest, ::testing::Values(0, 50, -30));

// Two tiles played within one frame, by two fingers or by two column keys: each tile's notes are placed
// at its own touch, not at the frame's latest.
enum class PlayedBy { Fingers, Keys };

class ClockedPlayTest : public PlayFixture {
protected:
    ClockedPlayTest() {
        plugin.clock = [this] { return world->GetTime().RealtimeSinceStartup(); };
    }
    double Now() const { return world->GetTime().RealtimeSinceStartup(); }
};

class TouchMomentTest : public ClockedPlayTest, public ::testing::WithParamInterface<PlayedBy> {
protected:
    void Press(const NoteSimple& tile, int finger, bool down, double at) {
        Engine::Input& input = world->GetInput();
        if (GetParam() == PlayedBy::Keys)
            input.QueueKey(Engine::ColumnKey(tile.indexColumn), down, at);
        else
            input.QueueTouch(finger, down ? Engine::TouchPhase::Began : Engine::TouchPhase::Ended,
                             field->FieldToScreen(Middle(tile)), at);
    }
};

TEST_P(TouchMomentTest, TwoTilesPlayedInOneFrameSoundAtTheirOwnTouches) {
    Load(Plain(20));
    StartRun();
    ASSERT_EQ(gameplay->CurrentGameStage(), GameState::Playing);
    bool leftward = false;  // a pair whose second tile lies in a lower column than the first
    for (int pair = 0; pair < 6; ++pair) {
        const std::vector<NoteSimple*>& active = field->ActiveNotes();
        const auto first = std::find(active.begin(), active.end(), field->GetLastNoteCanTouch());
        ASSERT_TRUE(first != active.end() && first + 1 != active.end()) << pair;
        NoteSimple& a = **first;
        NoteSimple& b = **(first + 1);
        // Both on screen, the first still to play.
        ASSERT_TRUE(StepUntil([&] { return field->FieldToScreen(Middle(b)).y > 240.0f; }, 2.0)) << pair;
        ASSERT_EQ(gameplay->CurrentGameStage(), GameState::Playing) << pair;
        leftward = leftward || b.indexColumn < a.indexColumn;
        const int pitchA = a.data->notes.front().nodeID;
        const int pitchB = b.data->notes.front().nodeID;
        const double touchA = Now() + 0.003;
        const double touchB = touchA + 0.008;
        Press(a, 0, true, touchA);
        Press(b, 1, true, touchB);
        plugin.calls.clear();
        Step();
        Press(a, 0, false, Now());
        Press(b, 1, false, Now());
        Step();
        const auto notes = plugin.Named("synth_noteOn");
        ASSERT_EQ(notes.size(), 2u) << pair;
        EXPECT_EQ(notes[0].key, pitchA) << pair;
        EXPECT_NEAR(notes[0].due, touchA, 1e-6) << pair;
        EXPECT_EQ(notes[1].key, pitchB) << pair;
        EXPECT_NEAR(notes[1].due, touchB, 1e-6) << pair;
        ASSERT_EQ(gameplay->CurrentGameStage(), GameState::Playing) << pair;
    }
    EXPECT_TRUE(leftward);  // the keys' order of handling is put to the test, not only their columns
}

INSTANTIATE_TEST_SUITE_P(Inputs, TouchMomentTest, ::testing::Values(PlayedBy::Fingers, PlayedBy::Keys),
                         [](const ::testing::TestParamInfo<PlayedBy>& param) {
                             return param.param == PlayedBy::Keys ? "Keys" : "Fingers";
                         });

// The listening mode plays by itself: a finger held on the field lends its old stamp to none of its notes.
TEST_F(ClockedPlayTest, ListeningModeNotesSoundNowWhileAFingerIsHeld) {
    Load(Plain(20));
    field->PlayAutoGame();
    ASSERT_EQ(gameplay->CurrentGameStage(), GameState::AutoPlay);
    const double heldSince = Now() + 0.004;
    // A finger held beside the tiles (no tile under it), out of the way of play.
    world->GetInput().QueueTouch(0, Engine::TouchPhase::Began, {540.0f, -400.0f}, heldSince);
    plugin.calls.clear();
    ASSERT_TRUE(StepUntil([&] { return !plugin.Named("synth_noteOn").empty(); }, 1.0));
    const auto notes = plugin.Named("synth_noteOn");
    ASSERT_LT(notes[0].at - heldSince, Utils::AudioManager::MAX_TAP_AGE);  // the stamp would still count
    EXPECT_NEAR(notes[0].due, notes[0].at, 1e-9);
    EXPECT_EQ(gameplay->CurrentGameStage(), GameState::AutoPlay);
}

class VisualOffsetTest : public PlayFixture {};

TEST_F(VisualOffsetTest, TheFieldIsDrawnBehindTheSongClockWhileTouchesStayOnIt) {
    world->Settings().SetInt(Utils::PlayOffsets::VISUAL_OFFSET_SETTING, 100);
    Load(Plain(20));
    EXPECT_FLOAT_EQ(gameplay->visualOffsetSeconds, 0.1f);
    StartRun();
    PlayAlong(20);
    ASSERT_EQ(gameplay->CurrentGameStage(), GameState::Playing);
    const float speed = gameplay->GetCurrentSpeed();
    Engine::Camera& camera = field->NoteCamera();

    const float drawn = camera.position.y;  // as the frame was drawn
    gameplay->visualOffsetSeconds = 0.0f;
    Step();
    const float clock = camera.position.y;  // one frame further, without the offset
    EXPECT_NEAR(clock - drawn, speed / 60.0f + speed * 0.1f, 1e-4f);
    Step();
    EXPECT_NEAR(camera.position.y - clock, speed / 60.0f, 1e-4f);  // no shift left behind
}

TEST_F(VisualOffsetTest, TheOffsetsLeaveWithTheRun) {
    world->Settings().SetInt(Utils::PlayOffsets::AUDIO_OFFSET_SETTING, 80);
    Load(Plain(20));
    EXPECT_FLOAT_EQ(Utils::AudioManager::Instance().soundOffset, 0.08f);
    gameplay->GetNode().SetActive(false);  // the play screen goes away
    EXPECT_FLOAT_EQ(Utils::AudioManager::Instance().soundOffset, 0.0f);
}

class ButtonOverFieldTest : public PlayFixture {
protected:
    double Now() const { return world->GetTime().RealtimeSinceStartup(); }
};

TEST_F(ButtonOverFieldTest, ATouchOnAButtonOverTheFieldIsTheButtonsAlone) {
    Load(Plain(20));
    StartRun();
    ASSERT_EQ(gameplay->CurrentGameStage(), GameState::Playing);
    NoteSimple* next = field->GetLastNoteCanTouch();
    ASSERT_NE(next, nullptr);
    const Engine::Vec2 screen = field->FieldToScreen(Middle(*next));
    Ui::UiInput::Instance();
    Engine::Node& node = world->Root().AddChild("PauseButton");
    node.renderLayer = 0;
    node.transform.position = screen;
    Ui::Button& button = node.AddComponent<Ui::Button>();
    button.size = {200.0f, 200.0f};
    int clicks = 0;
    auto subscription = button.onClick.Subscribe([&clicks] { ++clicks; });
    Step();

    world->GetInput().QueueTouch(0, Engine::TouchPhase::Began, screen, Now());
    Step();
    world->GetInput().QueueTouch(0, Engine::TouchPhase::Ended, screen, Now());
    Step();
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(next->GetFinish());
    EXPECT_EQ(gameplay->CurrentGameStage(), GameState::Playing);

    // Beside the button the same tile still plays.
    node.SetActive(false);
    TapField(Middle(*next));
    EXPECT_TRUE(next->GetFinish());
}

}  // namespace
}  // namespace Kesto::Orvane::Testing
