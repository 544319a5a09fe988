#include "comfort/play_options.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include "audio/audio_manager.h"
#include "audio/play_offsets.h"
#include "comfort/menu_focus.h"
#include "engine/log.h"
#include "engine/world.h"
#include "services/adverts_panel_style.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/localization.h"
#include "ui/screen_manager.h"
#include "ui/sprite.h"

namespace Kesto::Orvane {
namespace {

namespace Style = Kesto::Utils::PanelStyle;
using Kesto::Utils::PlayOffsets;
using Kesto::Utils::PanelStyle::AddKeyButton;

constexpr int ESCAPE_SCANCODE = 41;
constexpr double CLICK_LOOKAHEAD = 0.1;  // clicks reach the audio this far ahead, so each is exact

std::string Text(const char* key) { return Ui::Localization::Instance().Get(key); }

std::string FormatMs(std::int32_t ms) {
    char text[24];
    std::snprintf(text, sizeof text, ms > 0 ? "+%d ms" : "%d ms", static_cast<int>(ms));
    return text;
}

Ui::Label& KeyText(Engine::Node& parent, const char* name, Engine::Vec2 position, Engine::Vec2 size, const char* key,
                   float fontSize, Engine::Color color = Style::TEXT) {
    Ui::Label& label = Style::AddText(parent, name, position, size, "", fontSize, color);
    label.SetKey(key);
    return label;
}

Ui::Label& CaptionOf(Ui::Button& button) { return *button.GetNode().GetComponentInChildren<Ui::Label>(); }

}  // namespace

// ---- opening ------------------------------------------------------------------------------------

void RegisterPlayOptionsScenes(Engine::World& world) {
    world.RegisterScene(PlayOptionsPopUp::SCENE_NAME, &PlayOptionsPopUp::Build);
}

void OpenPlayOptions(Engine::World& world) {
    if (!world.HasScene(PlayOptionsPopUp::SCENE_NAME)) RegisterPlayOptionsScenes(world);
    Ui::ScreenManager::Instance().PushPopup(PlayOptionsPopUp::SCENE_NAME);
}

// ---- the popup ----------------------------------------------------------------------------------

void PlayOptionsPopUp::Build(Engine::Node& sceneRoot) {
    PlayOptionsPopUp& popup = sceneRoot.AddComponent<PlayOptionsPopUp>();
    Style::AddDim(sceneRoot);
    Ui::Sprite& card = Style::AddCard(sceneRoot, "Card", {540.0f, 960.0f}, {1000.0f, 1600.0f});
    Engine::Node& cardNode = card.GetNode();
    Ui::Button& close = Style::AddButton(cardNode, "Close", {430.0f, -720.0f}, {96.0f, 96.0f}, "X", Style::MUTED);
    popup.Subscribe(close, [&popup] { popup.Close(); });

    // Main page.
    Engine::Node& main = cardNode.AddChild("Main");
    popup.pages[0] = &main;
    KeyText(main, "Title", {0.0f, -720.0f}, {740.0f, 100.0f}, "play_options_title", 62.0f);
    const auto offsetRow = [&](const char* name, float y, const char* key, Ui::Label*& value,
                               void (PlayOptionsPopUp::*step)(std::int32_t)) {
        Engine::Node& row = main.AddChild(name);
        row.transform.position = {0.0f, y};
        KeyText(row, "Name", {-250.0f, 0.0f}, {440.0f, 90.0f}, key, 42.0f);
        Ui::Button& less = Style::AddButton(row, "Less", {70.0f, 0.0f}, {110.0f, 100.0f}, "-", Style::MUTED);
        value = &Style::AddText(row, "Value", {230.0f, 0.0f}, {200.0f, 90.0f}, "", 44.0f, Style::GOLD);
        Ui::Button& more = Style::AddButton(row, "More", {390.0f, 0.0f}, {110.0f, 100.0f}, "+", Style::MUTED);
        popup.Subscribe(less, [&popup, step] { (popup.*step)(-1); });
        popup.Subscribe(more, [&popup, step] { (popup.*step)(1); });
    };
    offsetRow("AudioOffset", -560.0f, "play_options_audio_offset", popup.audioValue,
              &PlayOptionsPopUp::StepAudioOffset);
    offsetRow("VisualOffset", -420.0f, "play_options_visual_offset", popup.visualValue,
              &PlayOptionsPopUp::StepVisualOffset);
    Ui::Button& calibrate =
        AddKeyButton(main, "Calibrate", {0.0f, -280.0f}, {560.0f, 110.0f}, "play_options_calibrate");
    popup.Subscribe(calibrate, [&popup] { popup.OpenCalibration(); });

    KeyText(main, "KeysTitle", {0.0f, -140.0f}, {800.0f, 80.0f}, "play_options_keys", 44.0f, Style::SUBTEXT);
    for (int column = 0; column < Engine::COLUMN_COUNT; ++column) {
        const float x = -345.0f + 230.0f * static_cast<float>(column);
        Ui::Button& button = Style::AddButton(main, "Column" + std::to_string(column + 1), {x, -20.0f},
                                              {210.0f, 120.0f}, "", Style::MUTED);
        CaptionOf(button).shrinkToFit = true;
        popup.columnButtons[static_cast<std::size_t>(column)] = &button;
        popup.Subscribe(button, [&popup, column] { popup.StartRebinding(column); });
    }
    Ui::Button& testKeys = AddKeyButton(main, "TestKeys", {0.0f, 130.0f}, {560.0f, 110.0f}, "play_options_test_keys");
    popup.Subscribe(testKeys, [&popup] { popup.OpenKeyTest(); });
    popup.controllerStatus =
        &Style::AddText(main, "Controller", {0.0f, 280.0f}, {880.0f, 80.0f}, "", 40.0f, Style::GOLD);
    KeyText(main, "ControllerHelp", {0.0f, 480.0f}, {880.0f, 300.0f}, "play_options_controller_help", 34.0f,
            Style::SUBTEXT);

    // Calibration page.
    Engine::Node& calibration = cardNode.AddChild("Calibration");
    popup.pages[1] = &calibration;
    KeyText(calibration, "Title", {0.0f, -720.0f}, {740.0f, 100.0f}, "calibration_title", 62.0f);
    KeyText(calibration, "Help", {0.0f, -560.0f}, {880.0f, 180.0f}, "calibration_help", 38.0f, Style::SUBTEXT);
    popup.tapPad = &Style::AddCard(calibration, "Pad", {0.0f, -160.0f}, {860.0f, 520.0f}, Style::CARD_EDGE);
    popup.tapPad->raycastTarget = true;
    popup.tapsLabel = &Style::AddText(calibration, "Taps", {0.0f, -160.0f}, {700.0f, 100.0f}, "", 48.0f);
    popup.tapsLabel->raycastTarget = false;
    popup.resultLabel =
        &Style::AddText(calibration, "Result", {0.0f, 200.0f}, {880.0f, 140.0f}, "", 44.0f, Style::GOLD);
    popup.applyButton = &AddKeyButton(calibration, "Apply", {-230.0f, 380.0f}, {400.0f, 110.0f}, "calibration_apply");
    popup.Subscribe(*popup.applyButton, [&popup] { popup.ApplyCalibration(); });
    Ui::Button& reset =
        AddKeyButton(calibration, "Reset", {230.0f, 380.0f}, {400.0f, 110.0f}, "calibration_reset", Style::MUTED);
    popup.Subscribe(reset, [&popup] { popup.ResetAudioOffset(); });
    Ui::Button& again =
        AddKeyButton(calibration, "Again", {-230.0f, 530.0f}, {400.0f, 110.0f}, "calibration_again", Style::MUTED);
    popup.Subscribe(again, [&popup] { popup.RestartCalibration(); });
    Ui::Button& back =
        AddKeyButton(calibration, "Back", {230.0f, 530.0f}, {400.0f, 110.0f}, "play_options_back", Style::MUTED);
    popup.Subscribe(back, [&popup] { popup.ShowPage(Page::Main); });

    // Key test page.
    Engine::Node& keyTest = cardNode.AddChild("KeyTest");
    popup.pages[2] = &keyTest;
    KeyText(keyTest, "Title", {0.0f, -720.0f}, {740.0f, 100.0f}, "play_options_test_keys", 62.0f);
    KeyText(keyTest, "Help", {0.0f, -560.0f}, {880.0f, 180.0f}, "key_test_help", 38.0f, Style::SUBTEXT);
    popup.heldKeys = &Style::AddText(keyTest, "Held", {0.0f, -100.0f}, {880.0f, 600.0f}, "", 56.0f, Style::GOLD);
    Ui::Button& keyBack =
        AddKeyButton(keyTest, "Back", {0.0f, 530.0f}, {400.0f, 110.0f}, "play_options_back", Style::MUTED);
    popup.Subscribe(keyBack, [&popup] { popup.ShowPage(Page::Main); });

    popup.ShowPage(Page::Main);
}

void PlayOptionsPopUp::Subscribe(Ui::Button& button, std::function<void()> action) {
    subscriptions.push_back(button.onClick.Subscribe(std::move(action)));
}

void PlayOptionsPopUp::OnShown() {
    RefreshOffsets();
    RefreshBindings();
    RefreshController();
}

void PlayOptionsPopUp::OnHidden() {
    rebinding = -1;
    if (auto* focus = MenuFocus::TryInstance()) focus->SetHeld(false);
}

void PlayOptionsPopUp::HoldFocus() {
    // Keys being bound, held together or tapped along are not the menus' to move through.
    if (auto* focus = MenuFocus::TryInstance()) focus->SetHeld(IsShown() && WantsRawKeys());
}

bool PlayOptionsPopUp::WantsRawKeys() const {
    if (rebinding >= 0 || page == Page::KeyTest) return true;
    return page == Page::Calibration && tapErrors.size() < TAPS_WANTED && clicksSounded < CLICK_COUNT;
}

void PlayOptionsPopUp::ShowPage(Page newPage) {
    page = newPage;
    rebinding = -1;
    for (std::size_t i = 0; i < pages.size(); ++i)
        if (pages[i]) pages[i]->SetActive(static_cast<std::size_t>(newPage) == i);
    if (newPage == Page::Main) {
        RefreshOffsets();
        RefreshBindings();
    }
    HoldFocus();
}

void PlayOptionsPopUp::OnKeyBack() {
    if (rebinding >= 0) {
        rebinding = -1;
        RefreshBindings();
    } else if (page != Page::Main) {
        ShowPage(Page::Main);
    } else {
        Close();
    }
}

void PlayOptionsPopUp::Update(float) {
    HoldFocus();
    switch (page) {
        case Page::Main:
            if (rebinding >= 0) UpdateRebinding();
            RefreshController();
            break;
        case Page::Calibration: UpdateCalibration(); break;
        case Page::KeyTest: UpdateKeyTest(); break;
    }
}

// ---- offsets ------------------------------------------------------------------------------------

void PlayOptionsPopUp::StepAudioOffset(std::int32_t steps) {
    PlayOffsets offsets = PlayOffsets::Load(GetWorld().Settings());
    offsets.audioMs = PlayOffsets::Clamp(offsets.audioMs + steps * OFFSET_STEP_MS);
    offsets.Store(GetWorld().Settings());
    RefreshOffsets();
}

void PlayOptionsPopUp::StepVisualOffset(std::int32_t steps) {
    PlayOffsets offsets = PlayOffsets::Load(GetWorld().Settings());
    offsets.visualMs = PlayOffsets::Clamp(offsets.visualMs + steps * OFFSET_STEP_MS);
    offsets.Store(GetWorld().Settings());
    RefreshOffsets();
}

void PlayOptionsPopUp::RefreshOffsets() {
    const PlayOffsets offsets = PlayOffsets::Load(GetWorld().Settings());
    if (audioValue) audioValue->SetText(FormatMs(offsets.audioMs));
    if (visualValue) visualValue->SetText(FormatMs(offsets.visualMs));
}

// ---- keys ---------------------------------------------------------------------------------------

void PlayOptionsPopUp::StartRebinding(int column) {
    if (column < 0 || column >= Engine::COLUMN_COUNT) return;
    rebinding = column;
    RefreshBindings();
    HoldFocus();
}

void PlayOptionsPopUp::BindColumn(int column, int scancode) {
    if (column < 0 || column >= Engine::COLUMN_COUNT || scancode <= 0 || scancode > Engine::MAX_SCANCODE) return;
    Engine::Input& input = GetWorld().GetInput();
    Engine::ColumnScancodes bindings = input.ColumnBindings();
    const auto other = std::find(bindings.begin(), bindings.end(), scancode);
    if (other != bindings.end()) *other = bindings[static_cast<std::size_t>(column)];
    bindings[static_cast<std::size_t>(column)] = scancode;
    input.SetColumnScancodes(bindings);
    Engine::StoreColumnScancodes(GetWorld().Settings(), bindings);
    RefreshBindings();
}

void PlayOptionsPopUp::UpdateRebinding() {
    const int scancode = GetWorld().GetInput().ScancodeDown();
    if (scancode == 0 || scancode == ESCAPE_SCANCODE) return;  // Escape arrives as the back key
    const int column = rebinding;
    rebinding = -1;
    BindColumn(column, scancode);
}

void PlayOptionsPopUp::RefreshBindings() {
    const Engine::Input& input = GetWorld().GetInput();
    for (int column = 0; column < Engine::COLUMN_COUNT; ++column) {
        Ui::Button* button = columnButtons[static_cast<std::size_t>(column)];
        if (!button) continue;
        Ui::Label& caption = CaptionOf(*button);
        if (column == rebinding)
            caption.SetKey("play_options_press_key");
        else
            caption.SetText(input.ScancodeName(input.ColumnBindings()[static_cast<std::size_t>(column)]));
    }
}

void PlayOptionsPopUp::RefreshController() {
    const std::vector<std::string>& names = GetWorld().GetInput().ControllerNames();
    if (!controllerStatus || (names == shownControllers && !controllerStatus->Text().empty())) return;
    shownControllers = names;
    if (names.empty()) {
        controllerStatus->SetKey("play_options_no_controller");
        return;
    }
    std::string text = Text("play_options_controller") + ": ";
    for (std::size_t i = 0; i < names.size(); ++i) text += (i ? ", " : "") + names[i];
    controllerStatus->SetText(text);
}

void PlayOptionsPopUp::OpenKeyTest() {
    ShowPage(Page::KeyTest);
    shownHeld.assign(1, -1);  // shows the held keys at the next frame
}

void PlayOptionsPopUp::UpdateKeyTest() {
    const auto held = GetWorld().GetInput().HeldScancodes();
    if (!heldKeys || std::equal(held.begin(), held.end(), shownHeld.begin(), shownHeld.end())) return;
    shownHeld.assign(held.begin(), held.end());
    if (held.empty()) {
        heldKeys->SetKey("key_test_none");
        return;
    }
    const Engine::Input& input = GetWorld().GetInput();
    std::string text;
    for (std::size_t i = 0; i < held.size(); ++i) text += (i ? "  +  " : "") + input.ScancodeName(held[i]);
    heldKeys->SetText(text);
}

// ---- calibration --------------------------------------------------------------------------------

void PlayOptionsPopUp::OpenCalibration() {
    ShowPage(Page::Calibration);
    RestartCalibration();
}

void PlayOptionsPopUp::RestartCalibration() {
    calibrationStart = GetWorld().GetTime().RealtimeSinceStartup();
    clicksSounded = 0;
    tapErrors.clear();
    result = {};
    RefreshCalibration();
    HoldFocus();
}

bool PlayOptionsPopUp::TappedThisFrame(double& when) const {
    const Engine::Input& input = GetWorld().GetInput();
    for (const Engine::Touch& touch : input.Touches()) {
        if (touch.phase != Engine::TouchPhase::Began || !tapPad) continue;
        if (tapPad->WorldRect().Contains(touch.position)) {
            when = touch.timestamp;
            return true;
        }
    }
    for (int column = 0; column < Engine::COLUMN_COUNT; ++column) {
        if (input.KeyDown(Engine::ColumnKey(column))) {
            when = input.KeyTimestamp(Engine::ColumnKey(column));
            return true;
        }
    }
    for (const Engine::Key key : {Engine::Key::Space, Engine::Key::Enter}) {
        if (input.KeyDown(key)) {
            when = input.KeyTimestamp(key);
            return true;
        }
    }
    return false;
}

void PlayOptionsPopUp::UpdateCalibration() {
    const ClickTrack clicks(calibrationStart + FIRST_CLICK_DELAY, CLICK_PERIOD);
    const double now = GetWorld().GetTime().RealtimeSinceStartup();
    Kesto::Utils::AudioManager& audio = Kesto::Utils::AudioManager::Instance();
    const bool collecting = tapErrors.size() < TAPS_WANTED;
    while (collecting && clicksSounded < CLICK_COUNT && clicks.ClickTime(clicksSounded) <= now + CLICK_LOOKAHEAD) {
        audio.PlaySoundAt(CLICK_NOTE, CLICK_VOLUME, clicks.ClickTime(clicksSounded));
        ++clicksSounded;
    }
    double when = 0.0;
    if (!collecting || !TappedThisFrame(when)) return;
    // Taps before the first click or after the last belong to no click.
    if (when < clicks.ClickTime(0) - CLICK_PERIOD / 2 || when > clicks.ClickTime(CLICK_COUNT - 1) + CLICK_PERIOD / 2)
        return;
    tapErrors.push_back(clicks.ErrorMs(when));
    result = SuggestOffset(tapErrors);
    RefreshCalibration();
}

void PlayOptionsPopUp::RefreshCalibration() {
    if (tapsLabel)
        tapsLabel->SetText(Text("calibration_taps") + ": " + std::to_string(tapErrors.size()) + " / " +
                           std::to_string(TAPS_WANTED));
    if (resultLabel) {
        if (result.valid)
            resultLabel->SetText(Text("calibration_suggested") + ": " + FormatMs(result.suggestedMs));
        else
            resultLabel->SetKey("calibration_keep_tapping");
    }
    if (applyButton) applyButton->SetInteractable(result.valid);
}

void PlayOptionsPopUp::ApplyCalibration() {
    if (!result.valid) return;
    PlayOffsets offsets = PlayOffsets::Load(GetWorld().Settings());
    offsets.audioMs = result.suggestedMs;
    offsets.Store(GetWorld().Settings());
    Engine::Log::Info("Sound offset set to " + FormatMs(result.suggestedMs) + " by calibration");
    ShowPage(Page::Main);
}

void PlayOptionsPopUp::ResetAudioOffset() {
    PlayOffsets offsets = PlayOffsets::Load(GetWorld().Settings());
    offsets.audioMs = 0;
    offsets.Store(GetWorld().Settings());
    RefreshOffsets();
}

}  // namespace Kesto::Orvane
