// The whole game in one process on the headless platform: the splash screen while the game loads, then
// the menus on the first screen (the welcome panel on a first start, the home screen once the first run
// was finished), the home screen opening the play screen for a song, and a run asked for by store id.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>

#include "app/game.h"
#include "app/startup_screen.h"
#include "achievements/achievement_helper.h"
#include "audio/capturing_audio_plugin.h"
#include "data/game_config_model.h"
#include "data/game_manager.h"
#include "data/link_constants.h"
#include "data/profile_helper.h"
#include "data/setting_keys.h"
#include "economy/lives_manager.h"
#include "engine/clock.h"
#include "engine/json.h"
#include "engine/resources.h"
#include "engine/stored_settings.h"
#include "engine/world.h"
#include "engine/log.h"
#include "flow/main_game_scene_controller.h"
#include "gameplay/orvane_game_play.h"
#include "gameplay/play_scene.h"
#include "menus/home_scene_controller.h"
#include "menus/menu_piano.h"
#include "economy/daily_reward.h"
#include "audio/audio_manager.h"
#include "platform/headless/runner.h"
#include "services/ad_helper.h"
#include "services/adverts.h"
#include "services/house_ads.h"
#include "ui/screen_manager.h"

namespace {

// The screen manager is process-wide, so this reports on whichever game is running; the tests that
// start two games let the first go out of scope before they ask about the second.
std::string CurrentScreen() { return Ui::ScreenManager::Instance().CurrentScreen(); }

// Neither a data folder nor an audio plugin is given to this game. Tests that need what an earlier
// start stored use GameRestartTest instead.
class GameTest : public ::testing::Test {
protected:
    // The order of these members matters: the game takes the addresses of the clock and the
    // graphics, and the runner works on the game's world. Members are built from the top and
    // destroyed from the bottom, so whatever is pointed to outlives its user.
    Engine::FakeClock clock;
    Headless::Graphics graphics;
    Orvane::Game game{{.clock = &clock, .graphics = &graphics}};
    Headless::Runner runner{game.GetWorld(), clock, graphics};
};

TEST_F(GameTest, TheSplashScreenShowsWhileTheGameLoadsThenTheWelcomePanelOnAFirstStart) {
    runner.RunSeconds(0.8);  // the splash's tagline has faded in; loading takes about 1.2 s
    EXPECT_EQ(CurrentScreen(), Orvane::StartupScreen::SPLASH_SCENE);
    EXPECT_TRUE(graphics.LastFrameShowsText(Orvane::StartupScreen::LOADING_TEXT));
    // PlayButton belongs to the start-up screen. Its absence here shows that the splash stands
    // alone, not on top of that screen.
    EXPECT_EQ(game.GetWorld().FindByName("PlayButton"), nullptr);
    EXPECT_FALSE(game.StartupDone());

    // Loading takes about 1.2 s, so a limit of 3 leaves room and still ends a start that hangs.
    // The assertion stops the test there, because the later checks mean nothing on a half-loaded
    // game.
    ASSERT_TRUE(runner.RunUntil([&] { return game.StartupDone(); }, 3.0));
    runner.RunSeconds(0.5);
    EXPECT_EQ(CurrentScreen(), "WelcomPanel");
    EXPECT_NE(game.GetWorld().SceneRoot("MainMenu"), nullptr);     // the persistent menu is loaded
    EXPECT_EQ(game.GetWorld().FindByName("PlayButton"), nullptr);  // the start-up screen is not shown
    EXPECT_FALSE(graphics.LastFrameShowsText(Orvane::StartupScreen::LOADING_TEXT));

    EXPECT_FALSE(Kesto::Orvane::GameManager::Instance().StoreData().listAllSongs.empty());
    // The count is 1 because no earlier start left a profile for this game; the second start on a
    // shared folder is expected to read 2.
    EXPECT_EQ(Kesto::Orvane::GameManager::Instance().GameData().numStart, 1);
    Kesto::Utils::LivesManager* lives = game.GetWorld().Services().Find<Kesto::Utils::LivesManager>();
    ASSERT_NE(lives, nullptr);
    EXPECT_TRUE(lives->IsInitialized());
}

TEST_F(GameTest, TheBackKeyOnTheWelcomePanelAsksWhetherToLeave) {
    ASSERT_TRUE(runner.RunUntil([&] { return game.StartupDone(); }, 3.0));
    runner.RunSeconds(0.5);
    ASSERT_EQ(CurrentScreen(), "WelcomPanel");
    runner.Press(Engine::Key::Escape);
    runner.RunSeconds(0.5);
    const std::vector<std::string> popups = Ui::ScreenManager::Instance().PopupNames();
    // The size has to be asserted first, since front() on an empty vector is undefined. Exactly
    // one popup also rules out the key press being handled twice.
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups.front(), "MessageBoxPopup");
    // The key just raises the question; the game must keep running until it is answered.
    EXPECT_FALSE(game.QuitRequested());
}

