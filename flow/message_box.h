#pragma once
// The message box popup (MessageBoxPopup): an optional title in a header bar, a message and up to two
// buttons, on the dimmed backdrop of the game's other popups. A button whose text is
// empty is hidden and taken out of the button row, so the row arranges the remaining one. A tap calls
// the button's action (when there is one) and then closes the popup.

#include <functional>
#include <string>

#include "engine/node.h"
#include "engine/signal.h"
#include "ui/scene_controller.h"

namespace Ui {
class Button;
class Label;
class Sprite;
}  // namespace Ui

namespace Kesto::Orvane {

struct MessageBoxDataModel {
    std::string message;
    std::string messageYes;
    std::function<void()> OnYesButtonClicked;
    std::string messageNo;
    std::function<void()> OnNoButtonClicked;
    std::string title;  // empty: no header bar
};

class MessageBoxController final : public Ui::SceneController {
public:
    static constexpr const char* SCENE_NAME = "MessageBoxPopup";

    // Builds the popup's nodes under `sceneRoot` (the world's scene builder for MessageBoxPopup).
    static void Build(Engine::Node& sceneRoot);

    void OnSet(const Ui::SceneData& data) override;
    void OnYesClicked();
    void OnNoClicked();

    Ui::Label* lbTitle = nullptr;
    Ui::Label* lbMessage = nullptr;
    Ui::Button* btnYes = nullptr;
    Ui::Button* btnNo = nullptr;
    Ui::Label* lbYes = nullptr;
    Ui::Label* lbNo = nullptr;

private:
    void Tap(const std::function<void()>& action);
    void ShowTitle(bool titled);
    void SizeCaptionsAlike();

    Ui::Sprite* cardEdge = nullptr;
    Ui::Sprite* cardFace = nullptr;
    Engine::Node* header = nullptr;
    MessageBoxDataModel model;
    Engine::Subscription yesSubscription;
    Engine::Subscription noSubscription;
    float captionSize = 0.0f;  // the captions' own size, before one is matched to the other
    bool closing = false;      // one tap only: a second tap before the popup is gone does nothing
};

}  // namespace Kesto::Orvane
