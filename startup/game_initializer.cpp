#include "startup/game_initializer.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <utility>

#include "audio/audio_manager.h"
#include "audio/midi_player.h"
#include "data/achievement_module.h"
#include "data/content_server.h"
#include "data/game_manager.h"
#include "data/high_score_manager.h"
#include "data/message_bus.h"
#include "data/profile_helper.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "engine/stored_settings.h"
#include "engine/world.h"
#include "ui/localization.h"
#include "ui/screen_manager.h"

namespace Kesto::Orvane {

namespace {

constexpr const char* MENU_PIANO_SONG = "songs/menu_piano";

}  // namespace

// ---- SplashScreenController -----------------------------------------------------------------------

void SplashScreenController::Initialize() {
    if (loadingContainer) loadingContainer->SetActive(false);
}

void SplashScreenController::ShowLoading() {
    if (loadingContainer) loadingContainer->SetActive(true);
}

const char* SplashScreenController::FirstScreen() {
    const int welcome = Engine::World::Current().Settings().GetInt(WELCOME_PANEL_SETTING, -1);
    return welcome < 0 ? WELCOME_PANEL_SCENE : HOME_SCENE;
}

void SplashScreenController::EnterGame() {
    Engine::World& world = GetWorld();
    const std::string first = FirstScreen();
    if (enterMenus) {
        enterMenus(first);
        if (onEnteredGame) onEnteredGame(first);
        return;
    }
    Ui::ScreenManager& screens = Ui::ScreenManager::Instance();
    if (world.HasScene(MAIN_MENU_SCENE))
        screens.LoadMenu(MAIN_MENU_SCENE);
    else
        Engine::Log::Warning(std::string("The menu scene is not part of this build: ") + MAIN_MENU_SCENE);
    if (world.HasScene(first))
        screens.ShowScreen(first);
    else
        Engine::Log::Warning("The first screen is not part of this build: " + first);
    if (onEnteredGame) onEnteredGame(first);
}

// ---- GameInitializer ------------------------------------------------------------------------------

double GameInitializer::GameNow() const { return GetWorld().GetTime().GameTime(); }

bool GameInitializer::AllStepsDone() const {
    return std::all_of(gamestepInitialized.begin(), gamestepInitialized.end(), [](bool done) { return done; });
}

void GameInitializer::Start() {
    startedAt = GameNow();
    if (systemLanguage.empty()) systemLanguage = SystemLanguage();
    if (splashScreen && hooks.enterMenus) splashScreen->enterMenus = hooks.enterMenus;
    if (hooks.initializeTweens) hooks.initializeTweens();
    Utils::MessageBus::Instance().Initialize();
    if (splashScreen) splashScreen->Initialize();
    GameManager& manager = GameManager::Instance();
    manager.LoadLocalGameData();
    manager.SaveGameData();
    manager.Initialize();
    if (hooks.initializeSceneManager)
        hooks.initializeSceneManager();
    else
        Ui::ScreenManager::Instance();
    Utils::AudioManager::Instance().Initialize();
    OnLanguageConfirmed();
}

void GameInitializer::OnLanguageConfirmed() {
    if (splashScreen) splashScreen->ShowLoading();
    InitializeGame();
}

void GameInitializer::InitializeGame() {
    gamestepInitialized.fill(false);
    SetStep(InitializeState::GameStarted);
    const double from = GameNow() - startedAt;
    StartRoutine(C_InitializeGameSteps(from));
    StartRoutine(C_EnterGameWhenReady(from));
    GameManager::Instance().DeviceID();
}

void GameInitializer::RetryLastInitialization() { StartRoutine(C_InitializeGameSteps(GameNow() - startedAt)); }

Engine::WaitUntil GameInitializer::Until(double seconds) const {
    // A hair early, so that a frame landing on the moment itself counts despite rounding.
    const double due = startedAt + seconds - 1e-6;
    return Engine::WaitUntil{[this, due] { return GameNow() >= due; }};
}

void GameInitializer::SetStep(InitializeState step) {
    gamestepInitialized[static_cast<int>(step)] = true;
    stepDoneAt[static_cast<int>(step)] = onSchedule.value_or(GameNow() - startedAt);
}

double GameInitializer::SeenAt(double from, double doneAt) {
    // Polls come at from + k x STEP_POLL_SECONDS; the one that sees the step is the first at or after
    // it was done, however late the frame that ran it.
    const double polls = std::ceil((doneAt - from) / STEP_POLL_SECONDS - 1e-6);
    return from + std::max(polls, 0.0) * STEP_POLL_SECONDS;
}

Engine::WaitUntil GameInitializer::UntilDone(InitializeState step) const {
    return Engine::WaitUntil{[this, step] { return IsStepDone(step); }};
}

Engine::Routine GameInitializer::C_InitializeGameSteps(double from) {
    double poll = from;
    if (!IsStepDone(InitializeState::GameVersions)) StartRoutine(C_LoadVersions(poll));
    co_await UntilDone(InitializeState::GameVersions);
    poll = SeenAt(from, DoneAt(InitializeState::GameVersions));
    co_await Until(poll);
    if (!IsStepDone(InitializeState::GameConfigs)) StartRoutine(C_LoadConfigs(poll));
    co_await UntilDone(InitializeState::GameConfigs);
    poll = SeenAt(from, DoneAt(InitializeState::GameConfigs));
    co_await Until(poll);
    if (!IsStepDone(InitializeState::GameStoreData)) StartRoutine(C_LoadStoreData(poll));
    if (!IsStepDone(InitializeState::AchievementData)) StartRoutine(C_LoadAchievements(poll));
    if (!IsStepDone(InitializeState::UserData)) StartRoutine(C_LoadUserData(poll));
    if (!IsStepDone(InitializeState::GameLocalization)) StartRoutine(C_LoadLocalization(poll));
    onSchedule = poll;
    if (!IsStepDone(InitializeState::GameStates)) PrepareGameState();
    onSchedule.reset();
}

Engine::Routine GameInitializer::C_LoadVersions(double from) {
    co_await Until(from + VERSIONS_WAIT_SECONDS);
    onSchedule = from + VERSIONS_WAIT_SECONDS;
    GameManager::Instance().LoadLocalGameVersions();
    SetStep(InitializeState::GameVersions);
    onSchedule.reset();
}

Engine::Routine GameInitializer::C_LoadConfigs(double from) {
    GameManager& manager = GameManager::Instance();
    manager.LoadGameConfigDataFromLocal();
    co_await Until(from + STEP_WAIT_SECONDS);
    onSchedule = from + STEP_WAIT_SECONDS;
    if (GetWorld().Settings().HasKey(USER_CONSENT_SETTING)) {
        if (hooks.initializeAdvertising) hooks.initializeAdvertising();
    } else {
        Engine::Log::Info("User Consent Not Set");
    }
    if (hooks.initializeAnalytics) hooks.initializeAnalytics(manager.GameData().numStart);
    SetStep(InitializeState::GameConfigs);
    onSchedule.reset();
}

Engine::Routine GameInitializer::C_LoadStoreData(double from) {
    GameManager& manager = GameManager::Instance();
    manager.LoadStoreDataFromLocal();
    co_await Until(from + STEP_WAIT_SECONDS);
    if (ContentServer::Base().empty()) onSchedule = from + STEP_WAIT_SECONDS;
    if (!ContentServer::Base().empty()) {
        // With a content server the catalogue lists its songs too: those of the last refresh at once, then
        // whatever the server has newer. A slow server does not hold the menus back for long: past the
        // wait the game goes on with what it has, and a late refresh still replaces the catalogue.
        manager.LoadRefreshedStoreData();
        auto refreshed = std::make_shared<bool>(false);
        manager.RefreshRemoteData([refreshed] { *refreshed = true; });
        const double giveUpAt = GameNow() + REMOTE_REFRESH_WAIT_SECONDS;
        while (!*refreshed && GameNow() < giveUpAt) co_await Engine::Wait{0.1f};
        if (!*refreshed)
            Engine::Log::Warning("The content server is slow to answer; starting with the catalogue at hand");
    }
    SetStep(InitializeState::GameStoreData);
    onSchedule.reset();
}

Engine::Routine GameInitializer::C_LoadAchievements(double from) {
    GameManager::Instance().LoadLocalAchievementData();
    co_await Until(from + STEP_WAIT_SECONDS);
    onSchedule = from + STEP_WAIT_SECONDS;
    GameManager::Instance().RefreshAchievementData(
        [this] { SetStep(InitializeState::AchievementData); },
        [](const std::string& error) { Engine::Log::Error("Refresh Achievements Failed " + error); });
    onSchedule.reset();
}

Engine::Routine GameInitializer::C_LoadUserData(double from) {
    ProfileHelper::Instance().Initialize();
    co_await Until(from + STEP_WAIT_SECONDS);
    onSchedule = from + STEP_WAIT_SECONDS;
    ProfileHelper::Instance().InitializeUserData([this](bool success) {
        if (!success) {
            Engine::Log::Error("Error loading user data");
            return;
        }
        if (hooks.initializeLives) hooks.initializeLives();
        HighScoreManager::Instance().Initialize();
        SetStep(InitializeState::UserData);
    });
    onSchedule.reset();
}

Engine::Routine GameInitializer::C_LoadLocalization(double from) {
    co_await Until(from + STEP_WAIT_SECONDS);
    onSchedule = from + STEP_WAIT_SECONDS;
    GameManager::Instance().RefreshLocalizationData(
        [this](const std::vector<std::uint8_t>& bytes) {
            if (bytes.empty()) {
                Engine::Log::Warning("Can't load localization CSV");
            } else {
                Ui::Localization::Instance().LoadCsv(
                    std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
                LoadLanguageConfig();
            }
            SetStep(InitializeState::GameLocalization);
        },
        [this](const std::string& error) {
            // The packaged table is missing: the labels keep their keys, the language and font are still chosen.
            Engine::Log::Error("Error : " + error);
            LoadLanguageConfig();
            SetStep(InitializeState::GameLocalization);
        });
    onSchedule.reset();
}

void GameInitializer::PrepareGameState() {
    Utils::MidiPlayer& player = Utils::MidiPlayer::Instance();
    if (!player.bgMidiFile) {
        if (auto bytes = GetWorld().GetResources().LoadBytes(MENU_PIANO_SONG))
            player.bgMidiFile = std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes));
    }
    if (player.bgMidiFile) player.LoadBgSong();
    GameManager::Instance().sessionData = std::make_shared<SessionDataModel>();
    SetStep(InitializeState::GameStates);
}