TEST_F(GameTest, OfflineTheResultInterstitialsKeepThePackagedInterval) {
    using Kesto::Utils::AdHelper;
    ASSERT_TRUE(runner.RunUntil([&] { return game.StartupDone(); }, 3.0));
    runner.RunSeconds(1.5);  // the link constants apply one second after their step
    Engine::World& world = game.GetWorld();
    // The expected interval is read from the packaged config itself, so a changed value there
    // needs no change in this test.
    const std::optional<std::string> text = world.GetResources().LoadText("config");
    ASSERT_TRUE(text);
    const auto packaged = Engine::Json::ReadRecord<Kesto::Orvane::GameConfigModel>(*text);
    ASSERT_TRUE(packaged);
    // A value-initialised Constants holds the interval that would apply if the packaged one had
    // been overwritten by defaults.
    const float loaderDefault = Kesto::Orvane::Constants{}.AdsInterval;
    // The two requests below tell the intervals apart only if the default plus 5 falls before the
    // packaged value. With a default of 30 and a packaged 60, they come at 35 and 61 seconds: the
    // first would show an ad under the default, and must not under the packaged value.
    ASSERT_GT(packaged->adsInterval, loaderDefault + 5.0f) << "the packaged interval must differ for this check";
    EXPECT_FLOAT_EQ(AdHelper::AdsInterval(), packaged->adsInterval);

    // A player past the first run, results shown now and then: none inside the packaged interval.
    world.Settings().SetInt(AdHelper::WELCOME_PANEL_SETTING, 1);
    Kesto::Utils::Advertisements::Instance().Initialize();
    Kesto::Utils::HouseAds& house = *Kesto::Utils::Advertisements::Instance().House();
    // The argument is a time since start-up, not a delay, so a second call runs just the remaining
    // seconds. Calls must come with rising times, as a moment already passed is not waited for and
    // the ad is requested at once.
    const auto resultAt = [&](double seconds) {
        runner.RunUntil([&] { return world.GetTime().RealtimeSinceStartup() >= seconds; }, seconds + 1.0);
        AdHelper::Instance().ShowFullScreenAd();
        runner.RunFrames(2);
        return house.IsInterstitialOnScreen();
    };
    EXPECT_FALSE(resultAt(loaderDefault + 5.0)) << "past the loader's default, inside the packaged interval";
    // The refused request must not restart the wait. With 30 and 60 as the two intervals, this one
    // comes 26 seconds after the refused one, yet the ad is due because 61 seconds have passed
    // since start-up.
    EXPECT_TRUE(resultAt(packaged->adsInterval + 1.0));
}

