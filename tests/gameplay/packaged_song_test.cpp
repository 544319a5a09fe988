// Every packaged song, played by the listening mode: set up from the catalogue, twice through the song
// without a miss, at a sensible speed; and the run's summary figures.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine/log.h"
#include "engine/resources.h"
#include "data/profile_helper.h"
#include "gameplay/game_links.h"
#include "gameplay/packaged_song.h"
#include "gameplay/run_summary.h"
#include "tests/gameplay/play_fixture.h"

namespace Kesto::Orvane::Testing {
namespace {

std::vector<std::string> PackagedSongs() {
    std::vector<std::string> ids;
    const std::filesystem::path folder = std::filesystem::path(ORVANE_SOURCE_DIR_FOR_TESTS) / "assets" / "songs";
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".json") ids.push_back(entry.path().stem().string());
    std::sort(ids.begin(), ids.end());
    return ids;
}

class PackagedSongTest : public PlayFixture, public ::testing::WithParamInterface<std::string> {};

TEST_P(PackagedSongTest, ListeningModePlaysItTwiceThroughWithoutAMiss) {
    Engine::LogCapture log;
    const auto song = LoadPackagedSong(world->GetResources(), GetParam());
    ASSERT_TRUE(song);
    ASSERT_GT(song->tileSet->titledata->size(), 9u);
    EXPECT_EQ(song->level->songData->storeID, GetParam());
    EXPECT_GT(song->level->songData->maxBPM, 0.0f);  // from the catalogue

    FrameTimes times;
    gameplay->frameTimes = &times;
    gameplay->Initialize();
    gameplay->SetLevelData(song->level);
    gameplay->SetTilesData(song->tileSet.get());
    ASSERT_EQ(gameplay->GetTotalTitles(), static_cast<std::int32_t>(song->tileSet->titledata->size()));
    gameplay->PrepareNewGame();
    field->PlayAutoGame();
    const float rowsPerSecond = gameplay->GetCurrentSpeed();
    EXPECT_GE(rowsPerSecond, 1.5f);
    EXPECT_LE(rowsPerSecond, 6.0f);

    const std::int32_t target = 2 * gameplay->GetTotalTitles() + 1;
    // The field scrolls by rows: a long tile takes as many rows as it is long.
    const double tickPerTile = std::max(1, song->level->songData->tickPerTile);
    double rows = 0.0;
    for (const TileData& tile : *song->tileSet->titledata) rows += std::max(1.0, tile.durationInTicks / tickPerTile);
    const double rowsToPlay = 2.0 * rows + 1.0;
    bool failed = false;
    ASSERT_TRUE(StepUntil(
        [&] {
            failed = failed || gameplay->CurrentGameStage() != GameState::AutoPlay;
            return failed || gameplay->numTileConsumed >= target;
        },
        2.5 * rowsToPlay / rowsPerSecond + 10.0));
    EXPECT_FALSE(failed);
    EXPECT_EQ(gameOvers, 0);

    const Engine::Json::Value summary = RunSummary(*gameplay, times);
    EXPECT_EQ(summary["storeID"], GetParam());
    EXPECT_EQ(summary["state"], "AutoPlay");
    EXPECT_GE(summary["tilesPlayed"].get<std::int32_t>(), target);  // both tiles of a dual pair may come in one frame
    EXPECT_EQ(summary["score"], 0);
    EXPECT_GT(summary["frames"].get<std::uint64_t>(), 60u);
    EXPECT_LE(summary["logicMicros"]["median"].get<double>(), summary["logicMicros"]["p99"].get<double>());
    EXPECT_LE(summary["logicMicros"]["p99"].get<double>(), summary["logicMicros"]["max"].get<double>());
}

INSTANTIATE_TEST_SUITE_P(Songs, PackagedSongTest, ::testing::ValuesIn(PackagedSongs()),
                         [](const auto& testInfo) { return testInfo.param; });

TEST(PackagedSongLoad, AnUnknownOrUnsafeNameIsRefused) {
    Engine::World world;
    for (const char* id : {"no_such_song", "../store"}) {
        Engine::LogCapture log;
        EXPECT_FALSE(LoadPackagedSong(world.GetResources(), id)) << id;
    }
}

TEST(FrameTimesTest, PercentilesOfTheRecordedFrames) {
    FrameTimes times;
    EXPECT_EQ(times.Median(), 0.0);
    for (int i = 1; i <= 100; ++i) times.Record(static_cast<double>(i));
    times.Record(50000.0);  // beyond the histogram: counted in its last bucket
    EXPECT_EQ(times.Count(), 101u);
    EXPECT_EQ(times.Median(), 51.0);
    EXPECT_EQ(times.Percentile(0.99), 100.0);
    EXPECT_EQ(times.Percentile(1.0), static_cast<double>(FrameTimes::MAX_MICROS));
    EXPECT_EQ(times.Max(), 50000.0);
    FrameTimes fast;
    fast.Record(0.4);
    EXPECT_EQ(fast.Median(), 0.4);  // not the bucket's whole microsecond
}

}  // namespace
}  // namespace Kesto::Orvane::Testing

namespace Kesto::Orvane::Testing {
namespace {

TEST(GameRunLinksTest, BonusTilesPayIntoTheProfile) {
    Engine::World world;
    Engine::LogCapture log;
    ProfileHelper& profile = ProfileHelper::Instance();
    profile.InitializeUserData();
    ASSERT_TRUE(profile.IsInit());
    const std::int32_t diamonds = profile.CurrentDiamond();
    const std::int32_t lives = profile.CurrentLife();
    const RunLinks links = GameRunLinks();
    links.addBonus(false);
    EXPECT_EQ(profile.CurrentDiamond(), diamonds + 1);
    EXPECT_EQ(profile.CurrentLife(), lives);
    links.addBonus(true);
    EXPECT_EQ(profile.CurrentLife(), lives + 1);
    EXPECT_EQ(links.highScore("no_such_song"), 0);
}

}  // namespace
}  // namespace Kesto::Orvane::Testing
