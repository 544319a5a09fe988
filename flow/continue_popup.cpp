#include "flow/continue_popup.h"

#include <any>
#include <string>

#include "data/game_manager.h"
#include "data/profile_helper.h"
#include "engine/log.h"
#include "engine/stored_settings.h"
#include "engine/world.h"
#include "flow/main_game_scene_controller.h"
#include "flow/scene_manager.h"
#include "gameplay/in_game_ui_controller.h"
#include "gameplay/ingame_display.h"
#include "gameplay/orvane_game_play.h"
#include "services/ad_helper.h"
#include "services/adverts.h"
#include "services/adverts_panel_style.h"
#include "services/analytics_helper.h"
#include "services/rewarded_video.h"
#include "services/video_button_state.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/right_to_left.h"
#include "ui/sprite.h"

namespace Kesto::Orvane {

namespace Style = Utils::PanelStyle;

namespace {

Ui::Button& AddKeyedButton(Engine::Node& parent, const char* name, Engine::Vec2 position, Engine::Vec2 size,
                           const char* key, Engine::Color face) {
    Ui::Button& button = Style::AddButton(parent, name, position, size, "", face);
    if (auto* caption = button.GetNode().GetComponentInChildren<Ui::Label>()) caption->SetKey(key);
    return button;
}

constexpr float NOTICE_Y = -220.0f;  // the ring's place on the card

Engine::NodeId AddNotice(Engine::Node& card, const char* name, const char* key) {
    // Over the countdown ring, clear of the buttons, which stay in sight and within reach.
    Ui::Sprite& notice = Style::AddCard(card, name, {0.0f, NOTICE_Y}, {760.0f, 260.0f}, Style::CARD_EDGE);
    Style::AddText(notice.GetNode(), "Text", {}, {700.0f, 220.0f}, "", 46.0f).SetKey(key);
    notice.GetNode().SetActive(false);
    return notice.GetNode().Id();
}

}  // namespace

void ContinuePopUpController::Build(Engine::Node& sceneRoot) {
    ContinuePopUpController& popup = sceneRoot.AddComponent<ContinuePopUpController>();
    Style::AddDim(sceneRoot);
    Ui::Sprite& card = Style::AddCard(sceneRoot, "Card", {540.0f, 960.0f}, {860.0f, 1120.0f});
    Engine::Node& cardNode = card.GetNode();
    Style::AddText(cardNode, "Title", {0.0f, -450.0f}, {760.0f, 110.0f}, "", 64.0f).SetKey("continue_title");

    Engine::Node& ring = cardNode.AddChild("Countdown");
    ring.transform.position = {0.0f, -220.0f};
    popup.countdown = &ring.AddComponent<CountdownView>();

    // The row the continue buttons are laid out in; their local positions are set on every opening.
    Engine::Node& row = cardNode.AddChild("Buttons");
    row.transform.position = {0.0f, 300.0f};
    const Engine::Vec2 buttonSize{600.0f, 140.0f};
    popup.continueByDiamond = &AddKeyedButton(row, "ContinueByDiamond", {0.0f, DIAMOND_Y_WITH_VIDEO}, buttonSize,
                                              "continue_by_diamond", Style::PINK);
    // The caption keeps to the left of the price, so a larger text size never runs it under the icon.
    if (auto* caption = popup.continueByDiamond->GetNode().GetComponentInChildren<Ui::Label>()) {
        caption->GetNode().transform.position = {-110.0f, 0.0f};
        caption->size = {360.0f, buttonSize.y - 20.0f};
    }
    // The price: the diamond icon, then the number.
    Engine::Node& icon = popup.continueByDiamond->GetNode().AddChild("DiamondIcon");
    icon.transform.position = {135.0f, 0.0f};
    Ui::Sprite& diamond = icon.AddComponent<Ui::Sprite>();
    diamond.size = {64.0f, 64.0f};
    diamond.look.texture = PlayScreenArt::Instance().diamond.id;
    diamond.look.color = diamond.look.texture ? Engine::Color::White() : PlayScreenArt::CYAN;
    popup.lbPriceToContinue = &Style::AddText(popup.continueByDiamond->GetNode(), "Price", {220.0f, 0.0f},
                                              {100.0f, 100.0f}, "x 0", 50.0f, Style::GOLD);
    // In a right-to-left language the caption stands on the right and the price, its icon first, at the left.
    popup.continueByDiamond->GetNode().AddComponent<Ui::MirrorForRightToLeft>();
    popup.continueByVideo = &AddKeyedButton(row, "ContinueByVideo", {0.0f, VIDEO_Y_WITH_DIAMOND}, buttonSize,
                                            "continue_by_video", Style::PINK);
    Utils::VideoButtonState::Attach(*popup.continueByVideo);
    popup.continueFree =
        &AddKeyedButton(row, "ContinueFree", {0.0f, SINGLE_Y}, buttonSize, "continue_free", Style::PINK);
    popup.finishButton =
        &AddKeyedButton(cardNode, "FinishGame", {0.0f, 450.0f}, {420.0f, 110.0f}, "continue_no_thanks", Style::MUTED);

    popup.noVideoPanel = AddNotice(cardNode, "NoVideoPanel", "notice_no_video");
    popup.noInternetPanel = AddNotice(cardNode, "NoInternetPanel", "notice_no_internet");

    ContinuePopUpController* self = &popup;
    popup.subscriptions.push_back(popup.continueByDiamond->onClick.Subscribe([self] { self->ContinueGame(); }));
    popup.subscriptions.push_back(
        popup.continueByVideo->onClick.Subscribe([self] { self->OnContinueByVideoClicked(); }));
    popup.subscriptions.push_back(popup.continueFree->onClick.Subscribe([self] { self->ContinueFree(); }));
    popup.subscriptions.push_back(popup.finishButton->onClick.Subscribe([self] { self->FinishGame(); }));
}

ContinuePopUpController::ContinuePopUpController() = default;
ContinuePopUpController::~ContinuePopUpController() = default;

void ContinuePopUpController::OnShown() {
    closed = false;
    for (Engine::NodeId panel : {noVideoPanel, noInternetPanel})
        if (Engine::Node* node = GetWorld().Find(panel)) node->SetActive(false);
}

void ContinuePopUpController::OnSet(const Ui::SceneData& data) {
    const auto* screen = std::any_cast<MainGameSceneController*>(&data);
    maingame = screen ? *screen : nullptr;
    if (!maingame) Engine::Log::Warning("Continue offer opened without its play screen");
    priceToContinue = (maingame && maingame->gamelogic) ? maingame->gamelogic->GetPriceForContinuePlaying() : 0;
    lbPriceToContinue->SetText("x " + std::to_string(priceToContinue));

    const bool first = GetWorld().Settings().GetInt(Utils::AdHelper::WELCOME_PANEL_SETTING, -1) < 0;
    const bool byDiamond = !first && ProfileHelper::Instance().CurrentDiamond() >= priceToContinue;
    // Offline only where the advert layer plays without the network (the house adverts).
    const bool byVideo = !first && Utils::RewardedVideo::Reachable();
    continueByDiamond->GetNode().SetActive(byDiamond);
    continueByVideo->GetNode().SetActive(byVideo);
    continueFree->GetNode().SetActive(first);
    if (byDiamond && byVideo) {
        continueByVideo->GetNode().transform.position = {0.0f, VIDEO_Y_WITH_DIAMOND};
        continueByDiamond->GetNode().transform.position = {0.0f, DIAMOND_Y_WITH_VIDEO};
    } else if (byDiamond) {
        continueByDiamond->GetNode().transform.position = {0.0f, SINGLE_Y};
    } else if (byVideo) {
        continueByVideo->GetNode().transform.position = {0.0f, SINGLE_Y};
    }

    SetFieldTouchable(false);
    countdown->DoCountdown(COUNTDOWN_SECONDS, COUNTDOWN_STEP_SECONDS, [this] { FinishGame(); });
}

void ContinuePopUpController::OnHidden() {
    countdown->StopCountdown();
    SetFieldTouchable(true);
}

void ContinuePopUpController::OnKeyBack() { FinishGame(); }

void ContinuePopUpController::FinishGame() {
    Utils::AnalyticsHelper::Instance().LogClickItem("Finish Game");
    countdown->StopCountdown();
    MainGameSceneController* screen = maingame;
    if (!CloseOnce()) return;
    if (screen) screen->EndGame();
}

void ContinuePopUpController::ContinueFree() {
    Utils::AnalyticsHelper::Instance().LogClickItem("Continue Game Free");
    countdown->StopCountdown();
    Resume();
}

void ContinuePopUpController::ContinueGame() {
    ProfileHelper& profile = ProfileHelper::Instance();
    if (profile.CurrentDiamond() < priceToContinue) {
        countdown->StopCountdown();
        return;
    }
    if (closed) return;
    profile.SetCurrentDiamond(profile.CurrentDiamond() - priceToContinue);
    Utils::AnalyticsHelper::Instance().LogClickItem("Continue Game By Diamonds");
    countdown->StopCountdown();
    Resume();
}

void ContinuePopUpController::OnContinueByVideoClicked() {
    if (closed) return;
    const Utils::VideoUnavailable unavailable = Utils::RewardedVideo::Show(GetNode().Id(), [this] {
        // The offer may have run out while the video played: the run has then ended for good.
        if (closed) return;
        Utils::AnalyticsHelper::Instance().LogClickItem("Continue Game By Video");
        countdown->StopCountdown();
        Resume();
    });
    if (unavailable == Utils::VideoUnavailable::NoNetwork) ShowNotice(noInternetPanel);
    if (unavailable == Utils::VideoUnavailable::NoVideo) ShowNotice(noVideoPanel);
}

void ContinuePopUpController::Resume() {
    MainGameSceneController* screen = maingame;
    if (!CloseOnce()) return;
    if (screen) screen->ContinueGame(false);
}

bool ContinuePopUpController::CloseOnce() {
    if (closed) return false;
    closed = true;
    SceneManager::Instance().CloseScene();
    return true;
}

void ContinuePopUpController::ShowNotice(Engine::NodeId panel) {
    Engine::Node* node = GetWorld().Find(panel);
    if (!node) return;
    node->SetActive(true);
    const int slot = panel == noVideoPanel ? 0 : 1;
    StopRoutine(noticeRoutine[slot]);
    noticeRoutine[slot] = StartRoutine(HideNoticeLater(panel));
}

Engine::Routine ContinuePopUpController::HideNoticeLater(Engine::NodeId panel) {
    const Engine::Wait wait{NOTICE_SECONDS};
    co_await wait;
    if (Engine::Node* node = GetWorld().Find(panel)) node->SetActive(false);
}

void ContinuePopUpController::SetFieldTouchable(bool touchable) {
    if (!maingame) return;
    if (InGameUIController* field = maingame->NoteField()) field->canTouch = touchable;
}

}  // namespace Kesto::Orvane
