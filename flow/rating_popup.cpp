#include "flow/rating_popup.h"

#include <cctype>
#include <iterator>
#include <string_view>

#include "engine/input.h"
#include "engine/log.h"
#include "engine/stored_settings.h"
#include "engine/world.h"
#include "flow/link_opener.h"
#include "flow/scene_manager.h"
#include "services/adverts_panel_style.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/localization.h"
#include "ui/right_to_left.h"
#include "ui/sprite.h"

namespace Kesto::Orvane {

namespace Style = Utils::PanelStyle;

namespace {

constexpr const char* OPTION_KEYS[] = {"rate_option_hard", "rate_option_songs", "rate_option_ads", "rate_option_other"};

// Percent-encodes everything but the unreserved characters, for a query value.
std::string EncodeQueryValue(std::string_view value) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : value) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += HEX[u >> 4];
            out += HEX[u & 15];
        }
    }
    return out;
}

Engine::Node* Live(Engine::NodeId id) {
    Engine::World* world = Engine::World::TryCurrent();
    return world ? world->Find(id) : nullptr;
}

}  // namespace

// ---- RateItemView ----

void RateItemView::SetLit(bool lit) {
    if (Engine::Node* star = Live(starActive)) star->SetActive(lit);
}

bool RateItemView::IsLit() const {
    const Engine::Node* star = Live(starActive);
    return star && star->IsActiveSelf();
}

// ---- CommentField ----

void CommentField::Show() {
    if (!label) return;
    label->SetText(text.empty() && !editing ? Ui::Localization::Instance().Get(placeholderKey)
                                            : text + (editing ? "|" : ""));
    label->color = text.empty() && !editing ? Style::SUBTEXT : Style::TEXT;
}

// ---- RatingOptionFeedbackItem ----

void RatingOptionFeedbackItem::OnChangeInputText(std::string text) {
    inputText = std::move(text);
    if (toggle && !toggle->IsOn()) toggle->SetIsOn(true);
}

bool RatingOptionFeedbackItem::IsChecked() const { return toggle && toggle->IsOn(); }

void RatingOptionFeedbackItem::UnCheckToggle() {
    if (toggle) toggle->SetIsOn(false, false);
}

// ---- RatingPopUpController ----

