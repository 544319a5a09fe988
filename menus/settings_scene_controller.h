#pragma once
// The settings screen (scene SettingUI): the menu piano's sound switch, the language chooser, sharing
// the game, the game's social page, rating the game, the privacy popup and the info button, then the
// play options popup and the accessibility choices (high-contrast play field, reduced flashing, text
// size). The screen slides in from the right when shown and out to the right when navigation starts a
// screen change.
//
// Links out of the game go through the world's link opener and only http and https links are handed
// on. The deployment's social links are the stored settings "FacebookApp" (opened when the social app
// is installed) and "FacebookNormal"; the store page is the rating popup's. Main thread only.

#include <array>
#include <string>
#include <vector>

#include "engine/signal.h"
#include "engine/tween.h"
#include "flow/main_screen_controller.h"
#include "flow/scene_manager.h"

namespace Ui {
class Label;
class Button;
}  // namespace Ui

namespace Kesto::Orvane {

class SettingSceneController final : public MainScreenController {
public:
    static constexpr const char* SCENE_NAME = "SettingUI";
    static constexpr const char* SOCIAL_APP_LINK_SETTING = "FacebookApp";
    static constexpr const char* SOCIAL_PAGE_LINK_SETTING = "FacebookNormal";
    static constexpr const char* SOCIAL_APP_PACKAGE = "com.facebook.katana";
    static constexpr const char* TRIGGER_SHOW = "showtoleft";
    static constexpr const char* TRIGGER_HIDE = "hidetoright";
    static constexpr float SLIDE_SECONDS = 0.3f;
    static constexpr float NOTICE_SECONDS = 3.0f;
    static constexpr float ROW_STEP = 118.0f;  // from one row of the list to the next
    static constexpr int TEXT_SIZE_STEP = 10;
    // The share notice's English texts (keys "share_copied" and "share_not_copied").
    static constexpr const char* SHARE_COPIED_TEXT = "Copied to the clipboard";
    static constexpr const char* SHARE_NOT_COPIED_TEXT = "Could not copy to the clipboard";

    // Builds the screen's nodes under `sceneRoot` (the world's scene builder for SettingUI).
    static void Build(Engine::Node& sceneRoot);

    // The buttons of the screen.
    void OnSoundTogglePressed();
    void OnChooseLanuageClicked();
    void ShareGame();
    void onFacebookPressed();
    // The social page's link (in its app, or on the web): the link constants', else the deployment's
    // stored setting; empty when there is none.
    std::string SocialLink(bool app) const;
    // Hides the social row when neither link is known, the rows below moving up into its place.
    void ShowSocialRow();
    void onRateUSPressed();
    void onPrivacyPressed();
    void OnInforButtonClicked();
    void OnPlayOptionsClicked();
    void OnHighContrastPressed();
    void OnReduceFlashingPressed();
    // Text size in steps of TEXT_SIZE_STEP percent, within the accessibility range.
    void StepTextSize(int steps);

    // A popup or the loading overlay in front eats the key (the overlay is hidden); otherwise the exit
    // confirmation opens.
    void OnKeyBack() override;
    // Navigation's animated change started: the screen slides away.
    void OnSceneChange(Scenes scene);

    void OnShown() override;
    void OnHidden() override;

    // The text and link the share hands on: the share message and the store page (when configured).
    static std::string ShareText();
    // The last animation trigger fired ("showtoleft" or "hidetoright").
    const std::string& LastTrigger() const { return lastTrigger; }

    bool enableSound = true;
    // [0]: the look of a switch whose MuteSFX equals enableSound (off), [1]: the other look (on).
    std::array<Engine::Node*, 2> soundFx{};
    Engine::Node* content = nullptr;      // everything that slides
    Engine::Node* shareNotice = nullptr;  // "copied to the clipboard"
    Ui::Label* lbTitle = nullptr;
    Ui::Button* btnSound = nullptr;
    Ui::Button* btnLanguage = nullptr;
    Ui::Button* btnShare = nullptr;
    Ui::Button* btnSocial = nullptr;  // shown only while a social link is known (ShowSocialRow)
    std::vector<Engine::Node*> rowsBelowSocial;
    Ui::Button* btnRate = nullptr;
    Ui::Button* btnPrivacy = nullptr;
    Ui::Button* btnInfo = nullptr;
    Ui::Button* btnPlayOptions = nullptr;
    Ui::Button* btnHighContrast = nullptr;
    Ui::Button* btnReduceFlashing = nullptr;
    Ui::Button* btnTextSmaller = nullptr;
    Ui::Button* btnTextLarger = nullptr;
    Ui::Label* lbTextSize = nullptr;
    // [0] off look, [1] on look of the two accessibility switches.
    std::array<Engine::Node*, 2> highContrastLook{};
    std::array<Engine::Node*, 2> reduceFlashingLook{};

private:
    void SetTrigger(const char* trigger);
    void ShowSoundLook(bool muted);
    void ShowNoNetwork();
    void ShowShareNotice(bool copied);
    void ShowAccessibility();
    // Sizes the switches, the text size's steps and the captions for the player's text size.
    void FitToTextSize();

    std::string lastTrigger;
    Engine::Tween slide;
    Engine::Tween noticeHide;
    Engine::Subscription sceneChangeSubscription;
    std::array<Engine::Subscription, 12> buttonSubscriptions;
};

}  // namespace Kesto::Orvane
