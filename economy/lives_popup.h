#pragma once
// The lives popup (scene "LivesPopup"): the lives held and the offers that exchange diamonds for lives.
// Built by BuildLivesPopup; the screen manager calls the controller's hooks.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/signal.h"
#include "engine/tween.h"
#include "ui/scene_controller.h"

namespace Ui {
class Button;
class Label;
}  // namespace Ui

namespace Kesto::Utils {
class LifeCountdownDisplay;
}

namespace Kesto::Orvane {

// One offer button: `livesValue` lives for `price` diamonds.
class LivesExchangeItem final : public Engine::Component {
public:
    Ui::Label* lblEnergySupply = nullptr;
    Ui::Label* lblRubyPrice = nullptr;
    Ui::Button* button = nullptr;
    std::int32_t livesValue = 0;
    std::int32_t price = 0;
    Engine::Signal<LivesExchangeItem&> OnLifeItemClicked;

    // Writes "x" + livesValue and "x" + price.
    void InitUI();
    void Click() { OnLifeItemClicked.Emit(*this); }
};

class LivesPopUpController final : public Ui::SceneController {
public:
    static constexpr const char* SCENE_NAME = "LivesPopup";
    // The popup's own offers, used when the configuration has none.
    static const std::vector<std::int32_t> DEFAULT_VALUES;
    static const std::vector<std::int32_t> DEFAULT_PRICES;

    Ui::Label* lbCurrentLives = nullptr;
    Ui::Label* lbNextLife = nullptr;  // "Next life in 03:03" while a life is recharging; hidden while full
    Utils::LifeCountdownDisplay* nextLifeCountdown = nullptr;
    std::vector<LivesExchangeItem*> listLivesExchangeItem;
    Engine::NodeId lifeBarEffect;
    // The last effect fired on the lives bar ("life1".."life4"); empty before the first purchase.
    std::string lastLifeEffect;
    // Handlers of the layout's buttons, made by BuildLivesPopup.
    std::vector<Engine::Subscription> buttonSubscriptions;

    void OnShown() override;
    void OnHidden() override;

    // Exchanges the item's price in diamonds for its lives; with too few diamonds nothing changes.
    void OnLifeItemClicked(LivesExchangeItem& item);
    void CloseThisPopUp();
    void GetSupplyX2();

private:
    void SetUpOffers();
    void RefreshLives();
    void PlayLifeEffect(std::size_t position);

    std::vector<std::int32_t> values;
    Engine::Subscription lifeSubscription;
    std::vector<Engine::Subscription> clickSubscriptions;
    Engine::Tween effectTween;
};

// Builds the popup's nodes under `sceneRoot` (the scene builder of "LivesPopup").
void BuildLivesPopup(Engine::Node& sceneRoot);

}  // namespace Kesto::Orvane
