// The listening mode plays by itself and earns nothing: no achievement counts for its presses.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "audio/audio_manager.h"
#include "audio/midi_player.h"
#include "tests/gameplay/play_fixture.h"

namespace Kesto::Orvane::Testing {
namespace {

class ListeningTest : public PlayFixture {};

TEST_F(ListeningTest, ItsPressesEarnNoAchievementCounts) {
    std::map<std::string, int> logged;
    gameplay->links.logAchievement = [&](std::string_view key, std::int32_t value) {
        logged[std::string(key)] += value;
    };
    std::vector<TileSpec> tiles = Plain(12);
    tiles[3].type = TileType::LongNote;
    tiles[3].rows = 2.0f;
    Load(tiles);
    Step(61);
    field->PlayAutoGame();
    ASSERT_TRUE(StepUntil([&] { return gameplay->numTileConsumed >= 20; }, 30.0));
    EXPECT_EQ(gameplay->CurrentGameStage(), GameState::AutoPlay);
    EXPECT_TRUE(logged.empty()) << logged.begin()->first;

    // The player's own run counts again.
    gameplay->PrepareNewGame();
    StartRun();
    PlayAlong(120);
    EXPECT_GT(logged["totalNoteHit"], 0);
}

}  // namespace
}  // namespace Kesto::Orvane::Testing

namespace Kesto::Orvane::Testing {
namespace {

TEST_F(ListeningTest, TheMouseHeldOnTheFieldLeavesItsLongTilesAlone) {
    std::vector<TileSpec> tiles = Plain(12);
    tiles[2].type = TileType::LongNote;
    tiles[2].rows = 4.0f;
    tiles[2].pitch = 50;
    Load(tiles);
    Step(61);
    field->PlayAutoGame();
    NoteMulti* multi = nullptr;
    for (NoteSimple* note : field->ActiveNotes())
        if (note->isLongNote) multi = static_cast<NoteMulti*>(note);
    ASSERT_NE(multi, nullptr);
    ASSERT_TRUE(StepUntil([&] { return multi->GetFinish(); }, 10.0));

    // The mouse goes down on the background two columns away, in the long tile's row, and stays there.
    const float x = static_cast<float>((multi->indexColumn + 2) % 4) * InGameUIController::tileWidth + 136.0f;
    Down({x, multi->Bottom() + 240.0f});
    Step();
    const float before = multi->cacheYHeight;
    float scrolled = 0.0f;
    for (int i = 0; i < 10 && !multi->IsMoveCompleted(); ++i) {
        Step();
        scrolled += field->cacheDeltaMove.y;
    }
    ASSERT_FALSE(multi->IsMoveCompleted());
    EXPECT_NEAR(multi->cacheYHeight - before, scrolled, 1.0f);  // grown by the scroll alone

    // Letting go silences nothing of the tile: its waiting notes still wait or have sounded.
    const auto sounded = [this] {
        return std::count_if(plugin.calls.begin(), plugin.calls.end(), [](const Utils::PluginCall& call) {
            return call.name.starts_with("synth_noteOn") || call.name.starts_with("pool_play");
        });
    };
    const std::size_t waiting = Utils::MidiPlayer::Instance().WaitingNotes();
    const auto soundedBefore = sounded();
    Up();
    Step();
    EXPECT_GE(Utils::MidiPlayer::Instance().WaitingNotes() + static_cast<std::size_t>(sounded() - soundedBefore),
              waiting);
    EXPECT_EQ(gameplay->CurrentGameStage(), GameState::AutoPlay);
}

}  // namespace
}  // namespace Kesto::Orvane::Testing
