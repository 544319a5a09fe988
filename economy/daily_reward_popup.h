#pragma once
// The daily reward popup (scene "DailyRewardPopUp"): seven day slots, opened with the text
// "<date-time>_<slot>" of today's claim (DailyReward::CheckDailyReward). Slots before today's show
// claimed, today's can be claimed, later ones are locked; with a slot of 7 or more every slot shows
// claimed and nothing can be claimed. Closing without a claim stores nothing.

#include <cstdint>
#include <string>
#include <vector>

#include "economy/daily_reward.h"
#include "engine/signal.h"
#include "ui/scene_controller.h"

namespace Ui {
class Button;
class Label;
}  // namespace Ui

namespace Kesto::Orvane {

class DailyRewardPopUp;

// One day slot.
class DailyRewardItemView final : public Engine::Component {
public:
    // Distance the remaining icon moves when the other one is hidden.
    static constexpr float ICON_SHIFT = 52.0f;

    Engine::NodeId locked, completedClaim, btnClaim, diamondObj, heartObj;
    Ui::Label* lblDiamond = nullptr;
    Ui::Label* lblHeart = nullptr;
    Ui::Label* lblDate = nullptr;
    std::int32_t diamondReward = 0;
    std::int32_t liveReward = 0;
    std::string dayAndIndex;
    DailyRewardPopUp* popup = nullptr;

    void InitUI(DailyRewardType state, const std::string& argument, int index);
    // The caption of day `day` (1-based) in the language in force: the text of "daily_day" with the
    // number in place of "{0}" ("Day {0}", "第{0}天"); a table that only has the older caption word
    // "pu_daily_day" gives that word and the number.
    static std::string DayCaption(int day);
    void OnEnable() override;
    void OnDisable() override;
    DailyRewardType State() const { return state; }
    // The claim button: pays the slot, stores the claim and closes the popup.
    void Claim();

private:
    DailyRewardType state = DailyRewardType::Unclaimable;
    Engine::Vec2 diamondHome, heartHome;
    bool homesKnown = false;
    int day = 0;  // 1-based, once set up
    Engine::Subscription languageSubscription;
};

class DailyRewardPopUp final : public Ui::SceneController {
public:
    std::vector<DailyRewardItemView*> listDailyItem;
    int dayIndex = 0;
    std::string stringDateAndIndex;
    std::vector<Engine::Subscription> buttonSubscriptions;  // the layout's button handlers

    void OnSet(const Ui::SceneData& data) override;
    void ClosePopUp();
};

void BuildDailyRewardPopUp(Engine::Node& sceneRoot);

}  // namespace Kesto::Orvane
