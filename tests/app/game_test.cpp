// The whole game in one process on the headless platform: the splash screen while the game loads, the
// start-up screen after it, and its Play button opening the play screen for the catalogue's first song.

#include <gtest/gtest.h>

#include "app/game.h"
#include "app/startup_screen.h"
#include "audio/capturing_audio_plugin.h"
#include "data/game_manager.h"
#include "economy/lives_manager.h"
#include "engine/clock.h"
#include "engine/world.h"
#include "gameplay/orvane_game_play.h"
#include "gameplay/play_scene.h"
#include "platform/headless/runner.h"
#include "ui/screen_manager.h"

namespace {

class GameTest : public ::testing::Test {
protected:
    Engine::FakeClock clock;
    Headless::Graphics graphics;
    Orvane::Game game{{.clock = &clock, .graphics = &graphics}};
    Headless::Runner runner{game.GetWorld(), clock, graphics};

    std::string CurrentScreen() { return Ui::ScreenManager::Instance().CurrentScreen(); }
};

TEST_F(GameTest, TheSplashScreenShowsWhileTheGameLoadsThenTheStartupScreen) {
    runner.RunSeconds(0.8);  // the splash's tagline has faded in; loading takes about 1.2 s
    EXPECT_EQ(CurrentScreen(), Orvane::StartupScreen::SPLASH_SCENE);
    EXPECT_TRUE(graphics.LastFrameShowsText(Orvane::StartupScreen::LOADING_TEXT));
    EXPECT_EQ(game.GetWorld().FindByName("PlayButton"), nullptr);
    EXPECT_FALSE(game.StartupDone());

    ASSERT_TRUE(runner.RunUntil([&] { return game.StartupDone(); }, 3.0));
    runner.RunSeconds(0.5);
    EXPECT_EQ(CurrentScreen(), Orvane::StartupScreen::SCENE);
    EXPECT_TRUE(graphics.LastFrameShowsText(Orvane::StartupScreen::PLAY_TEXT));
    EXPECT_FALSE(graphics.LastFrameShowsText(Orvane::StartupScreen::LOADING_TEXT));
    // The catalogue and the game state were loaded on the way.
    EXPECT_FALSE(Kesto::Orvane::GameManager::Instance().StoreData().listAllSongs.empty());
    EXPECT_EQ(Kesto::Orvane::GameManager::Instance().GameData().numStart, 1);
    // Lives recharge from the loaded profile.
    Kesto::Utils::LivesManager* lives = Kesto::Utils::LivesManager::TryInstance();
    ASSERT_NE(lives, nullptr);
    EXPECT_TRUE(lives->IsInitialized());
}

TEST_F(GameTest, PlayOpensThePlayScreenForTheFirstSongOfTheCatalogue) {
    ASSERT_TRUE(runner.RunUntil([&] { return game.StartupDone(); }, 3.0));
    runner.RunSeconds(0.5);
    const auto& songs = Kesto::Orvane::GameManager::Instance().StoreData().listAllSongs;
    ASSERT_FALSE(songs.empty());
    const std::string first = songs.front()->storeID;

    runner.Press(Engine::Key::Enter);
    ASSERT_TRUE(runner.RunUntil([&] { return CurrentScreen() == Kesto::Orvane::PLAY_SCENE; }, 2.0));
    runner.RunFrames(2);
    Kesto::Orvane::OrvaneGamePlay* play = Kesto::Orvane::OrvaneGamePlay::Instance();
    ASSERT_NE(play, nullptr);
    ASSERT_NE(play->CachedLevelData(), nullptr);
    ASSERT_NE(play->CachedLevelData()->songData, nullptr);
    EXPECT_EQ(play->CachedLevelData()->songData->storeID, first);
    EXPECT_EQ(game.GetWorld().FindByName("PlayButton"), nullptr);  // the start-up screen is gone

    // The run's end (after its failure animation) brings the start-up screen back.
    play->ProcessGameOverEvent();
    runner.RunFrames(2);
    EXPECT_EQ(CurrentScreen(), Orvane::StartupScreen::SCENE);
    EXPECT_NE(game.GetWorld().FindByName("PlayButton"), nullptr);
    EXPECT_EQ(Kesto::Orvane::OrvaneGamePlay::Instance(), nullptr);
}

TEST_F(GameTest, TheBackKeyOnTheStartupScreenAsksWhetherToLeave) {
    ASSERT_TRUE(runner.RunUntil([&] { return game.StartupDone(); }, 3.0));
    runner.RunSeconds(0.5);
    runner.Press(Engine::Key::Escape);
    runner.RunSeconds(0.5);
    const std::vector<std::string> popups = Ui::ScreenManager::Instance().PopupNames();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups.front(), "MessageBoxPopup");
    EXPECT_FALSE(game.QuitRequested());
}

TEST(GameAudio, TheGivenPluginIsTheOneTheGameSoundsThrough) {
    Engine::FakeClock clock;
    Headless::Graphics graphics;
    auto plugin = std::make_unique<Kesto::Utils::CapturingAudioPlugin>();
    plugin->loaded = true;
    Kesto::Utils::CapturingAudioPlugin* captured = plugin.get();
    Orvane::Game game({.clock = &clock, .graphics = &graphics, .audio = std::move(plugin)});
    EXPECT_EQ(game.GetWorld().Services().Find<Kesto::Utils::IAudioPlugin>(), captured);
    Headless::Runner runner(game.GetWorld(), clock, graphics);
    ASSERT_TRUE(runner.RunUntil([&] { return game.StartupDone(); }, 3.0));
    // Start-up loads the instrument and starts the synthesizer on it.
    EXPECT_FALSE(captured->Named("synth_start").empty() && captured->Named("pool_loadMp3s").empty());
}

} // namespace
