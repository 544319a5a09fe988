#include "flow/pause_popup.h"

#include <any>
#include <string>

#include "engine/log.h"
#include "engine/world.h"
#include "flow/main_game_scene_controller.h"
#include "flow/scene_manager.h"
#include "gameplay/in_game_ui_controller.h"
#include "services/adverts_panel_style.h"
#include "services/analytics_helper.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/sprite.h"

namespace Kesto::Orvane {

namespace Style = Utils::PanelStyle;

void PausePopUpController::Build(Engine::Node& sceneRoot) {
    PausePopUpController& popup = sceneRoot.AddComponent<PausePopUpController>();
    popup.dim = Style::AddDim(sceneRoot).GetNode().Id();
    Ui::Sprite& card = Style::AddCard(sceneRoot, "Card", {540.0f, 900.0f}, {760.0f, 820.0f});
    Engine::Node& cardNode = card.GetNode();
    popup.card = cardNode.Id();
    popup.title = &Style::AddText(cardNode, "Title", {0.0f, -300.0f}, {680.0f, 110.0f}, "", 64.0f);
    popup.title->SetKey("pause_title");
    const Engine::Vec2 size{560.0f, 130.0f};
    popup.resumeButton = &Style::AddKeyButton(cardNode, "Resume", {0.0f, -120.0f}, size, "pause_resume", Style::PINK);
    popup.restartButton = &Style::AddKeyButton(cardNode, "Restart", {0.0f, 50.0f}, size, "pause_restart", Style::MUTED);
    popup.quitButton = &Style::AddKeyButton(cardNode, "Quit", {0.0f, 220.0f}, size, "pause_quit", Style::MUTED);

    // The 3-2-1 of Resume, big over the field once the card has gone.
    popup.countdownLabel = &Style::AddText(sceneRoot, "Countdown", {540.0f, 900.0f}, {600.0f, 400.0f}, "", 260.0f);
    popup.countdownLabel->GetNode().SetActive(false);

    PausePopUpController* self = &popup;
    popup.subscriptions.push_back(popup.resumeButton->onClick.Subscribe([self] { self->Resume(); }));
    popup.subscriptions.push_back(popup.restartButton->onClick.Subscribe([self] { self->Restart(); }));
    popup.subscriptions.push_back(popup.quitButton->onClick.Subscribe([self] { self->Quit(); }));
}

void PausePopUpController::OnShown() {
    closed = false;
    ShowMenu();
    // Sent to the background while counting down: back to the menu, which the player sees on return.
    pauseSubscription = GetWorld().applicationPause.Subscribe([this](bool paused) {
        if (paused && countingDown) ShowMenu();
    });
}

void PausePopUpController::OnSet(const Ui::SceneData& data) {
    const auto* screen = std::any_cast<MainGameSceneController*>(&data);
    maingame = screen ? *screen : nullptr;
    if (!maingame) Engine::Log::Warning("Pause menu opened without its play screen");
    // A practice run spends no life, so its restart says nothing of one.
    Style::SetCaptionKey(*restartButton,
                         maingame && maingame->IsPracticeRun() ? "pause_restart_practice" : "pause_restart");
    SetFieldTouchable(false);
}

void PausePopUpController::OnHidden() {
    pauseSubscription = {};
    StopRoutine(countdown);
    countingDown = false;
    SetFieldTouchable(true);
}

void PausePopUpController::OnKeyBack() {
    if (!countingDown) Resume();
}

void PausePopUpController::ShowMenu() {
    StopRoutine(countdown);
    countdown = {};
    countingDown = false;
    if (Engine::Node* node = GetWorld().Find(card)) node->SetActive(true);
    if (Engine::Node* node = GetWorld().Find(dim)) node->alpha = 1.0f;
    countdownLabel->GetNode().SetActive(false);
}

void PausePopUpController::Resume() {
    if (closed || countingDown) return;
    Utils::AnalyticsHelper::Instance().LogClickItem("Pause Resume");
    countingDown = true;
    if (Engine::Node* node = GetWorld().Find(card)) node->SetActive(false);
    // The field shows through; the dim still takes the touches until the count ends.
    if (Engine::Node* node = GetWorld().Find(dim)) node->alpha = 0.0f;
    countdown = StartRoutine(CountdownRoutine());
}

Engine::Routine PausePopUpController::CountdownRoutine() {
    Ui::Label& label = *countdownLabel;
    label.GetNode().SetActive(true);
    for (int n = COUNTDOWN_FROM; n >= 1; --n) {
        label.SetText(std::to_string(n));
        const Engine::Wait step{COUNTDOWN_STEP_SECONDS};
        co_await step;
    }
    label.GetNode().SetActive(false);
    countingDown = false;
    MainGameSceneController* screen = maingame;
    if (!CloseOnce()) co_return;
    if (screen) screen->ResumeFromPause();
}

void PausePopUpController::Restart() {
    if (closed || countingDown) return;
    Utils::AnalyticsHelper::Instance().LogClickItem("Pause Restart");
    MainGameSceneController* screen = maingame;
    if (!screen || !screen->CanRestart()) {
        if (screen) screen->SuggestLives();
        return;
    }
    if (!CloseOnce()) return;
    screen->RestartRun();
}

void PausePopUpController::Quit() {
    if (closed || countingDown) return;
    Utils::AnalyticsHelper::Instance().LogClickItem("Pause Quit");
    MainGameSceneController* screen = maingame;
    if (!CloseOnce()) return;
    if (screen) screen->QuitRun();
}

bool PausePopUpController::CloseOnce() {
    if (closed) return false;
    closed = true;
    SceneManager::Instance().CloseScene();
    return true;
}

void PausePopUpController::SetFieldTouchable(bool touchable) {
    if (!maingame) return;
    if (InGameUIController* field = maingame->NoteField()) field->canTouch = touchable;
}

}  // namespace Kesto::Orvane
