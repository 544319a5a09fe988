#pragma once
// The pause menu (PausePopup), opened by the play screen over the frozen field whenever its run pauses:
// Escape, the back key or the application going to the background. Three ways out:
//   Resume   a 3-2-1 countdown over the field, then the run waits for the next touch ("Tap to continue");
//   Restart  the song from its start, as the result screen's replay: it spends a life (none left: the
//            lives panel opens instead and the menu stays); a practice run's restart spends none and
//            its caption names no life;
//   Quit     the run ends as a failed run does, without the continue offer; its score counts.
// The back key while the menu shows is Resume; the application going to the background during the
// countdown stops it and shows the menu again.
//
// The opening data is the play screen's MainGameSceneController*. The menu takes one decision only.

#include <memory>
#include <vector>

#include "engine/node.h"
#include "engine/routine.h"
#include "engine/signal.h"
#include "ui/scene_controller.h"

namespace Ui {
class Button;
class Label;
}  // namespace Ui

namespace Kesto::Orvane {

class MainGameSceneController;

class PausePopUpController final : public Ui::SceneController {
public:
    static constexpr const char* SCENE_NAME = "PausePopup";
    static constexpr int COUNTDOWN_FROM = 3;
    static constexpr float COUNTDOWN_STEP_SECONDS = 1.0f;

    // Builds the menu's nodes under `sceneRoot` (the world's scene builder for PausePopup).
    static void Build(Engine::Node& sceneRoot);

    void OnShown() override;
    // Takes the play screen and keeps its field from taking touches while the menu is open.
    void OnSet(const Ui::SceneData& data) override;
    void OnHidden() override;
    void OnKeyBack() override;

    void Resume();
    void Restart();
    void Quit();
    // The countdown of Resume is running (the buttons are hidden).
    bool IsCountingDown() const { return countingDown; }

    Ui::Label* title = nullptr;
    Ui::Label* countdownLabel = nullptr;
    Ui::Button* resumeButton = nullptr;
    Ui::Button* restartButton = nullptr;
    Ui::Button* quitButton = nullptr;
    Engine::NodeId card;
    Engine::NodeId dim;
    MainGameSceneController* maingame = nullptr;  // not owned; the screen under the menu

private:
    Engine::Routine CountdownRoutine();
    void ShowMenu();
    bool CloseOnce();
    void SetFieldTouchable(bool touchable);

    std::vector<Engine::Subscription> subscriptions;
    Engine::Subscription pauseSubscription;
    Engine::RoutineHandle countdown;
    bool countingDown = false;
    bool closed = false;
};

}  // namespace Kesto::Orvane
