// The listening mode plays by itself and earns nothing: no achievement counts for its presses.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/gameplay/play_fixture.h"

namespace Kesto::Orvane::Testing {
namespace {

class ListeningTest : public PlayFixture {};

TEST_F(ListeningTest, ItsPressesEarnNoAchievementCounts) {
    std::map<std::string, int> logged;
    gameplay->links.logAchievement = [&](std::string_view key, std::int32_t value) { logged[std::string(key)] += value; };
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

} // namespace
} // namespace Kesto::Orvane::Testing