// Two starts on one data folder, the way a player's device keeps it.
class GameRestartTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so each gets its own random suffix and
    // starts without stored data. This line just forms the path and creates nothing on disk.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("orvane_restart_" + std::to_string(std::random_device{}()));
    // Runs after the test body has returned, when the games declared in it are already destroyed
    // and no longer use the folder. remove_all accepts a path that does not exist.
    void TearDown() override { std::filesystem::remove_all(folder); }

    // A first start ending on the welcome panel, then what the end of the first run stores: the panel
    // was seen.
    void FirstStart() {
        // Everything here is local, so this first game is gone when the function returns and the
        // caller can start its own on the same folder.
        Engine::FakeClock clock;
        Headless::Graphics graphics;
        Orvane::Game game({.clock = &clock, .graphics = &graphics, .dataFolder = folder});
        Headless::Runner runner(game.GetWorld(), clock, graphics);
        ASSERT_TRUE(runner.RunUntil([&] { return game.StartupDone(); }, 3.0));
        runner.RunSeconds(0.5);
        EXPECT_EQ(CurrentScreen(), "WelcomPanel");
        // This setting decides where the next start on the folder ends: with it the home screen
        // comes up, without it the welcome panel would again.
        game.GetWorld().Settings().SetInt(Kesto::Orvane::SettingKeys::WELCOME_PANEL, 1);
        game.RequestQuit();
    }
};

TEST_F(GameRestartTest, AFirstStartEndsOnTheWelcomePanelALaterOneOnHomeWhichOpensASong) {
    FirstStart();
    // A failed ASSERT inside FirstStart returns from that function alone, so the test has to look
    // for the failure itself before it goes on with a folder in an unknown state.
    if (HasFatalFailure()) return;
    Engine::FakeClock clock;
    Headless::Graphics graphics;
    Orvane::Game game({.clock = &clock, .graphics = &graphics, .dataFolder = folder});
    Headless::Runner runner(game.GetWorld(), clock, graphics);
    ASSERT_TRUE(runner.RunUntil([&] { return game.StartupDone(); }, 3.0));
    runner.RunSeconds(3.0);
    // The count goes from 1 to 2 only if the profile saved by the first start was read back from
    // the shared folder.
    EXPECT_EQ(Kesto::Orvane::GameManager::Instance().GameData().numStart, 2);
    ASSERT_EQ(CurrentScreen(), Kesto::Orvane::HomeSceneController::SCENE_NAME);
    EXPECT_NE(game.GetWorld().SceneRoot("MainMenu"), nullptr);

    Engine::Node* homeRoot = game.GetWorld().SceneRoot(Kesto::Orvane::HomeSceneController::SCENE_NAME);
    ASSERT_NE(homeRoot, nullptr);
    auto* home = homeRoot->GetComponent<Kesto::Orvane::HomeSceneController>();
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(home->RowsBuilt());
    ASSERT_FALSE(home->SongItems().empty());
    Kesto::Orvane::SongItemView* row = nullptr;
    // Which songs are unlocked depends on the store data, so the first unlocked row is searched
    // for, not assumed to be at a fixed place.
    for (Kesto::Orvane::SongItemView* candidate : home->SongItems())
        if (!candidate->IsLocked()) {
            row = candidate;
            break;
        }
    ASSERT_NE(row, nullptr);
    // Copied before the click, because the click leaves the home screen and the row should not be
    // relied on after that.
    const std::string chosen = row->Model()->storeID;
    row->OnSongItemClicked();  // the row's play button
    ASSERT_TRUE(runner.RunUntil(
        [&] {
            // Instance() is null until the play scene exists, and the level data is null until the
            // song's tiles are read. Both are tested on each pass, the pointer first, so the wait
            // covers the two stages.
            const Kesto::Orvane::OrvaneGamePlay* run = Kesto::Orvane::OrvaneGamePlay::Instance();
            return run && run->CachedLevelData();
        },
        5.0));
    runner.RunFrames(2);
    EXPECT_EQ(CurrentScreen(), Kesto::Orvane::PLAY_SCENE);
    Kesto::Orvane::OrvaneGamePlay* run = Kesto::Orvane::OrvaneGamePlay::Instance();
    ASSERT_NE(run, nullptr);
    ASSERT_NE(run->CachedLevelData(), nullptr);
    ASSERT_NE(run->CachedLevelData()->songData, nullptr);
    EXPECT_EQ(run->CachedLevelData()->songData->storeID, chosen);
}

