#include "flow/message_box.h"

#include <algorithm>
#include <any>

#include "economy/lives_popup_style.h"
#include "flow/scene_manager.h"
#include "services/adverts_panel_style.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/layout_group.h"
#include "ui/right_to_left.h"
#include "ui/sprite.h"

namespace Kesto::Orvane {

namespace Style = Utils::PanelStyle;

namespace {
constexpr Engine::Vec2 CARD_SIZE{860.0f, 560.0f};
}  // namespace

void MessageBoxController::Build(Engine::Node& sceneRoot) {
    MessageBoxController& box = sceneRoot.AddComponent<MessageBoxController>();
    // The backdrop and the card of the game's other popups: a titled box shows its title in the header bar.
    Style::AddDim(sceneRoot);
    Engine::Node& cardNode = EconomyUi::AddCard(sceneRoot, CARD_SIZE, "");
    box.cardEdge = cardNode.Find("Edge")->GetComponent<Ui::Sprite>();
    box.cardFace = cardNode.Find("Face")->GetComponent<Ui::Sprite>();
    box.header = cardNode.Find("Header");
    box.lbTitle = EconomyUi::ChildLabel(cardNode, "Title");
    box.lbTitle->size.x = CARD_SIZE.x - 80.0f;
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
    box.ShowTitle(false);
}

void MessageBoxController::ShowTitle(bool titled) {
    // With a title the card reaches half a header bar above its content, as the economy popups do, and
    // the message sits lower, under the bar; without one the card is its content alone.
    const float rise = titled ? EconomyUi::HEADER_HEIGHT * 0.5f : 0.0f;
    if (cardEdge) {
        cardEdge->GetNode().transform.position = {0.0f, -rise * 0.5f};
        cardEdge->size = {CARD_SIZE.x + 12.0f, CARD_SIZE.y + rise + 12.0f};
    }
    if (cardFace) {
        cardFace->GetNode().transform.position = {0.0f, -rise * 0.5f};
        cardFace->size = {CARD_SIZE.x, CARD_SIZE.y + rise};
    }
    if (header) header->SetActive(titled);
    if (lbTitle) lbTitle->GetNode().SetActive(titled);
    if (lbMessage) {
        lbMessage->GetNode().transform.position = {0.0f, titled ? -60.0f : -90.0f};
        lbMessage->size = {740.0f, titled ? 240.0f : 260.0f};
    }
}

void MessageBoxController::OnSet(const Ui::SceneData& data) {
    closing = false;
    const auto* record = std::any_cast<MessageBoxDataModel>(&data);
    model = record ? *record : MessageBoxDataModel{};
    ShowTitle(!model.title.empty());
    if (lbTitle) lbTitle->SetText(model.title);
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
