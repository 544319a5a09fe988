#include "app/game.h"

#include <string>
#include <string_view>

#include "achievements/achievement_helper.h"
#include "achievements/achievement_list.h"
#include "audio/audio_manager.h"
#include "audio/capturing_audio_plugin.h"
#include "comfort/menu_focus.h"
#include "comfort/play_options.h"
#include "data/game_manager.h"
#include "startup/game_services.h"
#include "data/high_score_manager.h"
#include "economy/lives_manager.h"
#include "economy/theme_manager.h"
#include "economy/lives_popup_style.h"
#include "engine/log.h"
#include "engine/stored_settings.h"
#include "flow/flow_scenes.h"
#include "flow/orvane_scene_manager.h"
#include "ui/project_constants.h"
#include "flow/result_scenes.h"
#include "flow/scene_manager.h"
#include "gameplay/game_state.h"
#include "gameplay/orvane_game_play.h"
#include "gameplay/ingame_display.h"
#include "gameplay/play_scene.h"
#include "gameplay/run_summary.h"
#include "menus/menu_scenes.h"
#include "menus/settings_scenes.h"
#include "menus/unlocked_songs_scenes.h"
#include "menus/welcome_panel_scenes.h"
#include "services/ad_helper.h"
#include "services/adverts.h"
#include "services/analytics_helper.h"
#include "services/consent.h"
#include "services/notifications.h"
#include "ui/click_sound.h"
#include "ui/screen_manager.h"