TEST_F(GameRestartTest, TheBackKeyOnTheHomeScreenAsksWhetherToLeave) {
    FirstStart();
    if (HasFatalFailure()) return;
    Engine::FakeClock clock;
    Headless::Graphics graphics;
    Orvane::Game game({.clock = &clock, .graphics = &graphics, .dataFolder = folder});
    Headless::Runner runner(game.GetWorld(), clock, graphics);
    ASSERT_TRUE(runner.RunUntil([&] { return game.StartupDone(); }, 3.0));
    runner.RunSeconds(0.5);
    ASSERT_EQ(CurrentScreen(), Kesto::Orvane::HomeSceneController::SCENE_NAME);
    runner.Press(Engine::Key::Escape);
    runner.RunSeconds(0.5);
    const std::vector<std::string> popups = Ui::ScreenManager::Instance().PopupNames();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups.front(), "MessageBoxPopup");
    EXPECT_FALSE(game.QuitRequested());
}

TEST_F(GameRestartTest, APlayRunAskedForByStoreIDOpensFirstAndItsEndLeadsToTheStartupScreen) {
    // Declared outside the block so the id outlives the game it was read from.
    std::string second;
    {
        // The inner block destroys this game before the next one is built, since both would use
        // the same process-wide managers and the same folder.
        Engine::FakeClock clock;
        Headless::Graphics graphics;
        Orvane::Game game({.clock = &clock, .graphics = &graphics, .dataFolder = folder});
        Headless::Runner runner(game.GetWorld(), clock, graphics);
        ASSERT_TRUE(runner.RunUntil([&] { return game.StartupDone(); }, 3.0));
        const auto& songs = Kesto::Orvane::GameManager::Instance().StoreData().listAllSongs;
        ASSERT_GE(songs.size(), 2u);
        // The second song is taken so that a run which ignored the requested id and opened the
        // first song of the list would fail the comparison below.
        second = songs[1]->storeID;
        game.RequestQuit();
    }

    // Capturing starts before the game is built, so a warning logged at any point of its start-up
    // or navigation is seen by the check further down.
    Engine::LogCapture log;
    Engine::FakeClock playClock;
    Headless::Graphics playGraphics;
    Orvane::Game play({.clock = &playClock, .graphics = &playGraphics, .dataFolder = folder, .playStoreID = second});
    Headless::Runner playRunner(play.GetWorld(), playClock, playGraphics);
    ASSERT_TRUE(playRunner.RunUntil([&] { return play.StartupDone(); }, 3.0));
    ASSERT_TRUE(playRunner.RunUntil([&] { return CurrentScreen() == Kesto::Orvane::PLAY_SCENE; }, 2.0));
    // The play screen reads the song's tiles as a run picked in the menus does, over a few frames.
    ASSERT_TRUE(playRunner.RunUntil(
        [&] {
            const Kesto::Orvane::OrvaneGamePlay* playing = Kesto::Orvane::OrvaneGamePlay::Instance();
            return playing && playing->CachedLevelData();
        },
        2.0));
    Kesto::Orvane::OrvaneGamePlay* run = Kesto::Orvane::OrvaneGamePlay::Instance();
    ASSERT_NE(run, nullptr);
    ASSERT_NE(run->CachedLevelData(), nullptr);
    ASSERT_NE(run->CachedLevelData()->songData, nullptr);
    EXPECT_EQ(run->CachedLevelData()->songData->storeID, second);
    // This test never stores that the welcome panel was seen, so an ordinary start on this folder
    // would end on that panel. Its absence shows that the requested run replaced the menus.
    EXPECT_EQ(play.GetWorld().SceneRoot("WelcomPanel"), nullptr);  // no menus in front of it
    EXPECT_FALSE(play.RunSummary().is_null());
    // The play screen is the one a run picked in the menus gets: its controller (loading panel, pause
    // menu) is there, and navigation found it.
    EXPECT_NE(play.GetWorld()
                  .SceneRoot(Kesto::Orvane::PLAY_SCENE)
                  ->GetComponentInChildren<Kesto::Orvane::MainGameSceneController>(),
              nullptr);
    EXPECT_FALSE(log.Contains(Engine::LogLevel::Warning, "Scene has no controller"));

    // The run's end (after its failure animation) brings the start-up screen back.
    run->ProcessGameOverEvent();
    playRunner.RunFrames(2);
    EXPECT_EQ(CurrentScreen(), Orvane::StartupScreen::SCENE);
    EXPECT_NE(play.GetWorld().FindByName("PlayButton"), nullptr);
    // The ended run clears the instance, so the pointer `run` must not be used from here on.
    EXPECT_EQ(Kesto::Orvane::OrvaneGamePlay::Instance(), nullptr);

    // Its Play starts a song again: the run that ended no longer counts as the scene in front.
    Engine::Node* startup = play.GetWorld().SceneRoot(Orvane::StartupScreen::SCENE);
    ASSERT_NE(startup, nullptr);
    auto* screen = startup->GetComponentInChildren<Orvane::StartupScreen>();
    ASSERT_NE(screen, nullptr);
    screen->Play();
    EXPECT_TRUE(playRunner.RunUntil([&] { return CurrentScreen() == Kesto::Orvane::PLAY_SCENE; }, 2.0));
}

