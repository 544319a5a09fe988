#include "economy/lives_popup.h"

#include <algorithm>

#include "data/game_manager.h"
#include "data/message_bus.h"
#include "data/profile_helper.h"
#include "economy/lives_manager.h"
#include "economy/lives_popup_style.h"
#include "engine/log.h"
#include "engine/world.h"
#include "services/analytics_helper.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/navigator.h"
#include "ui/right_to_left.h"
#include "ui/sprite.h"

namespace Kesto::Orvane {

using Engine::Vec2;
using namespace EconomyUi;

const std::vector<std::int32_t> LivesPopUpController::DEFAULT_VALUES{5, 10, 20, 60};
const std::vector<std::int32_t> LivesPopUpController::DEFAULT_PRICES{25, 45, 85, 200};

namespace {
constexpr Vec2 CARD_SIZE{920.0f, 1320.0f};
constexpr Vec2 OFFER_SIZE{390.0f, 400.0f};
}  // namespace

void LivesExchangeItem::InitUI() {
    if (lblEnergySupply) lblEnergySupply->SetText("x" + std::to_string(livesValue));
    if (lblRubyPrice) lblRubyPrice->SetText("x" + std::to_string(price));
}

void LivesPopUpController::OnShown() {
    SetUpOffers();
    RefreshLives();
    if (nextLifeCountdown) nextLifeCountdown->Refresh();
    lifeSubscription = Utils::MessageBus::Instance().Subscribe(Utils::MessageBusType::LifeChanged,
                                                               [this](const Utils::Message&) { RefreshLives(); });
}

void LivesPopUpController::OnHidden() { lifeSubscription.Reset(); }

void LivesPopUpController::SetUpOffers() {
    const GameConfigModel& config = GameManager::Instance().GameConfigs();
    std::vector<std::int32_t> prices;
    if (config.lives_exchange_values.empty()) {
        values = DEFAULT_VALUES;
        prices = DEFAULT_PRICES;
    } else {
        values = config.lives_exchange_values;
        prices = config.lives_exchange_prices;
    }
    // An offer needs both its lives and its price; a configuration with fewer prices than values leaves
    // the offers without a price out.
    if (prices.size() < values.size())
        Engine::Log::Warning("Lives offers: " + std::to_string(values.size()) + " values but " +
                             std::to_string(prices.size()) + " prices; offers without a price are left out.");
    const std::size_t offers = std::min(values.size(), prices.size());
    clickSubscriptions.clear();
    for (std::size_t i = 0; i < listLivesExchangeItem.size(); ++i) {
        LivesExchangeItem& item = *listLivesExchangeItem[i];
        const bool used = i < offers;
        item.GetNode().SetActive(used);
        if (!used) continue;
        item.price = prices[i];
        item.livesValue = values[i];
        clickSubscriptions.push_back(
            item.OnLifeItemClicked.Subscribe([this](LivesExchangeItem& clicked) { OnLifeItemClicked(clicked); }));
        item.InitUI();
    }
}

void LivesPopUpController::RefreshLives() {
    if (lbCurrentLives) lbCurrentLives->SetText(std::to_string(ProfileHelper::Instance().CurrentLife()));
}

void LivesPopUpController::OnLifeItemClicked(LivesExchangeItem& item) {
    ProfileHelper& profile = ProfileHelper::Instance();
    if (profile.CurrentDiamond() < item.price) {
        // Nothing is exchanged; the player is told why and where diamonds come from.
        if (Ui::INavigator* navigator = Ui::INavigator::Current()) navigator->OpenNotEnoughDiamonds();
        return;
    }
    profile.SetCurrentLife(profile.CurrentLife() + item.livesValue);
    profile.SetCurrentDiamond(profile.CurrentDiamond() - item.price);
    const auto found = std::find(values.begin(), values.end(), item.livesValue);
    if (found != values.end()) PlayLifeEffect(static_cast<std::size_t>(found - values.begin()) + 1);
    Utils::AnalyticsHelper::Instance().LogBuyInGameItem("life", item.livesValue, item.price);
    RefreshLives();
}

void LivesPopUpController::PlayLifeEffect(std::size_t position) {
    lastLifeEffect = "life" + std::to_string(position);
    Engine::Node* bar = GetWorld().Find(lifeBarEffect);
    if (!bar) return;
    // A bigger offer makes a bigger beat of the heart.
    const float grow = 1.15f + 0.08f * static_cast<float>(position);
    effectTween.Kill();
    bar->transform.scale = {1.0f, 1.0f};
    effectTween = GetWorld()
                      .Tweens()
                      .Scale(*bar, {grow, grow}, 0.14f)
                      .SetEase(Engine::Ease::OutQuad)
                      .SetLoops(2, Engine::LoopType::Yoyo);
}

void LivesPopUpController::CloseThisPopUp() { Close(); }

void LivesPopUpController::GetSupplyX2() { Engine::Log::Info("show Ads for reward life"); }

void BuildLivesPopup(Engine::Node& sceneRoot) {
    LivesPopUpController& controller = sceneRoot.AddComponent<LivesPopUpController>();
    Engine::Node& card = AddCard(sceneRoot, CARD_SIZE, "LIVES");
    if (Ui::Label* title = ChildLabel(card, "Title")) SetLocalText(*title, "lives_title", "LIVES");

    // From the header bar down: the lives held, the time to the next one, the hint, then the offers,
    // which keep the same margin to the card's bottom as to its sides.
    Engine::Node& bar = card.AddChild("LifeBar");
    bar.transform.position = {0.0f, -470.0f};
    AddShape(bar, "Back", Shape::Rounded, {}, {520.0f, 150.0f}, SLOT);
    Engine::Node& heart = bar.AddChild("LifeBarEffect");
    heart.transform.position = {-150.0f, 0.0f};
    AddShape(heart, "Glow", Shape::Disc, {}, {150.0f, 150.0f}, HEART.WithAlpha(0.25f));
    AddShape(heart, "Heart", Shape::Heart, {}, {110.0f, 110.0f}, HEART);
    controller.lifeBarEffect = heart.Id();
    controller.lbCurrentLives = &AddLabel(bar, "CurrentLives", {60.0f, 0.0f}, {300.0f, 120.0f}, "0", 84.0f);

    // Shown while a life is recharging, hidden while the lives are full; follows the countdown's seconds.
    Engine::Node& nextLife = card.AddChild("NextLife");
    controller.lbNextLife = &AddLabel(nextLife, "Text", {0.0f, -355.0f}, {800.0f, 56.0f}, "", 38.0f, GOLD);
    Utils::LifeCountdownDisplay& countdown = nextLife.AddComponent<Utils::LifeCountdownDisplay>();
    countdown.label = controller.lbNextLife;
    countdown.textKey = "lives_next_life";
    countdown.fallback = "Next life in {0}";
    controller.nextLifeCountdown = &countdown;

    SetLocalText(AddLabel(card, "Hint", {0.0f, -290.0f}, {800.0f, 60.0f}, "", 40.0f, SOFT_TEXT), "lives_hint",
                 "Exchange diamonds for lives");

    constexpr float GAP = 30.0f;
    const float margin = (CARD_SIZE.x - 2.0f * OFFER_SIZE.x - GAP) * 0.5f;
    const float lowerRow = CARD_SIZE.y * 0.5f - margin - OFFER_SIZE.y * 0.5f;
    for (int i = 0; i < 4; ++i) {
        Engine::Node& offer = card.AddChild("Offer" + std::to_string(i + 1));
        offer.transform.position = {(i % 2 == 0 ? -1.0f : 1.0f) * (OFFER_SIZE.x + GAP) * 0.5f,
                                    i < 2 ? lowerRow - OFFER_SIZE.y - GAP : lowerRow};
        AddShape(offer, "Back", Shape::Rounded, {}, OFFER_SIZE, SLOT);
        AddShape(offer, "Heart", Shape::Heart, {-70.0f, -90.0f}, {120.0f, 120.0f}, HEART);
        LivesExchangeItem& item = offer.AddComponent<LivesExchangeItem>();
        item.lblEnergySupply = &AddLabel(offer, "Supply", {60.0f, -90.0f}, {170.0f, 100.0f}, "", 64.0f);
        Ui::Button& buy = AddButton(offer, "Buy", {0.0f, 110.0f}, {320.0f, 120.0f}, "", PINK);
        AddShape(buy.GetNode(), "Diamond", Shape::Diamond, {-60.0f, 0.0f}, {70.0f, 70.0f}, DIAMOND);
        buy.GetNode().Find("Caption")->transform.position = {40.0f, 0.0f};
        buy.GetNode().Find("Caption")->GetComponent<Ui::Label>()->size = {160.0f, 90.0f};
        item.lblRubyPrice = buy.GetNode().Find("Caption")->GetComponent<Ui::Label>();
        item.button = &buy;
        controller.buttonSubscriptions.push_back(buy.onClick.Subscribe([&item] { item.Click(); }));
        controller.listLivesExchangeItem.push_back(&item);
        offer.AddComponent<Ui::MirrorForRightToLeft>();
        buy.GetNode().AddComponent<Ui::MirrorForRightToLeft>();
    }

    Ui::Button& close = AddCloseButton(card, CARD_SIZE);
    controller.buttonSubscriptions.push_back(close.onClick.Subscribe([&controller] { controller.CloseThisPopUp(); }));
    // In a right-to-left language each heart stands before its number on the right, the first offer on
    // the right and the close button at the title's left.
    bar.AddComponent<Ui::MirrorForRightToLeft>();
    card.AddComponent<Ui::MirrorForRightToLeft>();
}

}  // namespace Kesto::Orvane
