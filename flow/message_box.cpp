#include "flow/message_box.h"

#include <algorithm>
#include <any>

#include "flow/scene_manager.h"
#include "services/adverts_panel_style.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/layout_group.h"
#include "ui/right_to_left.h"

namespace Kesto::Orvane {

namespace Style = Utils::PanelStyle;

void MessageBoxController::Build(Engine::Node& sceneRoot) {
    MessageBoxController& box = sceneRoot.AddComponent<MessageBoxController>();
    Ui::Sprite& card = Style::AddCard(sceneRoot, "Card", {540.0f, 960.0f}, {860.0f, 560.0f});
    Engine::Node& cardNode = card.GetNode();
    box.lbMessage = &Style::AddText(cardNode, "Message", {0.0f, -90.0f}, {740.0f, 260.0f}, "", 52.0f);
    Engine::Node& row = cardNode.AddChild("Buttons");
    row.transform.position = {-340.0f, 110.0f};
    Ui::Grid& grid = row.AddComponent<Ui::Grid>();
    grid.cellSize = {340.0f, 140.0f};
    grid.columns = 2;
    grid.centerHorizontally = true;
    box.btnYes = &Style::AddButton(row, "Yes", {}, {300.0f, 120.0f}, "", Style::PINK);
    box.btnNo = &Style::AddButton(row, "No", {}, {300.0f, 120.0f}, "", Style::MUTED);
    box.lbYes = box.btnYes->GetNode().GetComponentInChildren<Ui::Label>();
    box.lbNo = box.btnNo->GetNode().GetComponentInChildren<Ui::Label>();
    box.yesSubscription = box.btnYes->onClick.Subscribe([&box] { box.OnYesClicked(); });
    box.noSubscription = box.btnNo->onClick.Subscribe([&box] { box.OnNoClicked(); });
    row.AddComponent<Ui::MirrorForRightToLeft>();  // Yes first, on the right in a right-to-left language
}

void MessageBoxController::OnSet(const Ui::SceneData& data) {
    closing = false;
    const auto* record = std::any_cast<MessageBoxDataModel>(&data);
    model = record ? *record : MessageBoxDataModel{};
    if (lbMessage && !model.message.empty()) lbMessage->SetText(model.message);
    if (btnYes) {
        btnYes->GetNode().SetActive(!model.messageYes.empty());
        if (lbYes) lbYes->SetText(model.messageYes);
    }
    if (btnNo) {
        btnNo->GetNode().SetActive(!model.messageNo.empty());
        if (lbNo) lbNo->SetText(model.messageNo);
    }
    SizeCaptionsAlike();
}

void MessageBoxController::SizeCaptionsAlike() {
    // Two buttons side by side read as a pair: both captions take the size the longer one fits at.
    if (!lbYes || !lbNo) return;
    if (captionSize <= 0.0f) captionSize = lbYes->fontSize;
    lbYes->fontSize = captionSize;
    lbNo->fontSize = captionSize;
    if (model.messageYes.empty() || model.messageNo.empty()) return;
    Engine::IGraphics* graphics = GetWorld().Graphics();
    const float yes = lbYes->ComputeLayout(graphics).fontSize;
    const float no = lbNo->ComputeLayout(graphics).fontSize;
    if (yes <= 0.0f || no <= 0.0f) return;
    const float smaller = std::min(yes, no);
    lbYes->fontSize *= smaller / yes;
    lbNo->fontSize *= smaller / no;
}

void MessageBoxController::OnYesClicked() { Tap(model.OnYesButtonClicked); }
void MessageBoxController::OnNoClicked() { Tap(model.OnNoButtonClicked); }

void MessageBoxController::Tap(const std::function<void()>& action) {
    if (closing) return;
    closing = true;
    const std::function<void()> run = action;  // the action may replace the model
    if (run) run();
    SceneManager::Instance().CloseScene();
}

}  // namespace Kesto::Orvane