Engine::Routine GameInitializer::C_EnterGameWhenReady(double from) {
    double poll = from;
    co_await Engine::WaitUntil{[this] { return AllStepsDone(); }};
    poll = SeenAt(from, *std::max_element(stepDoneAt.begin(), stepDoneAt.end()));
    co_await Until(poll);

    ProfileHelper& profile = ProfileHelper::Instance();
    const std::string properties = profile.AchievementPropertiesCSV();
    const std::string unlocked = profile.AchievementUnlockedAndClaimedCSV();
    // Always called, also with nothing saved: the module counts as restored only from here on, and
    // no save writes its progress before.
    if (IAchievementModule* achievements = IAchievementModule::Find())
        achievements->RestoreProgress(properties, unlocked);

    Utils::AudioManager& audio = Utils::AudioManager::Instance();
    while (!audio.Initialized()) co_await Until(poll += AUDIO_POLL_SECONDS);
    audio.FinishLoading();
    enteredAfter = GameNow() - startedAt;
    if (splashScreen) splashScreen->EnterGame();
}

void GameInitializer::LoadLanguageConfig() {
    Engine::StoredSettings& settings = GetWorld().Settings();
    std::string language = systemLanguage;
    if (std::string cached = settings.GetString(CACHE_LANGUAGE_SETTING); !cached.empty()) language = std::move(cached);
    GameManager& manager = GameManager::Instance();
    if (!language.empty()) {
        for (const std::string& entry : manager.GameConfigs().localizeConfig) {
            if (entry.find(language) == std::string::npos) continue;
            manager.SetupGameFont(language);
            if (Ui::Localization::Instance().Languages().size() > 0) Ui::Localization::Instance().SetLanguage(language);
            settings.SetString(CACHE_LANGUAGE_SETTING, language);
            settings.Save();
            return;
        }
    }
    manager.SetupGameFont("English");
    if (Ui::Localization::Instance().Languages().size() > 0) Ui::Localization::Instance().SetLanguage("English");
}

