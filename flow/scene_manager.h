#pragma once
// SceneManager: the one place through which the game opens screens and popups, closes the top popup,
// asks for the exit confirmation and shows the loading overlay. It keeps the current and previous
// screen, tells the persistent menu scene which bars each screen wants, counts results for the rating
// prompt and reports every opened scene to analytics. Underneath sits the scene-manager package
// (Ui::ScreenManager); create OrvaneSceneManager before anything reaches SceneManager.
//
// Timed steps run on the SceneManager's node in game time: the play scene opens 0.3 s after
// PlaySongAction is announced, an animated change 0.12 s after onSceneChange, and the rating prompt is
// checked 1.5 s after a result screen opens. Main thread only.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "engine/routine.h"
#include "engine/service.h"
#include "engine/signal.h"
#include "ui/navigator.h"
#include "ui/project_constants.h"
#include "ui/scene_controller.h"

namespace Ui {
class ScreenManager;
}

namespace Kesto::Orvane {

using ProjectConstants::Scenes;

// What navigation needs of the menu scene's bar controller. The menu scene registers it with
// SceneManager::RegisterMenu each time it is shown and unregisters it when it goes away.
class IMainMenuBar {
public:
    virtual ~IMainMenuBar() = default;
    virtual void ApplyState(MainMenuState state) = 0;
    // Highlights the tab of `scene` (home, song list, settings, achievements; others light none).
    virtual void HighlightTab(Scenes scene) = 0;
    virtual void ChangeToggleWhenOnline() = 0;
};

class SceneManager final : public Engine::Service<SceneManager>, public Ui::INavigator {
public:
    static constexpr const char* RATING_SHOWN_SETTING = "showRatingInGame";
    static constexpr float PLAY_SCENE_DELAY = 0.3f;
    static constexpr float ANIMATED_CHANGE_DELAY = 0.12f;
    static constexpr float RATING_CHECK_DELAY = 1.5f;
    static constexpr float LOADING_OPACITY = 0.6f;
    static constexpr float LOADING_DELAY = 0.5f;

    Scenes CurrentScene = Scenes::ScenesManager;
    Scenes BeforeScene = Scenes::ScenesManager;
    std::string LastOpenSceneName;
    IMainMenuBar* mainMenu = nullptr;  // not owned
    bool isMenuReady = false;
    bool canChangeScene = true;
    // Raised when an animated screen change starts, with its target.
    Engine::Signal<Scenes> onSceneChange;
    // Raised when a navigation button is about to open the song list (it was chosen from the menu).
    Engine::Signal<> songListChosen;
    std::int32_t countingEndGame = 0;
    std::int32_t ratingCondition = 0;
    std::int32_t defaultRatingCondition = 5;
    bool isShow = false;

    SceneManager();
    ~SceneManager() override;

    // Start-up: builds the menu-state map, listens to the package's scene-activated notification and
    // reads whether the rating prompt was ever shown.
    void Initialize();
    bool IsInitialized() const { return initialized; }

    // Opens a screen. Opening the screen already shown does nothing; MainGame first announces
    // PlaySongAction and opens 0.3 s later; `playAnm` (navigation buttons) runs the 0.12 s animated
    // change, and one requested while another runs is dropped.
    void OpenScene(Scenes scene, Ui::SceneData data = {}, bool playAnm = false) override;
    void OpenPopup(Scenes popup, Ui::SceneData data = {}) override;
    // Closes the topmost popup (or goes back from the top screen).
    void CloseScene() override;
    void LoadMenu();
    // The message box asking whether to leave the game; its yes button quits (the world saves first).
    void OpenExitConfirmation();
    // The message box telling the player a purchase needs more diamonds, with the ways to get them;
    // its yes button plays the diamond video.
    void OpenNotEnoughDiamonds() override;
    void SetLoadingVisible(bool isActive);

    void RegisterMenu(IMainMenuBar& menu);
    // Forgets `menu` if it is the registered one.
    void UnregisterMenu(IMainMenuBar& menu);
    void OnSceneOpened(const std::string& sceneName);
    void SetupMainMenu(const std::string& sceneName);
    void OnMenuHome();

    // Counts a result shown; opens RatePopUp once per installation when the count reaches the
    // configured condition.
    void CheckShowRatingInGame();

    // Menu bar state per scene name, built by Initialize.
    const std::map<std::string, MainMenuState, std::less<>>& MenuStateByScene() const { return menuStateByScene; }

private:
    Ui::ScreenManager& Package() const;
    void OnProgressChangeScene(Scenes scene, Ui::SceneData data);
    Engine::Routine C_OpenPlayScene(Scenes scene, Ui::SceneData data);
    Engine::Routine C_AnimatedChange(Scenes scene, Ui::SceneData data);
    Engine::Routine C_CheckRating();

    std::map<std::string, MainMenuState, std::less<>> menuStateByScene;
    Engine::Subscription activatedSubscription;
    bool initialized = false;
    Engine::World* navigatorWorld;  // where this manager is registered as the navigator
};

}  // namespace Kesto::Orvane