// The achievement dumps the profile holds, as the last save wrote them.
std::pair<std::string, std::string> StoredAchievementDumps(const std::filesystem::path& folder) {
    std::ifstream in(folder / Kesto::Orvane::GameManager::USER_DATA_FILE);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration; the empty braces make the end-of-stream iterator.
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    const std::optional<Kesto::Orvane::UserDataModel> profile = Kesto::Orvane::ProfileHelper::ParseUserDataModel(text);
    // A profile that cannot be parsed gives two empty strings. These differ from the non-empty
    // progress recorded in the test, so a damaged file counts as lost progress.
    if (!profile) return {};
    return {profile->achievementPropertiesValueCSV, profile->achievementUnlockedAndClaimedCSV};
}

// Leaving the game at any frame of its start-up, by quitting or by going to the background, keeps the
// achievement progress: nothing of it is saved before it has been restored.
TEST_F(GameRestartTest, LeavingAtAnyFrameOfTheStartupKeepsTheAchievementProgress) {
    std::uint64_t startupFrames = 0;
    {
        Engine::FakeClock clock;
        Headless::Graphics graphics;
        Orvane::Game game({.clock = &clock, .graphics = &graphics, .dataFolder = folder});
        Headless::Runner runner(game.GetWorld(), clock, graphics);
        ASSERT_TRUE(runner.RunUntil([&] { return game.StartupDone(); }, 3.0));
        // The length of start-up is measured in frames, not assumed, so the loop below keeps
        // covering all of it when loading gets longer or shorter.
        startupFrames = runner.FrameIndex();
        Kesto::Orvane::AchievementHelper::Instance().LogAchievement("numSongPlayed", 7);
        Kesto::Orvane::AchievementHelper::Instance().LogAchievement("numTimeContinue", 3);
        game.RequestQuit();
    }
    const auto progress = StoredAchievementDumps(folder);
    // These two checks keep the test from passing for nothing: had no progress been stored, each
    // later comparison would set empty against empty and succeed.
    ASSERT_NE(progress.first.find("numSongPlayed,7"), std::string::npos) << progress.first;
    ASSERT_NE(progress.second.find('\n'), std::string::npos) << "some achievement was unlocked: " << progress.second;

    for (bool pause : {false, true}) {
        // Frame 0 leaves before any frame has run, and the two extra frames cover the moments just
        // after loading ends. If start-up took 72 frames, frames 0 to 74 would give 75 starts for
        // each way of leaving.
        for (std::uint64_t frame = 0; frame <= startupFrames + 2; ++frame) {
            SCOPED_TRACE((pause ? "paused after frame " : "quit after frame ") + std::to_string(frame));
            Engine::FakeClock clock;
            Headless::Graphics graphics;
            Orvane::Game game({.clock = &clock, .graphics = &graphics, .dataFolder = folder});
            Headless::Runner runner(game.GetWorld(), clock, graphics);
            runner.RunFrames(frame);
            // Going to the background comes before the quit, so in this round the profile must
            // survive both, one after the other.
            if (pause) game.GetWorld().SetApplicationPaused(true);
            game.RequestQuit();
            // Read straight after the quit, while the game still exists. All the starts share one
            // folder, so a loss at one frame would carry over to the next; the assertion stops at
            // the first, and the trace names that frame.
            ASSERT_EQ(StoredAchievementDumps(folder), progress);
        }
    }
}