void RatingPopUpController::Build(Engine::Node& sceneRoot) {
    RatingPopUpController& popup = sceneRoot.AddComponent<RatingPopUpController>();
    Ui::Sprite& card = Style::AddCard(sceneRoot, "Card", {540.0f, 960.0f}, {900.0f, 1240.0f});
    Engine::Node& c = card.GetNode();
    // Kept clear of the close button in the card's corner: a long title shrinks instead of running under it.
    Ui::Label& title = Style::AddText(c, "Title", {0.0f, -520.0f}, {640.0f, 90.0f}, "", 64.0f);
    title.shrinkToFit = true;
    title.minFontSize = 40.0f;
    title.SetKey("rate_title");
    Style::AddText(c, "Subtitle", {0.0f, -440.0f}, {760.0f, 70.0f}, "", 40.0f, Style::SUBTEXT).SetKey("rate_subtitle");

    Engine::Node& stars = c.AddChild("Stars");
    stars.transform.position = {0.0f, -300.0f};
    for (int i = 0; i < 5; ++i) {
        Ui::Sprite& back = Style::AddStar(stars, "Star" + std::to_string(i + 1),
                                          {(static_cast<float>(i) - 2.0f) * 150.0f, 0.0f}, 130.0f, Style::MUTED);
        Engine::Node& starNode = back.GetNode();
        Ui::Button& button = starNode.AddComponent<Ui::Button>();
        button.size = {140.0f, 140.0f};
        button.pressScale = 0.9f;
        Ui::Sprite& glow = Style::AddStar(starNode, "Active", {0.0f, 0.0f}, 130.0f, Style::GOLD);
        Engine::Node& lit = glow.GetNode();
        lit.SetActive(false);
        RateItemView& item = starNode.AddComponent<RateItemView>();
        item.starActive = lit.Id();
        item.button = &button;
        item.clickSubscription = button.onClick.Subscribe([&item] { item.OnClickStar(); });
        popup.rateItem.push_back(&item);
    }
    popup.starLabel = &Style::AddText(c, "StarLabel", {0.0f, -180.0f}, {760.0f, 70.0f}, "", 44.0f, Style::GOLD);
    popup.rateButton = &Style::AddButton(c, "Rate", {0.0f, -60.0f}, {420.0f, 120.0f}, "");
    Style::SetCaptionKey(*popup.rateButton, "rate_button");
    popup.subscriptions.push_back(popup.rateButton->onClick.Subscribe([&popup] { popup.RatingClick(); }));

    Engine::Node& feedback = c.AddChild("Feedback");
    feedback.transform.position = {0.0f, 80.0f};
    Style::AddText(feedback, "Question", {0.0f, 0.0f}, {760.0f, 60.0f}, "", 40.0f, Style::SUBTEXT)
        .SetKey("rate_question");
    int row = 0;
    for (const char* key : OPTION_KEYS) {
        Engine::Node& optionNode = feedback.AddChild("Option" + std::to_string(row + 1));
        optionNode.transform.position = {-330.0f, 90.0f + 80.0f * static_cast<float>(row)};
        Ui::Sprite& box = optionNode.AddComponent<Ui::Sprite>();
        box.size = {60.0f, 60.0f};
        box.look.color = Style::MUTED;
        Ui::Toggle& toggle = optionNode.AddComponent<Ui::Toggle>();
        toggle.size = {700.0f, 80.0f};
        toggle.pivot = {0.05f, 0.5f};
        Engine::Node& tick = optionNode.AddChild("Tick");
        tick.AddComponent<Ui::Sprite>().look.color = Style::PINK;
        tick.GetComponent<Ui::Sprite>()->size = {40.0f, 40.0f};
        toggle.onGraphic = tick.Id();
        tick.SetActive(false);
        RatingOptionFeedbackItem& item = optionNode.AddComponent<RatingOptionFeedbackItem>();
        item.toggle = &toggle;
        item.lbOption = &Style::AddText(optionNode, "Label", {370.0f, 0.0f}, {600.0f, 60.0f}, "", 38.0f);
        item.lbOption->SetKey(key);
        item.lbOption->align = Engine::TextAlign::Left;
        item.toggleSubscription = toggle.onValueChanged.Subscribe([&item](bool) { item.OnToggleValueChanged(); });
        if (row == static_cast<int>(std::size(OPTION_KEYS)) - 1) {
            // The last option takes a comment in a field beside its text.
            Engine::Node& fieldNode = optionNode.AddChild("Comment");
            fieldNode.transform.position = {540.0f, 0.0f};
            Ui::Sprite& back = Style::AddCard(fieldNode, "Back", {0.0f, 0.0f}, {340.0f, 64.0f}, Style::MUTED);
            back.raycastTarget = false;
            CommentField& field = fieldNode.AddComponent<CommentField>();
            field.size = {340.0f, 64.0f};
            field.pressScale = 1.0f;
            field.label =
                &Style::AddText(fieldNode, "Text", {0.0f, 0.0f}, {310.0f, 50.0f},
                                Ui::Localization::Instance().Get(field.placeholderKey), 30.0f, Style::SUBTEXT);
            field.label->wrap = false;
            field.onChanged = [&item](const std::string& comment) { item.OnChangeInputText(comment); };
            item.input = &field;
            item.lbOption->size.x = 300.0f;
            item.lbOption->GetNode().transform.position.x = 220.0f;
        }
        popup.listRatingOption.push_back(&item);
        ++row;
    }
    Ui::Button& send = Style::AddButton(feedback, "Send", {0.0f, 445.0f}, {420.0f, 120.0f}, "");
    Style::SetCaptionKey(send, "rate_send");
    popup.sendButton = &send;
    popup.btnSendRating = send.GetNode().Id();
    popup.subscriptions.push_back(send.onClick.Subscribe([&popup] { popup.SendFeedbackClick(); }));
    popup.feedbackPanel = feedback.Id();

    Engine::Node& thanks = c.AddChild("Thanks");
    thanks.transform.position = {0.0f, 200.0f};
    Style::AddText(thanks, "Text", {0.0f, 0.0f}, {760.0f, 140.0f}, "", 52.0f).SetKey("rate_thanks");
    popup.thanksPanel = thanks.Id();

    popup.closeButton = &Style::AddButton(c, "Close", {380.0f, -550.0f}, {90.0f, 90.0f}, "X", Style::MUTED);
    popup.subscriptions.push_back(popup.closeButton->onClick.Subscribe([&popup] { popup.CloseScene(); }));

    // In a right-to-left language the first star stands on the right, each option's box at the right
    // of its text, and the close button at the left.
    for (RatingOptionFeedbackItem* item : popup.listRatingOption)
        item->GetNode().AddComponent<Ui::MirrorForRightToLeft>();
    feedback.AddComponent<Ui::MirrorForRightToLeft>();
    stars.AddComponent<Ui::MirrorForRightToLeft>();
    c.AddComponent<Ui::MirrorForRightToLeft>();
}

void RatingPopUpController::OnShown() {
    PlayClip(CLIP_ENABLE_SEND);
    int index = 1;
    for (RateItemView* star : rateItem) {
        star->index = index++;
        star->onStarClick = [this](int i) { OnStarClick(i); };
    }
    for (RatingOptionFeedbackItem* option : listRatingOption) {
        option->OnCheckedValueChanged = [this] { OnFeedbackOptionChanged(); };
        option->UnCheckToggle();
    }
    storeOpening = false;
    Rating(0);
}

