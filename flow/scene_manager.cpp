#include "flow/scene_manager.h"

#include <utility>

#include "data/game_manager.h"
#include "data/message_bus.h"
#include "engine/log.h"
#include "engine/stored_settings.h"
#include "engine/world.h"
#include "flow/message_box.h"
#include "flow/practice.h"
#include "services/ad_helper.h"
#include "services/analytics_helper.h"
#include "ui/localization.h"
#include "ui/screen_manager.h"

namespace Kesto::Orvane {

using ProjectConstants::ExtentionHelpers::GetName;

SceneManager::SceneManager() : navigatorWorld(&Engine::World::Current()) {
    navigatorWorld->Services().Register<Ui::INavigator>(this);
}
SceneManager::~SceneManager() { navigatorWorld->Services().Unregister<Ui::INavigator>(this); }

void SceneManager::Initialize() {
    menuStateByScene = {
        {"WelcomPanel", MainMenuState::HideAll},       {"HomeUI", MainMenuState::ShowAll},
        {"MainGame", MainMenuState::HideAll},          {"SongList", MainMenuState::ShowAll},
        {"SettingUI", MainMenuState::ShowAll},         {"ResultUI", MainMenuState::ShowTopBar},
        {"AchievementListUI", MainMenuState::ShowAll},
    };
    activatedSubscription =
        Package().sceneActivated.Subscribe([this](const std::string& name) { OnSceneOpened(name); });
    isShow = GetWorld().Settings().GetInt(RATING_SHOWN_SETTING, 0) == 1;
    initialized = true;
}

Ui::ScreenManager& SceneManager::Package() const { return Ui::ScreenManager::Instance(); }

void SceneManager::OpenScene(Scenes scene, Ui::SceneData data, bool playAnm) {
    if (scene == CurrentScene) return;
    if (scene == Scenes::MainGame) {
        StartRoutine(C_OpenPlayScene(scene, std::move(data)));
        return;
    }
    if (playAnm) {
        if (!canChangeScene) return;
        canChangeScene = false;
        StartRoutine(C_AnimatedChange(scene, std::move(data)));
        return;
    }
    OnProgressChangeScene(scene, std::move(data));
}

Engine::Routine SceneManager::C_OpenPlayScene(Scenes scene, Ui::SceneData data) {
    Utils::MessageBus::Annouce(Utils::Message(Utils::MessageBusType::PlaySongAction));
    co_await Engine::Wait{PLAY_SCENE_DELAY};
    OnProgressChangeScene(scene, std::move(data));
}

Engine::Routine SceneManager::C_AnimatedChange(Scenes scene, Ui::SceneData data) {
    // Clears the guard also when the routine is stopped half-way (its node going away).
    struct Release {
        bool& flag;
        ~Release() { flag = true; }
    } release{canChangeScene};
    onSceneChange.Emit(scene);
    co_await Engine::Wait{ANIMATED_CHANGE_DELAY};
    OnProgressChangeScene(scene, std::move(data));
}

void SceneManager::OnProgressChangeScene(Scenes scene, Ui::SceneData data) {
    BeforeScene = CurrentScene;
    CurrentScene = scene;
    const std::string name(GetName(scene));
    Package().ShowScreen(name, std::move(data));
    Utils::AnalyticsHelper::Instance().LogOpenScene(name);
    // A practice result is not a finished song: it does not bring the rating prompt nearer.
    if (scene == Scenes::ResultUI && !PracticeMode::Practicing()) StartRoutine(C_CheckRating());
}

Engine::Routine SceneManager::C_CheckRating() {
    co_await Engine::Wait{RATING_CHECK_DELAY};
    CheckShowRatingInGame();
}

void SceneManager::OpenPopup(Scenes popup, Ui::SceneData data) {
    const std::string name(GetName(popup));
    Utils::AnalyticsHelper::Instance().LogOpenScene(name);
    Package().PushPopup(name, std::move(data));
}

void SceneManager::CloseScene() { Package().CloseTop(); }

void SceneManager::LoadMenu() { Package().LoadMenu(std::string(GetName(Scenes::MainMenu))); }

void SceneManager::OpenExitConfirmation() {
    const Ui::Localization& texts = Ui::Localization::Instance();
    MessageBoxDataModel box;
    box.message = texts.Get("exitTitle");
    box.messageYes = texts.Get("lbYesBtn");
    // Quitting announces itself first, so the profile and the stored settings are saved on the way out.
    box.OnYesButtonClicked = [] {
        if (Engine::World* world = Engine::World::TryCurrent()) world->RequestQuit();
    };
    box.messageNo = texts.Get("lbNoBtn");
    OpenPopup(Scenes::MessageBoxPopup, std::move(box));
}

void SceneManager::OpenNotEnoughDiamonds() {
    const Ui::Localization& texts = Ui::Localization::Instance();
    MessageBoxDataModel box;
    box.title = texts.Get("common_not_enough_diamonds");
    box.message = texts.Get("diamonds_ways");
    box.messageYes = texts.Get("home_free_diamonds");
    box.OnYesButtonClicked = [] { Utils::AdHelper::Instance().ShowVideoReward(); };
    box.messageNo = texts.Get("common_close");
    OpenPopup(Scenes::MessageBoxPopup, std::move(box));
}

void SceneManager::SetLoadingVisible(bool isActive) {
    Ui::ScreenManager& package = Package();
    if (isActive) {
        package.ShowLoading(LOADING_OPACITY, LOADING_DELAY);
    } else if (package.LoadingShowCount() > 0) {
        package.HideLoading();
    }
}

void SceneManager::RegisterMenu(IMainMenuBar& menu) {
    mainMenu = &menu;
    isMenuReady = true;
}

void SceneManager::UnregisterMenu(IMainMenuBar& menu) {
    if (mainMenu != &menu) return;
    mainMenu = nullptr;
    isMenuReady = false;
}

void SceneManager::OnSceneOpened(const std::string& sceneName) {
    LastOpenSceneName = sceneName;
    SetupMainMenu(sceneName);
}

void SceneManager::SetupMainMenu(const std::string& sceneName) {
    if (!isMenuReady || !mainMenu) return;
    const auto it = menuStateByScene.find(sceneName);
    if (it == menuStateByScene.end()) return;
    mainMenu->ApplyState(it->second);
    mainMenu->HighlightTab(CurrentScene);
}

void SceneManager::OnMenuHome() {
    if (mainMenu) mainMenu->ChangeToggleWhenOnline();
}

void SceneManager::CheckShowRatingInGame() {
    if (isShow) return;
    if (ratingCondition == 0) {
        const GameManager* manager = GameManager::TryInstance();
        const std::int32_t configured =
            manager ? manager->GameConfigs().ratingCondition : GameConfigModel{}.ratingCondition;
        ratingCondition = configured >= 1 ? configured : defaultRatingCondition;
    }
    ++countingEndGame;
    if (countingEndGame < ratingCondition) return;
    OpenPopup(Scenes::RatePopUp);
    isShow = true;
    Engine::StoredSettings& settings = GetWorld().Settings();
    settings.SetInt(RATING_SHOWN_SETTING, 1);
    settings.Save();
}

}  // namespace Kesto::Orvane