TEST(GameAudio, TheGivenPluginIsTheOneTheGameSoundsThrough) {
    Engine::FakeClock clock;
    Headless::Graphics graphics;
    auto plugin = std::make_unique<Kesto::Utils::CapturingAudioPlugin>();
    plugin->loaded = true;
    // The raw pointer is taken before the move, which leaves `plugin` empty. It stays usable as
    // long as the game keeps the plugin alive.
    Kesto::Utils::CapturingAudioPlugin* captured = plugin.get();
    Orvane::Game game({.clock = &clock, .graphics = &graphics, .audio = std::move(plugin)});
    EXPECT_EQ(game.GetWorld().Services().Find<Kesto::Utils::IAudioPlugin>(), captured);
    Headless::Runner runner(game.GetWorld(), clock, graphics);
    ASSERT_TRUE(runner.RunUntil([&] { return game.StartupDone(); }, 3.0));
    // Start-up loads the instrument and starts the synthesizer on it.
    EXPECT_FALSE(captured->Named("synth_start").empty() && captured->Named("pool_loadMp3s").empty());
}

}  // namespace

namespace {

TEST_F(GameRestartTest, MenuButtonsClickSoftlyUnlessTheSoundIsOff) {
    FirstStart();
    if (HasFatalFailure()) return;
    Engine::FakeClock clock;
    Headless::Graphics graphics;
    Orvane::Game game({.clock = &clock, .graphics = &graphics, .dataFolder = folder});
    Headless::Runner runner(game.GetWorld(), clock, graphics);
    ASSERT_TRUE(runner.RunUntil([&] { return game.StartupDone(); }, 3.0));
    runner.RunSeconds(0.5);
    ASSERT_EQ(CurrentScreen(), Kesto::Orvane::HomeSceneController::SCENE_NAME);
    // No plugin was handed to this game, so its default one must be the capturing kind. The cast
    // is to a reference and throws std::bad_cast if it is anything else, which fails the test.
    auto& recorder = dynamic_cast<Kesto::Utils::CapturingAudioPlugin&>(game.Audio());
    auto* home = game.GetWorld()
                     .SceneRoot(Kesto::Orvane::HomeSceneController::SCENE_NAME)
                     ->GetComponent<Kesto::Orvane::HomeSceneController>();
    ASSERT_NE(home, nullptr);
    const auto tapAndCount = [&](const Ui::Widget& widget) {
        // Clearing first limits the count to this tap; sounds from start-up or an earlier tap
        // would otherwise be included. The calls stay recorded until the next tap, so a test can
        // look at them in detail after the count.
        recorder.calls.clear();
        const Engine::Rect r = widget.WorldRect();
        runner.Tap({r.x + r.w * 0.5f, r.y + r.h * 0.5f});
        runner.RunFrames(3);
        return recorder.Named("ui_click").size();
    };

    EXPECT_EQ(tapAndCount(*home->btnSpin), 1u) << "a button's tap clicks once";
    // Soft: the music peaks at about 0.7 and averages about 0.13; a click at half scale stood out.
    const auto clicks = recorder.Named("ui_click");
    ASSERT_FALSE(clicks.empty());
    EXPECT_LE(clicks.front().value, 0.2f);
    // The spin button may have opened a popup, which would lie over the home screen and take the
    // tap meant for the piano.
    if (!Ui::ScreenManager::Instance().PopupNames().empty()) Ui::ScreenManager::Instance().CloseTop();
    runner.RunSeconds(0.5);
    ASSERT_EQ(CurrentScreen(), Kesto::Orvane::HomeSceneController::SCENE_NAME);
    Kesto::Orvane::MenuPiano* piano = home->piano;
    ASSERT_NE(piano, nullptr);
    EXPECT_EQ(tapAndCount(*piano), 0u) << "the menu piano sounds its chord, not a click";
    // A tap that missed the piano would also give zero clicks; the recorded note proves that it
    // landed.
    EXPECT_FALSE(recorder.Named("synth_noteOn").empty());

    Kesto::Utils::AudioManager::Instance().SetMuteSFX(true);  // the settings' sound switch
    EXPECT_EQ(tapAndCount(*home->btnSpin), 0u);
}

}  // namespace

