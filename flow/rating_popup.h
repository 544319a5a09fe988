#pragma once
// The rating popup (RatePopUp): five stars; four or five send the player to the game's store page
// half a second later, one to three reveal a few feedback options with a send button. Each showing
// starts fresh. Nothing the player ticks or types is stored or sent.
//
// Sections: RateItemView · CommentField · RatingOptionFeedbackItem · RatingPopUpController.
//
// The store page is the deployment's store address (stored setting "StoreAddress", an http or https
// address without a trailing path) + "/store/apps/details?id=" + the game's identifier (stored setting
// "AppIdentifier", "com.kesto.orvane" when absent), opened through the world's link opener.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "engine/node.h"
#include "engine/routine.h"
#include "engine/signal.h"
#include "engine/tween.h"
#include "ui/button.h"
#include "ui/scene_controller.h"
#include "ui/text_field.h"

namespace Ui {
class Label;
class Toggle;
}  // namespace Ui

namespace Kesto::Orvane {

class RateItemView final : public Engine::Component {
public:
    Engine::NodeId starActive;  // shown while the star is lit
    int index = 0;              // 1 for the first star
    std::function<void(int)> onStarClick;
    Ui::Button* button = nullptr;

    void OnClickStar() {
        if (onStarClick) onStarClick(index);
    }
    void SetLit(bool lit);
    bool IsLit() const;

private:
    friend class RatingPopUpController;
    Engine::Subscription clickSubscription;
};

// A one-line text field: a tap gives it the keyboard, typed text and Backspace edit it, Enter ends the
// editing. Text beyond MAX_LENGTH characters is dropped.
class CommentField final : public Ui::TextField {
public:
    static constexpr std::size_t MAX_LENGTH = 120;  // characters (UTF-8 code points)

    CommentField() : Ui::TextField(MAX_LENGTH) {}

    Ui::Label* label = nullptr;
    std::string placeholderKey = "rate_comment_hint";  // localised hint shown while the field is empty

private:
    void Show() override;
};

class RatingOptionFeedbackItem final : public Engine::Component {
public:
    Ui::Toggle* toggle = nullptr;
    Ui::Label* lbOption = nullptr;
    std::string inputText;          // the player's comment on this option
    CommentField* input = nullptr;  // only on options that take a comment
    std::function<void()> OnCheckedValueChanged;

    void OnToggleValueChanged() {
        if (OnCheckedValueChanged) OnCheckedValueChanged();
    }
    // Typing a comment ticks the option when it is not ticked yet.
    void OnChangeInputText(std::string text);
    bool IsChecked() const;
    void UnCheckToggle();
    void OnEnable() override { UnCheckToggle(); }

private:
    friend class RatingPopUpController;
    Engine::Subscription toggleSubscription;
};

class RatingPopUpController final : public Ui::SceneController {
public:
    static constexpr const char* SCENE_NAME = "RatePopUp";
    static constexpr const char* STORE_ADDRESS_SETTING = "StoreAddress";
    static constexpr const char* APP_IDENTIFIER_SETTING = "AppIdentifier";
    static constexpr const char* DEFAULT_APP_IDENTIFIER = "com.kesto.orvane";
    static constexpr const char* STORE_PATH = "/store/apps/details?id=";
    static constexpr const char* CLIP_REVEAL = "";  // the default clip
    static constexpr const char* CLIP_ENABLE_SEND = "EnableBtnSend";
    static constexpr const char* CLIP_SENDING = "WaitForPushToParseAnm";
    static constexpr float STORE_DELAY = 0.5f;
    static constexpr float SEND_CLOSE_DELAY = 3.0f;
    static constexpr float SEND_FADE_SECONDS = 0.25f;

    // Builds the popup's nodes under `sceneRoot` (the world's scene builder for RatePopUp).
    static void Build(Engine::Node& sceneRoot);

    std::vector<RateItemView*> rateItem;
    int currentRate = 0;
    Ui::Label* starLabel = nullptr;
    std::vector<RatingOptionFeedbackItem*> listRatingOption;
    Engine::NodeId feedbackPanel;  // revealed by the default clip
    Engine::NodeId thanksPanel;    // shown while sending
    Engine::NodeId btnSendRating;
    std::string linkGame;
    bool isProcessingShowHideButton = false;
    // The clip last played on the feedback animation.
    std::string lastClip;

    void OnShown() override;
    void OnStarClick(int index);
    void Rating(int rateNum);
    void RatingClick();
    void ShowFeedBackOption() { PlayClip(CLIP_REVEAL); }
    void OnFeedbackOptionChanged();
    void SendFeedbackClick();
    void CloseScene();

    // The store page link for the world's settings; empty when the store address is not an http or
    // https address.
    static std::string BuildStoreLink();

private:
    void PlayClip(const std::string& clip);
    void FadeSendButton(bool in);
    Engine::Routine C_OpenStore();
    Engine::Routine C_ShowHideSendButton();
    Engine::Routine C_Send();

    Ui::Button* rateButton = nullptr;
    Ui::Button* sendButton = nullptr;
    Ui::Button* closeButton = nullptr;
    Engine::Tween animButtonSendRating;
    std::vector<Engine::Subscription> subscriptions;
    bool storeOpening = false;
};

}  // namespace Kesto::Orvane
