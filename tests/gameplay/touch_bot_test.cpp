// The touch bot on the real play screen: every song of the catalogue twice through without a miss at the
// game's own configuration, faster once it has come round again, and a planned miss that ends the run there.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "audio/capturing_audio_plugin.h"
#include "data/game_manager.h"
#include "data/store_data_model.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "engine/world.h"
#include "gameplay/in_game_ui_controller.h"
#include "gameplay/orvane_game_play.h"
#include "gameplay/play_scene.h"
#include "gameplay/run_summary.h"
#include "gameplay/touch_bot.h"

namespace Kesto::Orvane::Testing {
namespace {

// The store ids of the catalogue, in its order.
std::vector<std::string> CatalogueSongs() {
    Engine::World world;
    Engine::LogCapture log;
    std::vector<std::string> ids;
    StoreDataModel store;
    const auto csv = world.GetResources().LoadText("store");
    if (csv && ParseStoreData(*csv, store))
        for (const auto& song : store.listAllSongs)
            if (song) ids.push_back(song->storeID);
    return ids;
}

// A world with the game's packaged configuration and the play screen of one song, played by the bot.
class BotRun {
public:
    explicit BotRun(const std::string& storeID, std::int32_t missAfter = 0) {
        world = std::make_unique<Engine::World>();
        world->Services().Register<Utils::IAudioPlugin>(&plugin);
        plugin.loaded = true;
        GameManager::Instance().LoadGameConfigDataFromLocal();
        PlaySceneOptions options;
        options.storeID = storeID;
        options.bot = true;
        options.botMissAfter = missAfter;
        options.links.logAchievement = [this](std::string_view key, std::int32_t) {
            if (key == "totalMiss") ++wrongTouches;
        };
        RegisterPlayScene(*world, options);
        world->LoadScene(PLAY_SCENE);
        // The scene loads between frames and prepares its run on its first one.
        for (int i = 0; i < 2; ++i) world->Step(1.0f / 60.0f);
        gameplay = OrvaneGamePlay::Instance();
        if (gameplay) gameOver = gameplay->OnGameOver.Subscribe([this] { ++gameOvers; });
    }
    ~BotRun() {
        gameOver.Reset();
        world.reset();
    }
    // Steps until `done` holds or the run is over; false when `seconds` of frames did not do it.
    bool StepUntil(const std::function<bool()>& done, double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60.0); ++i) {
            if (done()) return true;
            world->Step(1.0f / 60.0f);
        }
        return done();
    }

    Utils::CapturingAudioPlugin plugin;
    std::unique_ptr<Engine::World> world;
    OrvaneGamePlay* gameplay = nullptr;
    Engine::Subscription gameOver;
    int gameOvers = 0;
    int wrongTouches = 0;
};

class CatalogueBotTest : public ::testing::TestWithParam<std::string> {};

TEST_P(CatalogueBotTest, PlaysTheSongTwiceThroughWithoutAMiss) {
    Engine::LogCapture log;
    BotRun run(GetParam());
    ASSERT_NE(run.gameplay, nullptr);
    OrvaneGamePlay& play = *run.gameplay;
    const std::int32_t tiles = play.GetTotalTitles();
    ASSERT_GT(tiles, 0);
    const std::int32_t target = 2 * tiles;
    const auto over = [&] { return play.CurrentGameStage() == GameState::GameOver || run.gameOvers > 0; };
    // Twice the song's length at its written tempo, with room to spare: the speed never drops below it.
    const TileData& last = play.listTilesData->back();
    const double songSeconds = last.startTime + last.duration;
    ASSERT_TRUE(run.StepUntil([&] { return over() || play.numTileConsumed >= target; }, 3.0 * songSeconds + 10.0))
        << "played " << play.numTileConsumed << " of " << target;
    EXPECT_FALSE(over()) << "speed " << play.GetCurrentSpeed() << " max " << play.maxRunSpeed << " after "
                         << play.numTileConsumed << " of " << target << " tiles";
    EXPECT_EQ(play.CurrentGameStage(), GameState::Playing);
    EXPECT_EQ(run.wrongTouches, 0);
    EXPECT_GT(play.speedAtFirstTouch, 0.0f);
    // Once the song has come round again the speed has risen (the third star ends the first pass).
    EXPECT_GE(play.currentNumStar, 3);
    EXPECT_GT(play.GetCurrentSpeed(), play.speedAtFirstTouch * 1.05f)
        << "the speed did not rise as the song repeated; max " << play.maxRunSpeed;

    FrameTimes times;
    const Engine::Json::Value summary = RunSummary(play, times);
    const auto& shares = summary["judgements"];
    EXPECT_EQ(shares["perfect"].get<int>() + shares["great"].get<int>() + shares["cool"].get<int>(), 100);
    // Every touch lands on the judgement line.
    EXPECT_EQ(shares["perfect"], 100);
    EXPECT_EQ(summary["startSpeed"].get<float>(), play.speedAtFirstTouch);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, CatalogueBotTest, ::testing::ValuesIn(CatalogueSongs()),
                         [](const auto& testInfo) { return testInfo.param; });

TEST(TouchBotTest, ThePlannedMissEndsTheRunAtThatTile) {
    Engine::LogCapture log;
    const std::string song = CatalogueSongs().at(0);
    for (const std::int32_t k : {1, 7}) {
        SCOPED_TRACE(k);
        BotRun run(song, k);
        ASSERT_NE(run.gameplay, nullptr);
        ASSERT_TRUE(run.StepUntil([&] { return run.gameOvers > 0; }, 60.0));
        EXPECT_EQ(run.gameplay->numTileConsumed, k - 1);
        EXPECT_EQ(run.gameOvers, 1);
    }
}

}  // namespace
}  // namespace Kesto::Orvane::Testing
