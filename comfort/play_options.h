#pragma once
// The play options popup (scene "PlayOptionsPopUp"), opened from the settings screen: the sound and
// picture offsets (steps of 5 ms from -300 to +300 ms), the guided calibration of the sound offset, the
// four column keys with rebinding and a key test, and the controller's status and button map. Every
// change is stored at once and applies from the next run on.
//
// Sections: opening · the popup.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "comfort/calibration.h"
#include "engine/input.h"
#include "engine/signal.h"
#include "ui/scene_controller.h"

namespace Engine {
class World;
}

namespace Ui {
class Button;
class Label;
class Sprite;
}  // namespace Ui

namespace Kesto::Orvane {

// ---- opening ------------------------------------------------------------------------------------

// Opens the play options popup over the current screen. Registers the popup's scene with `world` on
// first use, so callers need nothing else.
void OpenPlayOptions(Engine::World& world);
// Registers the popup's scene (OpenPlayOptions does it when needed).
void RegisterPlayOptionsScenes(Engine::World& world);

// ---- the popup ----------------------------------------------------------------------------------

class PlayOptionsPopUp final : public Ui::SceneController {
public:
    static constexpr const char* SCENE_NAME = "PlayOptionsPopUp";
    static constexpr std::int32_t OFFSET_STEP_MS = 5;
    // The calibration's clicks: a steady 100 beats a minute, the first one second after it opens.
    static constexpr double CLICK_PERIOD = 0.6;
    static constexpr double FIRST_CLICK_DELAY = 1.0;
    static constexpr int CLICK_COUNT = 24;
    static constexpr std::int32_t CLICK_NOTE = 96;
    static constexpr float CLICK_VOLUME = 0.9f;
    static constexpr std::size_t TAPS_WANTED = 16;

    enum class Page { Main, Calibration, KeyTest };

    static void Build(Engine::Node& sceneRoot);

    // Main page.
    void StepAudioOffset(std::int32_t steps);
    void StepVisualOffset(std::int32_t steps);
    void OpenCalibration();
    void OpenKeyTest();
    // Waits for the next physical key for `column`; a key already bound to another column swaps with it.
    void StartRebinding(int column);
    int RebindingColumn() const { return rebinding; }
    // Binds `scancode` to `column` (swapping when another column has it), stores the bindings and hands
    // them to the input at once.
    void BindColumn(int column, int scancode);

    // Calibration page.
    void RestartCalibration();
    void ApplyCalibration();
    void ResetAudioOffset();
    const std::vector<double>& TapErrorsMs() const { return tapErrors; }
    const CalibrationResult& Result() const { return result; }

    void ShowPage(Page page);
    Page CurrentPage() const { return page; }
    // A key being bound, the key test, or taps being counted: the menu focus leaves the keys alone.
    bool WantsRawKeys() const;

    void OnShown() override;
    void OnHidden() override;
    // Back: a rebinding stops waiting, a sub-page returns to the main page, the main page closes.
    void OnKeyBack() override;
    void Update(float deltaTime) override;

    // Parts of the popup (set by Build).
    std::array<Engine::Node*, 3> pages{};
    Ui::Label* audioValue = nullptr;
    Ui::Label* visualValue = nullptr;
    std::array<Ui::Button*, Engine::COLUMN_COUNT> columnButtons{};
    Ui::Label* controllerStatus = nullptr;
    Ui::Label* tapsLabel = nullptr;
    Ui::Label* resultLabel = nullptr;
    Ui::Button* applyButton = nullptr;
    Ui::Sprite* tapPad = nullptr;
    Ui::Label* heldKeys = nullptr;

private:
    void Subscribe(Ui::Button& button, std::function<void()> action);
    void HoldFocus();
    void RefreshOffsets();
    void RefreshBindings();
    void RefreshController();
    void RefreshCalibration();
    void UpdateCalibration();
    void UpdateKeyTest();
    void UpdateRebinding();
    bool TappedThisFrame(double& when) const;

    Page page = Page::Main;
    int rebinding = -1;
    std::vector<Engine::Subscription> subscriptions;
    std::vector<std::string> shownControllers;
    std::vector<int> shownHeld;
    // Calibration run.
    double calibrationStart = 0.0;
    int clicksSounded = 0;
    std::vector<double> tapErrors;
    CalibrationResult result;
};

}  // namespace Kesto::Orvane