namespace {

// The first shown node called `name` under `from`.
Engine::Node* ShownNamed(Engine::Node& from, std::string_view name) {
    // A hidden node ends the search of its whole branch, so a node of the same name in a hidden
    // part of the scene is never returned. Tapping needs this, as a hidden button cannot react.
    if (!from.IsActiveInHierarchy()) return nullptr;
    if (from.Name() == name) return &from;
    // The search goes depth first: a node is tested before its children, and an earlier child's
    // whole branch before the next child. If several shown nodes share the name, the first in that
    // order is returned.
    for (const auto& child : from.Children())
        if (Engine::Node* found = ShownNamed(*child, name)) return found;
    return nullptr;
}

// The daily reward closed by its claim or by its close button: the very next tap on the screen below
// does what it says.
TEST_F(GameRestartTest, TheTapAfterTheDailyRewardClosesIsNotLost) {
    FirstStart();
    if (HasFatalFailure()) return;
    for (const char* way : {"Claim", "Close"}) {
        SCOPED_TRACE(way);
        // Both rounds use one folder, so the second clock starts 4 × 86400 = 345600 seconds, or
        // four days, after the first, and the reward claimed in round one is due again. The
        // std::string is needed because == on two char pointers would compare addresses.
        Engine::FakeClock clock(1772528400 + (std::string(way) == "Claim" ? 0 : 4 * 86400));
        Headless::Graphics graphics;
        Orvane::Game game({.clock = &clock, .graphics = &graphics, .dataFolder = folder});
        Headless::Runner runner(game.GetWorld(), clock, graphics);
        ASSERT_TRUE(runner.RunUntil([&] { return game.StartupDone(); }, 3.0));
        Ui::ScreenManager& screens = Ui::ScreenManager::Instance();
        ASSERT_TRUE(
            runner.RunUntil([&] { return screens.TopSceneName() == Kesto::Orvane::DailyReward::POPUP_SCENE; }, 5.0));
        runner.RunSeconds(0.5);
        // A node that is missing or has no widget gives an empty rectangle and so the point (0,
        // 0). Otherwise it is the middle: a widget at x 100 with width 40 is tapped at x 120.
        const auto centre = [](const Engine::Node* node) {
            const Ui::Widget* widget = node ? node->GetComponentInChildren<Ui::Widget>() : nullptr;
            const Engine::Rect r = widget ? widget->WorldRect() : Engine::Rect{};
            return Engine::Vec2{r.x + r.w * 0.5f, r.y + r.h * 0.5f};
        };
        Engine::Node* popup = game.GetWorld().SceneRoot(Kesto::Orvane::DailyReward::POPUP_SCENE);
        ASSERT_NE(popup, nullptr);
        // `way` serves both as the trace label and as the name of the button node to find in the
        // popup.
        Engine::Node* button = ShownNamed(*popup, way);
        ASSERT_NE(button, nullptr);
        runner.Tap(centre(button));
        // The wait is kept to two frames on purpose: the next tap has to come right after the
        // popup closes, and a longer pause would hide a tap swallowed during closing.
        runner.RunFrames(2);
        Engine::Node* songsTab = ShownNamed(*game.GetWorld().SceneRoot("MainMenu"), "Songs");
        ASSERT_NE(songsTab, nullptr);
        runner.Tap(centre(songsTab));
        runner.RunSeconds(0.5);
        EXPECT_TRUE(screens.PopupNames().empty());
        // Reaching the song list proves that the single tap on the tab got through; there is no
        // second attempt.
        EXPECT_EQ(CurrentScreen(), "SongList");
        game.RequestQuit();
    }
}

}  // namespace