// ---- language -------------------------------------------------------------------------------------

std::string LanguageFromLocale(std::string_view locale) {
    const std::size_t end = locale.find_first_of("_.@-");
    std::string code(locale.substr(0, end));
    std::transform(code.begin(), code.end(), code.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static constexpr std::pair<std::string_view, std::string_view> NAMES[] = {
        {"en", "English"},    {"fr", "French"},   {"de", "German"},    {"es", "Spanish"},    {"it", "Italian"},
        {"pt", "Portuguese"}, {"ar", "Arabic"},   {"tr", "Turkish"},   {"ru", "Russian"},    {"sv", "Swedish"},
        {"zh", "Chinese"},    {"ja", "Japanese"}, {"ko", "Korean"},    {"id", "Indonesian"}, {"in", "Indonesian"},
        {"vi", "Vietnamese"}, {"nl", "Dutch"},    {"pl", "Polish"},    {"uk", "Ukrainian"},  {"th", "Thai"},
        {"hi", "Hindi"},      {"el", "Greek"},    {"cs", "Czech"},     {"ro", "Romanian"},   {"hu", "Hungarian"},
        {"da", "Danish"},     {"fi", "Finnish"},  {"nb", "Norwegian"}, {"no", "Norwegian"},  {"he", "Hebrew"},
    };
    for (const auto& [iso, name] : NAMES)
        if (code == iso) return std::string(name);
    return {};
}

std::string SystemLanguage() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) return LanguageFromLocale(value);
    }
    return {};
}

}  // namespace Kesto::Orvane
