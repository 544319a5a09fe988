#pragma once
// The persistent main menu (scene MainMenu), drawn between the screens and the popups: a top bar with
// the player's lives (and the recharge countdown), diamonds, total stars and total crowns, and a bottom
// bar of navigation buttons (home, song list, achievements, settings) in which the current screen's
// button is marked. Navigation tells the menu which bars each screen wants; the bars slide in and out.
// The menu also owns the two short notices other screens show: no network, and no video.
//
// The counters follow the event bus while the menu is shown: a gain plays a short pop on the counter,
// and a count at or below its threshold pulses until it rises above it again. Main thread only.

#include <array>
#include <vector>
#include <cstdint>

#include "engine/routine.h"
#include "engine/signal.h"
#include "engine/tween.h"
#include "engine/types.h"
#include "ui/project_constants.h"
#include "flow/scene_manager.h"
#include "ui/scene_controller.h"

namespace Ui {
class Label;
class Button;
}  // namespace Ui

namespace Kesto::Utils {
class Message;
class LifeCountdownDisplay;
}  // namespace Kesto::Utils

namespace Kesto::Orvane {

// One counter of the top bar: its label, the number shown, the gain pop and the low-count pulse.
struct MenuCounter {
    Ui::Label* label = nullptr;
    Engine::Node* icon = nullptr;   // pops on a gain
    Engine::Node* pulse = nullptr;  // pulses while the count is low
    std::int32_t shown = 0;
    Engine::Tween gain;
    Engine::Tween warning;
    bool warned = false;  // pulse running (or finishing its last round)
};

class MainMenuController final : public Ui::SceneController, public IMainMenuBar {
public:
    static constexpr const char* SCENE_NAME = "MainMenu";
    static constexpr float NOTICE_SECONDS = 3.0f;
    static constexpr Engine::Vec2 NOTICE_PLACE{540.0f, 1560.0f};  // a notice's place when nothing is in its way
    static constexpr Engine::Vec2 NOTICE_SIZE{760.0f, 170.0f};
    static constexpr float HIDE_DELAY = 1.0f;
    static constexpr float SLIDE_SECONDS = 0.3f;
    static constexpr const char* ADD_ANIMATION_NAME = "DiamondEffectInMainMenu";
    static constexpr const char* WARNING_ANIMATION_NAME = "PulsingAnimation";

    float menubarFloatDistance = 250.0f;
    std::int32_t minMetricDiamonds = 3;
    std::int32_t minMetricLife = 3;

    // Builds the menu's nodes under `sceneRoot` (the world's scene builder for MainMenu).
    static void Build(Engine::Node& sceneRoot);
    // The menu among the loaded scenes, or null when it is not loaded.
    static MainMenuController* Instance();

    // Slides the bars to `next`; the state already in force does nothing.
    void SetMenuState(MainMenuState next);
    // Marks the button of `scene` (home, song list, achievements, settings); other scenes leave the marks.
    void ResetToggleMainMenu(Scenes scene);

    // The notices: Show* shows one and hides it NOTICE_SECONDS later through a routine owned by `caller`
    // (the calling screen; null: the menu itself). Close* hides one at once (their close buttons).
    void ShowPanelErrorNet(Engine::Component* caller = nullptr);
    void ShowPanelNoVideo(Engine::Component* caller = nullptr);
    Engine::Routine DisablePanelErrorNet();
    Engine::Routine DisablePanelNoVideo();
    void ClosePanelErrorNet();
    void ClosePanelNoVideo();

    // Where a notice of `size` (reference pixels) sits clear of `buttons` on the 1080 x 1920 screen:
    // centred at the height nearest `preferred` where it covers none of them, else so against the right
    // edge, else the left; failing all, the place covering the least of their area.
    static Engine::Vec2 ClearSpot(Engine::Vec2 size, Engine::Vec2 preferred, const std::vector<Engine::Rect>& buttons);

    // IMainMenuBar (navigation).
    void ApplyState(MainMenuState state) override { SetMenuState(state); }
    void HighlightTab(Scenes scene) override { ResetToggleMainMenu(scene); }
    // Marks the home button again.
    void ChangeToggleWhenOnline() override { ResetToggleMainMenu(Scenes::HomeUI); }

    void OnShown() override;
    void OnHidden() override;
    void Start() override;
    void OnDestroy() override;

    MainMenuState CurrentState() const { return currentState; }
    bool IsMenuObjectShown() const;
    const MenuCounter& LifeCounter() const { return life; }
    const MenuCounter& DiamondCounter() const { return diamond; }
    bool IsLifeSpentPlaying() const { return lifeSpent.IsPlaying(); }

    // Nodes (set by Build).
    Engine::Node* menuObject = nullptr;  // everything the menu draws; hidden after HideAll
    Engine::Node* liveBG = nullptr;
    Engine::Node* topBar = nullptr;
    Engine::Node* bottomBar = nullptr;
    Engine::Node* goLifeCountdown = nullptr;
    Engine::Node* PanelErrorNet = nullptr;
    Engine::Node* PanelNoVideo = nullptr;
    Engine::Node* lifeSpentMark = nullptr;
    Ui::Label* lbLifeCountdown = nullptr;
    Utils::LifeCountdownDisplay* countdownDisplay = nullptr;
    Ui::Label* lbStar = nullptr;
    Ui::Label* lbCrown = nullptr;
    std::array<Engine::Node*, 4> MenuButtonsToggle{};
    std::array<Ui::Button*, 4> menuButtons{};
    MenuCounter life;
    MenuCounter diamond;

private:
    void OnMenuObjectShown();
    void OnMenuObjectHidden();
    Engine::Routine C_Refresh();
    static Engine::Routine C_HideNotice(Engine::NodeId notice);
    void ShowNotice(Engine::Node* notice, Engine::Component* caller);
    void SlideTop(bool in);
    void SlideBottom(bool in);
    void OnLifeChanged(const Utils::Message& message);
    void OnDiamondChanged(const Utils::Message& message);
    void OnPlayRecordChanged(const Utils::Message& message);
    void OnPlaySong(const Utils::Message& message);
    void SetCounter(MenuCounter& counter, std::int32_t value, std::int32_t threshold, bool animateGain);
    void EvaluateWarning(MenuCounter& counter, std::int32_t value, std::int32_t threshold);
    void WriteTotals();

    MainMenuState currentState = MainMenuState::ShowAll;
    bool menuObjectShown = false;
    bool barsBuilt = false;
    Engine::Vec2 topPlace, bottomPlace;
    Engine::Tween tweenTopBar, tweenBottomBar;
    Engine::Tween delayedHide;
    Engine::Tween lifeSpent;
    Engine::Subscription lifeSubscription, diamondSubscription, recordSubscription, playSubscription;
    Engine::Subscription noVideoSubscription, networkSubscription;
    std::array<Engine::Subscription, 2> closeSubscriptions;  // the notices' close buttons
    Engine::NodeId noticeLayer;                 // the notices' own node under the world's root, above the popups
    Engine::Subscription livesTapSubscription;  // the lives counter opens the lives panel
};

}  // namespace Kesto::Orvane
