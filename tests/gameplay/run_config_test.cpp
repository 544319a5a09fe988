// The run and the game's configuration: what the configuration sets reaches the run, and a run's speed
// limit holds from its first run on.

#include <gtest/gtest.h>

#include "data/game_manager.h"
#include "engine/log.h"
#include "tests/gameplay/play_fixture.h"

namespace Kesto::Orvane::Testing {
namespace {

class RunConfigTest : public PlayFixture {};

TEST_F(RunConfigTest, TheGamesConfigurationReachesTheRun) {
    auto configured = std::make_shared<GameConfigModel>();
    configured->maxContinuePerGame = 1;
    configured->startingPriceToContinue = 5;
    configured->maxRectTouch = 0.3f;
    configured->defaultSpeedTable = {1.0f, 1.4f, 1.6f, 1.8f, 2.0f, 0.1f};
    GameManager::Instance().configs = configured;

    Load(Plain(12));
    // A song without a speed table of its own takes the configured default.
    gameplay->CachedLevelData()->songData->speedPerStar.reset();
    gameplay->PrepareNewGame();
    EXPECT_EQ(gameplay->config, configured);
    ASSERT_TRUE(gameplay->speedTableNotes);
    EXPECT_EQ(*gameplay->speedTableNotes, configured->defaultSpeedTable);
    EXPECT_EQ(gameplay->GetPriceForContinuePlaying(), 5);
    EXPECT_EQ(field->maxRect, 0.3f);
    EXPECT_TRUE(gameplay->CanContinue());
    gameplay->numContinue = 1;
    EXPECT_FALSE(gameplay->CanContinue());

    // A configuration that arrives later (the content server's) is the next run's.
    auto remote = std::make_shared<GameConfigModel>(*configured);
    remote->maxContinuePerGame = 4;
    GameManager::Instance().configs = remote;
    gameplay->PrepareNewGame();
    EXPECT_EQ(gameplay->config, remote);
}

TEST_F(RunConfigTest, AFirstRunOfAFastSongClimbsToItsOwnStartSpeed) {
    // Four tiles a second, allowed up to eight: the opening ramp climbs from 2 to 4 rows a second.
    Load(Plain(60), 240.0f, 480.0f);
    ASSERT_FLOAT_EQ(gameplay->maxRunSpeed, 8.0f);
    StartRun();
    PlayAlong(4 * 60);
    ASSERT_EQ(gameplay->CurrentGameStage(), GameState::Playing);
    EXPECT_FLOAT_EQ(gameplay->GetCurrentSpeed(), 4.0f);
}

}  // namespace
}  // namespace Kesto::Orvane::Testing
