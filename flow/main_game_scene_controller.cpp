#include "flow/main_game_scene_controller.h"

#include <algorithm>
#include <any>
#include <limits>

#include "achievements/achievement_helper.h"
#include "data/game_manager.h"
#include "data/message_bus.h"
#include "data/own_song_id.h"
#include "data/profile_helper.h"
#include "economy/lives_manager.h"
#include "economy/theme_carousel.h"
#include "economy/theme_manager.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "engine/stored_settings.h"
#include "engine/world.h"
#include "flow/pause_popup.h"
#include "flow/result_scene_records.h"
#include "flow/run_outcome.h"
#include "flow/scene_manager.h"
#include "gameplay/in_game_ui_controller.h"
#include "gameplay/ingame_display.h"
#include "gameplay/note_effects.h"
#include "gameplay/orvane_game_play.h"
#include "services/ad_helper.h"
#include "services/adverts.h"
#include "services/analytics_helper.h"
#include "services/rewarded_video.h"
#include "song/save_binary_song_data_system.h"
#include "ui/accessibility.h"
#include "ui/button.h"
#include "ui/localization.h"
#include "ui/label.h"
#include "ui/panel.h"
#include "ui/screen_manager.h"

namespace Kesto::Orvane {

namespace {

std::shared_ptr<SongDataModel> SongOf(const std::shared_ptr<LevelDataModel>& level) {
    return level ? level->songData : nullptr;
}

void SortByTimeAppear(const std::shared_ptr<NoteList>& notes) {
    if (!notes) return;
    std::sort(notes->begin(), notes->end(), [](const auto& a, const auto& b) { return a.timeAppear < b.timeAppear; });
}

}  // namespace

MainGameSceneController::MainGameSceneController()
    : levelLoader(std::make_unique<LevelLoader>()),
      saveUserDataMessage(std::make_shared<Utils::Message>(Utils::MessageBusType::UserDataChanged)),
      gameDataChangedMessage(std::make_shared<Utils::Message>(Utils::MessageBusType::GameDataChanged)) {}

MainGameSceneController::~MainGameSceneController() = default;

void MainGameSceneController::OnShown() {
    subscriptions.clear();
    subscriptions.push_back(levelLoader->OnSongParsed.Subscribe(
        [this](bool ok, std::shared_ptr<LevelDataModel> parsed) { OnSongParsed(ok, std::move(parsed)); }));
    subscriptions.push_back(levelLoader->OnDownloadSongError.Subscribe(
        [this](const std::string& message) { OnSongDownloadError(message); }));
    subscriptions.push_back(levelLoader->OnDownloadSongProgress.Subscribe([this](float p) { OnSongDownloading(p); }));
    if (gamelogic) {
        subscriptions.push_back(gamelogic->OnGameOver.Subscribe([this] { OnGameOver(); }));
        subscriptions.push_back(gamelogic->OnPaused.Subscribe([this] { OpenPauseMenu(); }));
        gamelogic->pauseMenu = true;
    }
    pauseMenuOpen = false;
    if (backButton) subscriptions.push_back(backButton->onClick.Subscribe([this] { OnHomeButtonClicked(); }));
    if (themesButton) subscriptions.push_back(themesButton->onClick.Subscribe([this] { OpenThemes(); }));
    if (howToPlayButton) subscriptions.push_back(howToPlayButton->onClick.Subscribe([this] { DismissHowToPlay(); }));

    practice = PracticeMode::Instance().TakeArmed();
    if (practiceLabel) {
        practiceLabel->GetNode().SetActive(practice.has_value());
        if (practice) practiceLabel->SetText(PracticeLabelText(*practice));
    }

    // A new player (no run finished yet) is shown how to play before the first run.
    const bool firstRun = GetWorld().Settings().GetInt(Utils::AdHelper::WELCOME_PANEL_SETTING, -1) < 0;
    if (Engine::Node* panel = GetWorld().Find(howToPlay)) {
        panel->SetActive(firstRun && !practice && !onSingleRunOver);
        if (panel->IsActiveSelf()) WordHowToPlay();
    }

    currentState = UIState::Initialized;
    RefreshDisplay();
    if (Engine::Node* panel = GetWorld().Find(loadingPanel)) panel->SetActive(true);
    LoadLevel();
    StartRoutine(HideListLater());
    Utils::Advertisements& ads = Utils::Advertisements::Instance();
    if (ads.IsBannerOnScreen()) ads.HideBanner();
}

void MainGameSceneController::OnHidden() {
    subscriptions.clear();
    if (gamelogic) gamelogic->pauseMenu = false;
}

void MainGameSceneController::OnSet(const Ui::SceneData& data) {
    if (const auto* text = std::any_cast<std::string>(&data))
        command = *text;
    else if (const auto* chars = std::any_cast<const char*>(&data))
        command = *chars ? *chars : "";
    else
        return;
    if (command.find("replay") != std::string::npos) {
        if (!practice) AchievementHelper::Instance().LogAchievement("numTimeReplay", 1);
    } else if (command.find("continue") != std::string::npos) {
        AchievementHelper::Instance().LogAchievement("numTimeContinue", 1);
        if (gamelogic) gamelogic->ContinueGame(true);
    }
    command.clear();
}

Engine::Routine MainGameSceneController::HideListLater() {
    const Engine::Wait wait{HIDE_LIST_DELAY};
    co_await wait;
    for (Engine::NodeId id : listToDisable)
        if (Engine::Node* node = GetWorld().Find(id)) node->SetActive(false);
}

void PlayedSongTiles::Awake() {
    if (Ui::ScreenManager* screens = Ui::ScreenManager::TryInstance()) {
        activated = screens->sceneActivated.Subscribe([this](const std::string&) {
            const SceneManager* scenes = SceneManager::TryInstance();
            const Scenes shown = scenes ? scenes->CurrentScene : Scenes::ScenesManager;
            if (shown != Scenes::MainGame && shown != Scenes::ResultUI) Release();
        });
    }
}

void PlayedSongTiles::Keep(std::shared_ptr<const SongDataModel> song, std::shared_ptr<SongTileData> set) {
    kept = std::move(song);
    tiles = std::move(set);
}

std::shared_ptr<SongTileData> PlayedSongTiles::TilesOf(const SongDataModel& song) const {
    if (!kept || !tiles || !tiles->songDataModel || kept->name != song.name) return nullptr;
    return tiles->songDataModel->version == song.version ? tiles : nullptr;
}

void PlayedSongTiles::Release() {
    kept.reset();
    tiles.reset();
}

void MainGameSceneController::LoadLevel() {
    levelData = GameManager::Instance().SessionData().currentLevel;
    const auto current = SongOf(levelData);
    auto held = gamelogic ? SongOf(gamelogic->currentLevelData) : nullptr;
    if (current && !held && gamelogic) {
        if (std::shared_ptr<SongTileData> kept = PlayedSongTiles::Instance().TilesOf(*current)) {
            // The song played last, played again: its tiles are still in place.
            tileSet = std::move(kept);
            gamelogic->Initialize();
            gamelogic->SetLevelData(levelData);
            gamelogic->SetTilesData(tileSet.get());
            if (progressbar) progressbar->SetValue(1.0f);
            held = SongOf(gamelogic->currentLevelData);
        }
    }
    if (current && held && held->name == current->name) {
        StartNewGame();
        return;
    }
    StartRoutine(C_StartRoutine());
}

Engine::Routine MainGameSceneController::C_StartRoutine() {
    currentState = UIState::Downloading;
    RefreshDisplay();
    const Engine::Wait first{START_DELAY};
    co_await first;

    const auto song = SongOf(levelData);
    if (song && (IsOwnSongStoreID(song->storeID) || !song->songURL.empty())) {
        // The player's own songs and the content server's are not packaged: the song loader reads an own
        // song's tile file, and downloads a served song's MIDI file (or takes it from the download cache).
        levelLoader->DownLoadAndCacheSongData(song);
        co_return;
    }
    // The packaged tile set's file and then its document are read a slice a frame, so a song of tens of
    // thousands of tiles opens while the loading panel keeps drawing.
    std::optional<SongTileData> tiles;
    std::optional<TileSetLoad> load;
    if (song) load = SaveBinarySongDataSystem::StartLoadTileDataFromResource(song->storeID, GetWorld().GetResources());
    if (load) {
        const Engine::Time& time = GetWorld().GetTime();
        const std::function<double()> now = [&time] { return time.RealtimeSinceStartup(); };
        while (!load->ReadFor(LOAD_BUDGET_SECONDS, now)) {
            if (progressbar) progressbar->SetValue(load->Progress());
            const Engine::NextFrame slice;
            co_await slice;
        }
        if (progressbar) progressbar->SetValue(1.0f);
        tiles = load->Finish();
        load.reset();
    }
    if (!tiles || !tiles->songDataModel || !tiles->titledata) {
        const Engine::Wait back{MISSING_SONG_DELAY};
        co_await back;
        Engine::Log::Warning("tileData null");
        SceneManager::Instance().OpenScene(Scenes::SongList);
        co_return;
    }
    if (tiles->songDataModel->version != song->version) {
        const Engine::Wait back{MISSING_SONG_DELAY};
        co_await back;
        Engine::Log::Warning("tileData version  >> " + std::to_string(tiles->songDataModel->version) +
                             " levelData version >> " + std::to_string(song->version));
        SceneManager::Instance().OpenScene(Scenes::SongList);
        co_return;
    }

    tileSet = std::make_shared<SongTileData>(std::move(*tiles));
    const Engine::Wait settle{TILES_READY_DELAY};
    co_await settle;
    if (!gamelogic) co_return;
    gamelogic->Initialize();
    gamelogic->SetLevelData(levelData);
    gamelogic->SetTilesData(tileSet.get());
    const Engine::NextFrame frame;
    co_await frame;
    StartNewGame();
}

void MainGameSceneController::StartNewGame() {
    if (currentState == UIState::TransitioningToGamePlay || !gamelogic) return;
    const auto song = SongOf(levelData);
    if (!practice) {
        Utils::LivesManager::Instance().ReduceLife();
        Utils::AnalyticsHelper::Instance().LogLevelStarted(song ? song->name : std::string());
    }
    currentState = UIState::TransitioningToGamePlay;
    if (tileSet) PlayedSongTiles::Instance().Keep(song, tileSet);
    PrepareRun();
    if (InGameUIController* field = NoteField()) {
        field->gameStarted = true;
        if (autoplay) field->PlayAutoGame();
    }
    if (!practice) AchievementHelper::Instance().LogAchievement("numTurnPlayed", 1);
    if (const PerfectSystem* judge = PerfectSystem::Instance()) judgedAtStart = CountsOf(*judge);
    StartRoutine(HideLoadingLater());
}

void MainGameSceneController::PrepareRun() {
    // The replay path keeps the controller's song set-up, so the modifier is set afresh for every run.
    const auto song = SongOf(gamelogic->currentLevelData);
    const float songModifier = song ? song->speedModifier : gamelogic->speedModifier;
    const float share = practice ? static_cast<float>(practice->speedPercent) / 100.0f : 1.0f;
    gamelogic->speedModifier = songModifier * share;
    const bool steady = practice && !practice->speedRamp;
    // The lead-in from the continue speed up to the start speed is a rise too: a steady run starts at
    // its speed at once.
    const float leadIn = gamelogic->speedAfterContinue;
    if (steady) gamelogic->speedAfterContinue = std::numeric_limits<float>::infinity();
    gamelogic->PrepareNewGame();
    gamelogic->speedAfterContinue = leadIn;
    if (steady) {
        // Every element of the table becomes the start multiplier and the endless increment 0: the
        // stars are still awarded, the speed never changes.
        const float start = gamelogic->SpeedTableValue(0);
        gamelogic->speedTableNotes =
            std::make_shared<std::vector<float>>(std::vector<float>{start, start, start, start, start, 0.0f});
    }
}

Engine::Routine MainGameSceneController::HideLoadingLater() {
    const Engine::Wait wait{HIDE_LOADING_DELAY};
    co_await wait;
    if (Engine::Node* panel = GetWorld().Find(loadingPanel)) panel->SetActive(false);
}

void MainGameSceneController::OnSongDownloading(float progress) {
    if (progressbar) progressbar->SetValue(progress);
}

void MainGameSceneController::OnSongDownloadError(const std::string& message) {
    Engine::Log::Warning("Song download failed with error: " + message);
    currentState = UIState::DownloadError;
    RefreshDisplay();
    StartRoutine(BackToListLater());
}

Engine::Routine MainGameSceneController::BackToListLater() {
    const Engine::Wait readable{ERROR_SHOWN_SECONDS};
    co_await readable;
    // A later answer for the song (a retry that worked) keeps the screen.
    if (currentState == UIState::DownloadError) SceneManager::Instance().OpenScene(Scenes::SongList);
}

void MainGameSceneController::OnSongParsed(bool isSucceed, std::shared_ptr<LevelDataModel> parsed) {
    if (!gamelogic) return;
    if (!isSucceed || !parsed) {
        // The file lacks its tile or sound track: reported as a failed download, then back to the list.
        OnSongDownloadError("the song file cannot be read as a song");
        return;
    }
    if (!levelData) levelData = std::make_shared<LevelDataModel>();
    levelData->playbackData = parsed->playbackData;
    levelData->noteData = parsed->noteData;
    SortByTimeAppear(levelData->playbackData);
    SortByTimeAppear(levelData->noteData);
    levelData->BPM = parsed->BPM;
    levelData->tickPerQuarterNote = parsed->tickPerQuarterNote;
    levelData->denominator = parsed->denominator;
    if (!levelData->songData) levelData->songData = parsed->songData;
    GameManager::Instance().SessionData().currentLevel = levelData;
    gamelogic->Initialize();
    gamelogic->SetLevelData(levelData);
    currentState = UIState::ParsingLevelData;
    RefreshDisplay();
    if (const std::shared_ptr<SongTileData> own = levelLoader->ownTileSet;
        own && own->songDataModel && levelData->songData &&
        own->songDataModel->version == levelData->songData->version) {
        // An own song's tiles were read by the loader across frames: they are not read a second time.
        tileSet = own;
        gamelogic->SetTilesData(tileSet.get());
        if (progressbar) progressbar->SetValue(1.0f);
        StartNewGame();
        return;
    }
    gamelogic->PrepareTileData(
        [this](float progress) {
            if (progressbar) progressbar->SetValue(progress);
        },
        [this] {
            if (progressbar) progressbar->SetValue(1.0f);
            StartNewGame();
        },
        [this](const std::string&) {
            currentState = UIState::ParseError;
            RefreshDisplay();
        });
}

void MainGameSceneController::RefreshDisplay() {
    const char* key = nullptr;
    switch (currentState) {
        case UIState::Initialized:
        case UIState::Downloading:
            if (progressbar) {
                progressbar->GetNode().SetActive(true);
                progressbar->SetValue(0.0f);
            }
            key = "loading_song";
            break;
        case UIState::ParsingLevelData:
            if (progressbar) progressbar->GetNode().SetActive(true);
            key = "loading_preparing";
            break;
        case UIState::DownloadError:
            if (progressbar) progressbar->GetNode().SetActive(false);
            key = "loading_download_error";
            break;
        case UIState::ParseError:
            if (progressbar) progressbar->GetNode().SetActive(false);
            key = "loading_parse_error";
            break;
        case UIState::TransitioningToGamePlay: return;
    }
    if (lbMessage) {
        lbMessage->GetNode().SetActive(true);
        lbMessage->SetKey(key);
    }
}

void MainGameSceneController::OnGameOver() {
    if (!gamelogic) return;
    if (onSingleRunOver) {
        onSingleRunOver();
        return;
    }
    const std::int32_t price = gamelogic->GetPriceForContinuePlaying();
    const bool listening = gamelogic->isListenThisSong;
    const bool allowed = gamelogic->CanContinue();
    const std::int32_t lives = ProfileHelper::Instance().CurrentLife();
    const std::int32_t diamonds = ProfileHelper::Instance().CurrentDiamond();
    const bool videos = Utils::RewardedVideo::Reachable();
    if (listening) {
        // The listening mode records nothing and offers nothing: the song waits on its start tile.
        PrepareRun();
        return;
    }
    if (!practice && allowed && lives >= 1 && (videos || diamonds >= price)) {
        SceneManager::Instance().OpenPopup(Scenes::ContinuePopup, Ui::SceneData(this));
        return;
    }
    if (InGameUIController* field = NoteField()) field->gameStarted = false;
    EndGame();
}

void MainGameSceneController::ContinueGame(bool afterPause) {
    if (gamelogic) gamelogic->ContinueGame(afterPause);
}

bool MainGameSceneController::IsHowToPlayShown() const {
    const Engine::Node* panel = GetWorld().Find(howToPlay);
    return panel && panel->IsActiveSelf();
}

void MainGameSceneController::WordHowToPlay() {
    // The first rule names the tiles to play as the field draws them: white on the high-contrast field.
    if (howToSteps.empty()) return;
    const bool contrast = Ui::Accessibility::HighContrast() && Ui::Localization::Instance().Has(HOWTO_TAP_CONTRAST);
    howToSteps.front()->SetKey(contrast ? HOWTO_TAP_CONTRAST : HOWTO_TAP);
}

void MainGameSceneController::DismissHowToPlay() {
    if (Engine::Node* panel = GetWorld().Find(howToPlay)) panel->SetActive(false);
}

void MainGameSceneController::OnKeyBack() {
    // The theme carousel over the field closes first, as its close button does.
    if (Engine::Node* carousel = GetWorld().Find(themeCarousel)) {
        carousel->Destroy();
        return;
    }
    // Before the start tile is touched there is no run to pause: back leaves, as the screen's back
    // button does.
    const bool runStarted = gamelogic && currentState == UIState::TransitioningToGamePlay &&
                            gamelogic->CurrentGameStage() != GameState::Initialized;
    if (runStarted)
        gamelogic->PauseGame();
    else
        OnHomeButtonClicked();
}

void MainGameSceneController::OpenPauseMenu() {
    if (pauseMenuOpen || currentState != UIState::TransitioningToGamePlay || !IsShown()) return;
    pauseMenuOpen = true;
    Utils::AnalyticsHelper::Instance().LogOpenScene(PausePopUpController::SCENE_NAME);
    Ui::ScreenManager::Instance().PushPopup(PausePopUpController::SCENE_NAME, Ui::SceneData(this));
}

void MainGameSceneController::ResumeFromPause() {
    pauseMenuOpen = false;
    if (gamelogic && gamelogic->CurrentGameStage() == GameState::Paused) gamelogic->ContinueGame(true);
}

bool MainGameSceneController::CanRestart() const {
    return practice.has_value() || Utils::LivesManager::Instance().CanPlaySong();
}

void MainGameSceneController::SuggestLives() { Utils::LivesManager::Instance().SuggestRechargeLives(); }

void MainGameSceneController::RestartRun() {
    pauseMenuOpen = false;
    if (!gamelogic) return;
    if (!practice) AchievementHelper::Instance().LogAchievement("numTimeReplay", 1);
    gamelogic->ChangeStatusToGameOver();
    currentState = UIState::Initialized;
    StartNewGame();
}

void MainGameSceneController::QuitRun() {
    pauseMenuOpen = false;
    if (!gamelogic) return;
    gamelogic->ChangeStatusToGameOver();
    if (InGameUIController* field = NoteField()) field->gameStarted = false;
    if (onSingleRunOver) {
        onSingleRunOver();
        return;
    }
    EndGame();
}

void MainGameSceneController::EndGame() {
    RunOutcome::Instance().judgements = RunJudgements();
    if (practice) {
        SceneManager::Instance().OpenScene(Scenes::ResultUI, Ui::SceneData(this));
        return;
    }
    Engine::StoredSettings& settings = GetWorld().Settings();
    if (settings.GetInt(Utils::AdHelper::WELCOME_PANEL_SETTING, -1) >= 0) {
        SceneManager::Instance().OpenScene(Scenes::ResultUI, Ui::SceneData(this));
        return;
    }
    settings.SetInt(Utils::AdHelper::WELCOME_PANEL_SETTING, 1);
    FirstRunEnding();
}

void MainGameSceneController::FirstRunEnding() {
    const RunTotals totals = ReadRunTotals();
    if (totals.score <= 0) Utils::LivesManager::Instance().AddLife();
    GameManager& manager = GameManager::Instance();
    manager.StoreLastPlayLevel();
    if (const auto song = SongOf(levelData)) StoreBestResults(song->storeID, totals);
    Utils::MessageBus::Annouce(saveUserDataMessage);
    ProfileHelper::Instance().PushUserData(true);
    LogTurnRecords(totals);
    manager.SaveAchievementValue();
    Utils::MessageBus::Annouce(gameDataChangedMessage);
    SceneManager::Instance().OpenScene(Scenes::HomeUI);
}

void MainGameSceneController::OnHomeButtonClicked() {
    if (onSingleRunOver) {
        onSingleRunOver();
        return;
    }
    SceneManager::Instance().OpenScene(Scenes::SongList);
}

void MainGameSceneController::ShowThemes() {
    if (bannerStart) bannerStart->Show();
    if (bannerThemes) bannerThemes->Show();
}

void MainGameSceneController::HideThemes() {
    if (bannerStart) bannerStart->Hide();
    if (bannerThemes) bannerThemes->Hide();
}

JudgementCounts MainGameSceneController::RunJudgements() const {
    const PerfectSystem* judge = PerfectSystem::Instance();
    return judge ? CountsOf(*judge).Since(judgedAtStart) : JudgementCounts{};
}

void MainGameSceneController::OpenThemes() {
    if (IsThemeCarouselOpen()) return;
    Engine::Node& carousel = OpenThemeCarousel(GetNode());
    carousel.SetDrawOrder(THEME_CAROUSEL_ORDER);
    themeCarousel = carousel.Id();
}

bool MainGameSceneController::IsThemeCarouselOpen() const { return GetWorld().Find(themeCarousel) != nullptr; }

void MainGameSceneController::Update(float /*deltaTime*/) {
    // Under the loading panel and how to play, both opaque, the banners' words are not laid out: nothing
    // of them could be seen there.
    const Engine::Node* loading = GetWorld().Find(loadingPanel);
    const bool covered = (loading && loading->IsActiveSelf()) || IsHowToPlayShown();
    for (Banner* banner : {bannerStart, bannerThemes})
        if (banner && banner->label && banner->label->GetNode().IsActiveSelf() == covered)
            banner->label->GetNode().SetActive(!covered);
    if (tapToContinue) {
        const bool waiting = gamelogic && gamelogic->CurrentGameStage() == GameState::Continue && !pauseMenuOpen;
        if (tapToContinue->GetNode().IsActiveSelf() != waiting) tapToContinue->GetNode().SetActive(waiting);
    }
    const bool open = IsThemeCarouselOpen();
    if (carouselWasOpen && !open) {
        ThemeManager& themes = ThemeManager::Instance();
        if (!themes.isThemeUnlock) {
            themes.ChangeTheme(themes.idTheme);
            themes.isThemeUnlock = true;
        }
    }
    carouselWasOpen = open;
}

InGameUIController* MainGameSceneController::NoteField() const { return gamelogic ? &gamelogic->Field() : nullptr; }

}  // namespace Kesto::Orvane