namespace Orvane {

namespace {

// A tapped button's click: the audio manager's, which keeps quiet while the sound switch is off.
class MenuClickSound final : public Ui::IClickSound {
public:
    void Click() override {
        if (Kesto::Utils::AudioManager* audio = Kesto::Utils::AudioManager::TryInstance()) audio->PlayClick();
    }
};

}  // namespace

Game::Game(GameOptions options)
    : audio(std::move(options.audio)),
      frameTimes(std::make_unique<Kesto::Orvane::FrameTimes>()),
      playStoreID(std::move(options.playStoreID)),
      autoplay(options.autoplay),
      bot(options.bot),
      botMissAfter(options.botMissAfter) {
    if (!audio) {
        // Silent, and loaded at once: start-up waits for the audio to be ready.
        auto silent = std::make_unique<Kesto::Utils::CapturingAudioPlugin>();
        silent->loaded = true;
        audio = std::move(silent);
    }
    Engine::WorldOptions worldOptions;
    worldOptions.clock = options.clock;
    worldOptions.graphics = options.graphics;
    worldOptions.dataFolder = std::move(options.dataFolder);
    worldOptions.assetsRoot = std::move(options.assetsRoot);
    worldOptions.randomSeed = options.randomSeed;
    worldOptions.web = options.web;
    worldOptions.reachability = options.reachability;
    world = std::make_unique<Engine::World>(std::move(worldOptions));
    Engine::World& w = *world;
    w.MakeCurrent();
    // Before anything reaches the audio manager.
    w.Services().Register<Kesto::Utils::IAudioPlugin>(audio.get());
    if (options.fileChooser) w.Services().Register<Engine::IFileChooser>(options.fileChooser);
    clickSound = std::make_unique<MenuClickSound>();
    w.Services().Register<Ui::IClickSound>(clickSound.get());

    // The navigation package first: every screen change goes through it.
    w.PersistentRoot().AddChild("ScenesManager").AddComponent<Kesto::Orvane::OrvaneSceneManager>();
    Kesto::Orvane::SceneManager::Instance().Initialize();

    startupArt = StartupArt::Make(w.Graphics());
    // The pictures of the theme a run starts with (theme 0) are decoded during the start-up's waits, a
    // picture a frame, so the first play screen's build does not decode them all in one frame.
    // The play screen's icons and fonts likewise, a piece a frame.
    if (w.Graphics()) {
        ThemePictureLoader::Start(w, 0);
        Kesto::Orvane::PlayScreenArtLoader::Instance();
    }
    w.RegisterScene(StartupScreen::SPLASH_SCENE,
                    [this](Engine::Node& root) { StartupScreen::BuildSplash(root, startupArt); });
    w.RegisterScene(StartupScreen::SCENE, [this](Engine::Node& root) {
        StartupScreen& screen = StartupScreen::Build(root, startupArt);
        screen.afterSplash = true;
        screen.onPlay = [this] { PlayFirstSong(); };
        screen.onBack = [] { Kesto::Orvane::SceneManager::Instance().OpenExitConfirmation(); };
    });
    Kesto::Orvane::RegisterFlowScenes(w);
    Kesto::Orvane::RegisterMenuScenes(w);
    Kesto::Orvane::RegisterSettingsScenes(w);
    Kesto::Orvane::RegisterUnlockedSongsScenes(w);
    Kesto::Orvane::RegisterWelcomePanelScene(w);
    // Its play screen takes over from the single-song one the flow registered; a --play run registers
    // its single run (the same screen, its end leading back to the start-up screen) when it opens.
    Kesto::Orvane::RegisterResultScenes(w);
    Kesto::Utils::RegisterConsentScenes(w);
    Kesto::Orvane::RegisterAchievementListScene(w);
    Kesto::Orvane::EconomyUi::RegisterScenes();
    Kesto::Utils::LocalNotification::Instance();
    // Play options, and the menus by keyboard and controller.
    Kesto::Orvane::RegisterPlayOptionsScenes(w);
    Kesto::Orvane::MenuFocus::Instance();

    Kesto::Utils::ConsentCheck::Instance().openTermsPopup = [] {
        Kesto::Orvane::SceneManager::Instance().OpenPopup(ProjectConstants::Scenes::TermsPopUp);
    };
    Kesto::Orvane::AchievementListSceneController::openExitConfirmation = [] {
        Kesto::Orvane::SceneManager::Instance().OpenExitConfirmation();
    };

    Kesto::Orvane::StartupHooks hooks;
    // A --play run goes straight to its play screen; otherwise the menus come up on the first screen.
    hooks.enterMenus = [this](const std::string& first) {
        if (!playStoreID.empty()) return;
        Kesto::Orvane::SceneManager& navigation = Kesto::Orvane::SceneManager::Instance();
        navigation.LoadMenu();
        navigation.OpenScene(ProjectConstants::SceneNames::FromName(first));
    };
    hooks.initializeAdvertising = [] {
        Kesto::Utils::Advertisements::Instance().InitializeWhenConsentKnown();
        Kesto::Utils::AdHelper::Instance().Initialize();
    };
    hooks.initializeAnalytics = [](std::int32_t numStart) {
        Kesto::Utils::AnalyticsHelper& analytics = Kesto::Utils::AnalyticsHelper::Instance();
        analytics.Initialize();
        analytics.LogGameOpened(numStart);
    };
    hooks.initializeLives = [] { Kesto::Utils::LivesManager::Instance().Initialize(); };
    if (options.pianoSamples) Kesto::Utils::AudioManager::Instance().mode = Kesto::Utils::AudioMode::SOUND_POOL;
    // The achievement module must exist before start-up reads the achievement tables.
    Kesto::Orvane::AchievementHelper::Instance();
    Kesto::Orvane::GameInitializer& initializer = Kesto::Orvane::InstallGameServices(w, std::move(hooks));
    if (initializer.splashScreen)
        initializer.splashScreen->onEnteredGame = [this](const std::string&) { EnterFirstScreen(); };
}

bool Game::HasUnsavedData() const {
    const Kesto::Orvane::GameManager* manager = Kesto::Orvane::GameManager::TryInstance();
    return (manager && manager->HasUnsavedData()) || world->Settings().HasUnsavedChanges();
}

Game::~Game() {
    // The audio manager keeps the plug-in it found until it goes with the world, so the plug-in is
    // destroyed only after the world.
    world->Services().Unregister<Kesto::Utils::IAudioPlugin>(audio.get());
    world->Services().Unregister<Ui::IClickSound>(clickSound.get());
    world.reset();
    audio.reset();
}

void Game::EnterFirstScreen() {
    startupDone = true;
    Engine::Log::Info("Start-up done after " + std::to_string(world->GetTime().GameTime()) + " s");
    if (!playStoreID.empty()) OpenPlayScreen(playStoreID, autoplay);
}

void Game::OpenPlayScreen(std::string storeID, bool listen) {
    // The run is the current level, as when the player picks the song: the catalogue's record where it
    // has one. The song is packaged (the command line checked it), so it is read from there, never
    // downloaded.
    auto song = std::make_shared<Kesto::Orvane::SongDataModel>();
    for (const auto& listed : Kesto::Orvane::GameManager::Instance().StoreData().listAllSongs)
        if (listed && listed->storeID == storeID) *song = *listed;
    song->storeID = storeID;
    song->songURL.clear();
    auto level = std::make_shared<Kesto::Orvane::LevelDataModel>();
    level->songData = std::move(song);
    Kesto::Orvane::GameManager::Instance().SessionData().currentLevel = std::move(level);

    // The same play screen and controller as a run picked in the menus; the listening mode and the
    // touch bot change its options, and the run's end leads back to the start-up screen.
    Kesto::Orvane::SingleRunSetup setup;
    setup.adjust = [this, listen, storeID](Kesto::Orvane::PlaySceneOptions& play) {
        play.autoplay = listen;
        play.bot = bot && !listen;
        play.botMissAfter = botMissAfter;
        if (auto* scores = Kesto::Orvane::HighScoreManager::TryInstance(); scores && scores->IsInit())
            play.highScore = scores->GetHighScore(storeID, Kesto::Orvane::ScoreType::Score);
    };
    // Each opening builds a fresh run; its frames are timed from the start.
    setup.built = [this](Kesto::Orvane::PlayScreen& screen) {
        *frameTimes = {};
        timedRun = screen.gameplay;
    };
    setup.over = [this] {
        lastRunSummary = RunSummary();
        Ui::ScreenManager::Instance().ShowScreen(StartupScreen::SCENE);
        // The run is no longer the scene in front, so the start-up screen's Play can open one again.
        auto& scenes = Kesto::Orvane::SceneManager::Instance();
        scenes.BeforeScene = scenes.CurrentScene;
        scenes.CurrentScene = ProjectConstants::Scenes::ScenesManager;
    };
    Kesto::Orvane::RegisterSingleRunScene(*world, std::move(setup));
    Kesto::Orvane::SceneManager::Instance().OpenScene(ProjectConstants::Scenes::MainGame);
}

void Game::Step(float realDelta) {
    world->Step(realDelta);
    const Kesto::Orvane::OrvaneGamePlay* run = Kesto::Orvane::OrvaneGamePlay::Instance();
    if (run && run == timedRun) frameTimes->Record(world->LastLogicSeconds() * 1e6);
}

Engine::Json::Value Game::RunSummary() const {
    const Kesto::Orvane::OrvaneGamePlay* play = Kesto::Orvane::OrvaneGamePlay::Instance();
    if (!play) return lastRunSummary;
    return Kesto::Orvane::RunSummary(*play, *frameTimes);
}

void Game::PlayFirstSong() {
    const auto& songs = Kesto::Orvane::GameManager::Instance().StoreData().listAllSongs;
    if (songs.empty() || !songs.front()) {
        Engine::Log::Error("The catalogue has no song to play");
        return;
    }
    OpenPlayScreen(songs.front()->storeID, false);
}

}  // namespace Orvane