void RatingPopUpController::OnStarClick(int index) {
    if (index == currentRate) return;
    Rating(index);
}

void RatingPopUpController::Rating(int rateNum) {
    for (RateItemView* star : rateItem) star->SetLit(star->index <= rateNum);
    currentRate = rateNum;
    if (rateNum < 1) {
        if (starLabel) starLabel->SetText("");
        return;
    }
    if (rateNum <= 3) {
        PlayClip(CLIP_REVEAL);
    } else if (!storeOpening) {
        storeOpening = true;  // one store page per showing, however often the high stars are tapped
        StartRoutine(C_OpenStore());
    }
    if (starLabel) starLabel->SetText(Ui::Localization::Instance().Get("pu_rate_star" + std::to_string(rateNum)));
}

Engine::Routine RatingPopUpController::C_OpenStore() {
    linkGame = BuildStoreLink();
    co_await Engine::Wait{STORE_DELAY};
    if (!linkGame.empty()) OpenLink(linkGame);
    CloseScene();
}

void RatingPopUpController::RatingClick() {
    if (currentRate >= 4) {
        if (storeOpening) return;  // the delayed store routine opens it
        storeOpening = true;
        linkGame = BuildStoreLink();
        if (!linkGame.empty()) OpenLink(linkGame);
        CloseScene();
        return;
    }
    PlayClip(CLIP_REVEAL);
}

void RatingPopUpController::OnFeedbackOptionChanged() { StartRoutine(C_ShowHideSendButton()); }

Engine::Routine RatingPopUpController::C_ShowHideSendButton() {
    if (isProcessingShowHideButton) co_return;
    isProcessingShowHideButton = true;
    co_await Engine::NextFrame{};
    bool anyTicked = false;
    for (const RatingOptionFeedbackItem* option : listRatingOption) anyTicked = anyTicked || option->IsChecked();
    if (anyTicked) {
        if (Engine::Node* send = Live(btnSendRating)) send->SetActive(true);
    }
    FadeSendButton(anyTicked);
    co_await Engine::Wait{SEND_FADE_SECONDS};
    if (Engine::Node* send = Live(btnSendRating)) send->SetActive(anyTicked);
    co_await Engine::NextFrame{};
    isProcessingShowHideButton = false;
}

void RatingPopUpController::FadeSendButton(bool in) {
    Engine::Node* send = Live(btnSendRating);
    if (!send) return;
    animButtonSendRating.Kill();
    animButtonSendRating = GetWorld().Tweens().Fade(*send, in ? 1.0f : 0.0f, SEND_FADE_SECONDS);
}

void RatingPopUpController::SendFeedbackClick() { StartRoutine(C_Send()); }

Engine::Routine RatingPopUpController::C_Send() {
    PlayClip(CLIP_SENDING);
    FadeSendButton(false);
    co_await Engine::Wait{SEND_FADE_SECONDS};
    if (Engine::Node* send = Live(btnSendRating)) send->SetActive(false);
    co_await Engine::Wait{SEND_CLOSE_DELAY};
    CloseScene();
}

void RatingPopUpController::CloseScene() { SceneManager::Instance().CloseScene(); }

void RatingPopUpController::PlayClip(const std::string& clip) {
    lastClip = clip;
    Engine::Node* feedback = Live(feedbackPanel);
    Engine::Node* thanks = Live(thanksPanel);
    Engine::Node* send = Live(btnSendRating);
    if (clip == CLIP_ENABLE_SEND) {
        // Fresh showing: options folded away, send button hidden until an option is ticked.
        if (feedback) feedback->SetActive(false);
        if (thanks) thanks->SetActive(false);
        if (send) {
            send->SetActive(false);
            send->alpha = 0.0f;
        }
    } else if (clip == CLIP_SENDING) {
        if (feedback) feedback->SetActive(false);
        if (thanks) thanks->SetActive(true);
    } else if (feedback && !feedback->IsActiveSelf()) {
        feedback->SetActive(true);
        feedback->alpha = 0.0f;
        GetWorld().Tweens().Fade(*feedback, 1.0f, SEND_FADE_SECONDS);
    }
}

std::string RatingPopUpController::BuildStoreLink() {
    Engine::World* world = Engine::World::TryCurrent();
    if (!world) return {};
    const Engine::StoredSettings& settings = world->Settings();
    std::string address = settings.GetString(STORE_ADDRESS_SETTING);
    while (!address.empty() && address.back() == '/') address.pop_back();
    const std::string identifier = settings.GetString(APP_IDENTIFIER_SETTING, DEFAULT_APP_IDENTIFIER);
    const std::string link = address + STORE_PATH + EncodeQueryValue(identifier);
    if (!IsOpenableLink(link)) {
        Engine::Log::Warning("Store address is not set to an http or https address; the store page is not opened");
        return {};
    }
    return link;
}

}  // namespace Kesto::Orvane
