#pragma once
// The start-up sequence of the game: the splash screen (SplashScreenController) and its driver
// (GameInitializer), which bring the services up in a fixed order, load versions, configuration,
// catalogue, achievements, profile, localisation and the session in eight tracked steps, wait until all
// are done and the audio is ready, and then enter the menus: the welcome panel for a player who has never
// finished a run, otherwise the home screen.
//
// Sections: InitializeState · StartupHooks · SplashScreenController · GameInitializer · language.
//
// Timing (game time): versions 0.5 s; configuration, catalogue, achievements, profile and localisation
// 0.25 s each; the steps are polled every 0.3 s and the audio every 0.2 s, so the menus come about 1.2 s
// after the scene starts. Every step reads packaged resources or local files: offline start-up is the
// same. There is no overall time-out: a step that never completes keeps the loading indicator up.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "data/setting_keys.h"
#include "engine/node.h"
#include "engine/routine.h"

namespace Kesto::Orvane {

enum class InitializeState : std::int32_t {
    GameStarted = 0,
    GameVersions = 1,
    GameConfigs = 2,
    GameLocalization = 3,
    UserData = 4,
    AchievementData = 5,
    GameStates = 6,
    GameStoreData = 7,
};

// Services start-up calls that live outside the data layer; each is optional and skipped when unset.
struct StartupHooks {
    std::function<void()> initializeTweens;
    // Brings up the game's navigation (its scene manager over the scene-manager package); unset, the
    // bare package is created.
    std::function<void()> initializeSceneManager;
    // Loads the persistent main menu and opens `firstScreen` through the game's navigation; unset, the
    // splash screen does it with the bare package.
    std::function<void(const std::string& firstScreen)> enterMenus;
    // Called only when the player's advert consent was recorded (stored setting "UserConsent").
    std::function<void()> initializeAdvertising;
    // The analytics service, then the game-opening report with the start counter.
    std::function<void(std::int32_t numStart)> initializeAnalytics;
    // The lives service, once the profile is loaded.
    std::function<void()> initializeLives;
};

// The splash screen: its loading indicator and the way into the menus.
class SplashScreenController final : public Engine::Component {
public:
    // Scene names the splash leads to.
    static constexpr const char* MAIN_MENU_SCENE = "MainMenu";
    static constexpr const char* WELCOME_PANEL_SCENE = "WelcomPanel";
    static constexpr const char* HOME_SCENE = "HomeUI";
    static constexpr const char* WELCOME_PANEL_SETTING = SettingKeys::WELCOME_PANEL;

    // The loading indicator (optional); hidden by Initialize, shown by ShowLoading.
    Engine::Node* loadingContainer = nullptr;

    void Initialize();
    void ShowLoading();
    // Loads the persistent main menu, then opens the welcome panel (setting "WelcomePanel" absent or
    // below 0) or the home screen. Scenes the game has not registered are skipped with a warning.
    void EnterGame();
    // The screen EnterGame opens for the current settings.
    static const char* FirstScreen();

    // The game's navigation (StartupHooks::enterMenus); unset: the bare package.
    std::function<void(const std::string& firstScreen)> enterMenus;
    // Announced when EnterGame ran, with the screen it opened.
    std::function<void(const std::string&)> onEnteredGame;
};

class GameInitializer final : public Engine::Component {
public:
    static constexpr int NUM_INITIALIZE_STEP = 8;
    // How long (game seconds) the start-up waits for the content server's catalogue before it goes on.
    static constexpr double REMOTE_REFRESH_WAIT_SECONDS = 5.0;
    static constexpr const char* CACHE_LANGUAGE_SETTING = SettingKeys::CACHE_LANGUAGE;
    static constexpr const char* USER_CONSENT_SETTING = SettingKeys::USER_CONSENT;

    // The splash screen of the scene (optional).
    SplashScreenController* splashScreen = nullptr;
    StartupHooks hooks;
    // The device's language name ("English", "German", ...); empty: taken from the locale at start.
    std::string systemLanguage;

    // The start-up sequence; runs once when the component starts.
    void Start() override;

    void OnLanguageConfirmed();
    void InitializeGame();
    // Starts the steps again; the steps already done are skipped.
    void RetryLastInitialization();
    // Chooses the language and its font: the stored "cache_language", else the device language, when
    // the configuration lists it; otherwise English (and nothing stored).
    void LoadLanguageConfig();
    // Loads the menu piano's song, makes a fresh session record and completes the game-state step.
    void PrepareGameState();

    bool IsStepDone(InitializeState step) const { return gamestepInitialized[static_cast<int>(step)]; }
    bool AllStepsDone() const;
    // Game time at which EnterGame ran (nullopt before), measured from Start.
    std::optional<double> EnteredAfter() const { return enteredAfter; }

private:
    static constexpr double VERSIONS_WAIT_SECONDS = 0.5;
    static constexpr double STEP_WAIT_SECONDS = 0.25;
    static constexpr double STEP_POLL_SECONDS = 0.3;
    static constexpr double AUDIO_POLL_SECONDS = 0.2;
    // The routines keep to one schedule counted from the start (`from`: the moment, in seconds after
    // Start, at which a routine's part of it begins), so a frame that ends a wait late does not push
    // every later wait back by as much.
    Engine::Routine C_InitializeGameSteps(double from);
    Engine::Routine C_EnterGameWhenReady(double from);
    Engine::Routine C_LoadVersions(double from);
    Engine::Routine C_LoadConfigs(double from);
    Engine::Routine C_LoadStoreData(double from);
    Engine::Routine C_LoadAchievements(double from);
    Engine::Routine C_LoadUserData(double from);
    Engine::Routine C_LoadLocalization(double from);
    // Resumes at the first routine phase at least `seconds` after Start (at once when that has passed).
    Engine::WaitUntil Until(double seconds) const;
    // Marks a step done, at the schedule's moment when it completes on schedule (onSchedule).
    void SetStep(InitializeState step);
    double DoneAt(InitializeState step) const { return stepDoneAt[static_cast<int>(step)]; }
    // The schedule moment of the poll that sees a step done at `doneAt`: the routines poll every
    // STEP_POLL_SECONDS from `from`; they wait for the step itself and then for that moment, so the
    // order in which routines run within a frame cannot cost a whole poll.
    static double SeenAt(double from, double doneAt);
    Engine::WaitUntil UntilDone(InitializeState step) const;
    double GameNow() const;

    std::array<bool, NUM_INITIALIZE_STEP> gamestepInitialized{};
    std::array<double, NUM_INITIALIZE_STEP> stepDoneAt{};  // seconds after Start, on the schedule
    // While a routine runs the part of the schedule due at this moment (seconds after Start); steps it
    // completes count as done then, whatever the frame's time.
    std::optional<double> onSchedule;
    double startedAt = 0.0;
    std::optional<double> enteredAfter;
};

// The language name of a POSIX locale ("de_DE.UTF-8" -> "German"); empty for "C", "POSIX" or a code
// the game has no name for.
std::string LanguageFromLocale(std::string_view locale);
// The device language from LC_ALL, LC_MESSAGES and LANG (the first one set); empty when none names one.
std::string SystemLanguage();

}  // namespace Kesto::Orvane
