#pragma once
// The continue offer (ContinuePopup), opened by the play screen over the stopped note field when a run
// ends and another continue is possible. For ten seconds it offers to continue the same run for
// diamonds, after a rewarded video, or, on a new player's first run ("WelcomePanel" unset), for free.
// Declining, the back key or the end of the countdown ends the game through the play screen.
//
// The opening data is the play screen's MainGameSceneController*. The popup takes one decision only:
// once it has closed (continued or declined), a late countdown end or video result does nothing.

#include <cstdint>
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

class CountdownView;
class MainGameSceneController;

class ContinuePopUpController final : public Ui::SceneController {
public:
    static constexpr const char* SCENE_NAME = "ContinuePopup";
    static constexpr float COUNTDOWN_SECONDS = 10.0f;
    static constexpr float COUNTDOWN_STEP_SECONDS = 1.0f;
    static constexpr float NOTICE_SECONDS = 3.0f;
    // Local y of the buttons in their row: both shown, or one alone. A button alone stands halfway
    // between the countdown ring and "No, thanks", so no empty band is left above or below it.
    static constexpr float VIDEO_Y_WITH_DIAMOND = -12.0f;
    static constexpr float DIAMOND_Y_WITH_VIDEO = -180.0f;
    static constexpr float SINGLE_Y = -137.5f;

    // Builds the popup's nodes under `sceneRoot` (the world's scene builder for ContinuePopup).
    static void Build(Engine::Node& sceneRoot);

    ContinuePopUpController();
    ~ContinuePopUpController() override;

    void OnShown() override;
    // Takes the play screen, prices this continue, chooses and arranges the buttons, locks the note field
    // and starts the countdown.
    void OnSet(const Ui::SceneData& data) override;
    void OnHidden() override;
    void OnKeyBack() override;

    // Continue for diamonds; refused (countdown stopped, nothing paid) when the player has too few.
    void ContinueGame();
    void OnContinueByVideoClicked();
    void ContinueFree();
    // Declines: the play screen ends the game.
    void FinishGame();

    CountdownView* countdown = nullptr;
    Ui::Label* lbPriceToContinue = nullptr;
    Ui::Button* continueByDiamond = nullptr;
    Ui::Button* continueByVideo = nullptr;
    Ui::Button* continueFree = nullptr;
    Ui::Button* finishButton = nullptr;
    Engine::NodeId noVideoPanel;
    Engine::NodeId noInternetPanel;
    std::int32_t priceToContinue = 0;
    MainGameSceneController* maingame = nullptr;  // not owned; the screen under the popup

private:
    void ShowNotice(Engine::NodeId panel);
    Engine::Routine HideNoticeLater(Engine::NodeId panel);
    // Closes the popup once; false when it was already closed.
    bool CloseOnce();
    void Resume();
    void SetFieldTouchable(bool touchable);

    std::vector<Engine::Subscription> subscriptions;
    Engine::RoutineHandle noticeRoutine[2];
    bool closed = false;
};

}  // namespace Kesto::Orvane
