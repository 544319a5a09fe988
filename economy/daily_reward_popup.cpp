#include "economy/daily_reward_popup.h"

#include <any>

#include "data/profile_helper.h"
#include "economy/lives_popup_style.h"
#include "engine/log.h"
#include "engine/stored_settings.h"
#include "engine/world.h"
#include "services/analytics_helper.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/localization.h"
#include "ui/right_to_left.h"
#include "ui/sprite.h"

namespace Kesto::Orvane {

using Engine::Vec2;
using namespace EconomyUi;

namespace {

constexpr Vec2 CARD_SIZE{980.0f, 1420.0f};
constexpr Vec2 SLOT_SIZE{280.0f, 350.0f};
constexpr const char* DAY_KEY = "daily_day";
// The caption word of tables from before the numbered caption (a refreshed table may be older).
constexpr const char* LEGACY_DAY_KEY = "pu_daily_day";

void SetActive(Engine::World& world, Engine::NodeId id, bool active) {
    if (Engine::Node* node = world.Find(id)) node->SetActive(active);
}

}  // namespace

std::string DailyRewardItemView::DayCaption(int dayNumber) {
    const Ui::Localization& localization = Ui::Localization::Instance();
    std::string caption = "Day {0}";
    if (localization.Has(DAY_KEY)) {
        caption = localization.Get(DAY_KEY);
    } else if (localization.Has(LEGACY_DAY_KEY)) {
        caption = localization.Get(LEGACY_DAY_KEY);
        while (!caption.empty() && caption.back() == ' ') caption.pop_back();
        caption += " {0}";
    }
    if (const auto at = caption.find("{0}"); at != std::string::npos) caption.replace(at, 3, std::to_string(dayNumber));
    return caption;
}

void DailyRewardItemView::OnEnable() {
    languageSubscription = Ui::Localization::Instance().languageChanged.Subscribe([this](const std::string&) {
        if (lblDate && day > 0) lblDate->SetText(DayCaption(day));
    });
    if (lblDate && day > 0) lblDate->SetText(DayCaption(day));
}

void DailyRewardItemView::OnDisable() { languageSubscription.Reset(); }

void DailyRewardItemView::InitUI(DailyRewardType slotState, const std::string& argument, int index) {
    Engine::World& world = GetWorld();
    Engine::Node* diamond = world.Find(diamondObj);
    Engine::Node* heart = world.Find(heartObj);
    if (!homesKnown && diamond && heart) {
        diamondHome = diamond->transform.position;
        heartHome = heart->transform.position;
        homesKnown = true;
    }
    state = slotState;
    dayAndIndex = argument;
    day = index + 1;
    if (lblDate) lblDate->SetText(DayCaption(day));
    if (diamond && heart) {
        diamond->transform.position = diamondHome;
        heart->transform.position = heartHome;
        diamond->SetActive(true);
        heart->SetActive(true);
        if (diamondReward != 0) {
            if (lblDiamond) lblDiamond->SetText("x" + std::to_string(diamondReward));
        } else {
            diamond->SetActive(false);
            heart->transform.position.x -= ICON_SHIFT;
        }
        if (liveReward != 0) {
            if (lblHeart) lblHeart->SetText("x" + std::to_string(liveReward));
        } else {
            heart->SetActive(false);
            diamond->transform.position.x = heartHome.x - ICON_SHIFT;
        }
    }
    SetActive(world, locked, state == DailyRewardType::Unclaimable);
    SetActive(world, completedClaim, state == DailyRewardType::Claimed);
    SetActive(world, btnClaim, state == DailyRewardType::Claimable);
}

void DailyRewardItemView::Claim() {
    if (state != DailyRewardType::Claimable) return;
    state = DailyRewardType::Claimed;
    ProfileHelper& profile = ProfileHelper::Instance();
    profile.SetCurrentDiamond(profile.CurrentDiamond() + diamondReward);
    profile.SetCurrentLife(profile.CurrentLife() + liveReward);
    Engine::StoredSettings& settings = GetWorld().Settings();
    settings.SetString(DailyReward::SETTING, dayAndIndex);
    settings.Save();
    const auto parsed = DailyReward::ParseDateAndIndex(dayAndIndex);
    Utils::AnalyticsHelper::Instance().LogClaimDailyReward(parsed ? parsed->slot : 0);
    if (popup) popup->ClosePopUp();
}

void DailyRewardPopUp::OnSet(const Ui::SceneData& data) {
    const auto* text = std::any_cast<std::string>(&data);
    stringDateAndIndex = text ? *text : std::string();
    const auto parsed = DailyReward::ParseDateAndIndex(stringDateAndIndex);
    if (!parsed) Engine::Log::Warning("Daily reward popup opened without a day; showing the first slot.");
    dayIndex = parsed ? parsed->slot : 0;

    const std::vector<std::int32_t> diamonds = DailyReward::Diamonds();
    const std::vector<std::int32_t> lives = DailyReward::Lives();
    for (std::size_t i = 0; i < listDailyItem.size(); ++i) {
        DailyRewardItemView& item = *listDailyItem[i];
        const bool hasDiamonds = i < diamonds.size();
        const bool hasLives = i < lives.size();
        item.diamondReward = hasDiamonds ? diamonds[i] : 0;
        item.liveReward = hasLives ? lives[i] : 0;
        item.GetNode().SetActive(hasDiamonds || hasLives);
        if (!hasDiamonds && !hasLives) continue;
        const int index = static_cast<int>(i);
        const DailyRewardType state = index < dayIndex    ? DailyRewardType::Claimed
                                      : index == dayIndex ? DailyRewardType::Claimable
                                                          : DailyRewardType::Unclaimable;
        item.InitUI(state, stringDateAndIndex, index);
    }
}

void DailyRewardPopUp::ClosePopUp() { Close(); }

void BuildDailyRewardPopUp(Engine::Node& sceneRoot) {
    DailyRewardPopUp& popup = sceneRoot.AddComponent<DailyRewardPopUp>();
    Engine::Node& card = AddCard(sceneRoot, CARD_SIZE, "DAILY REWARD");
    if (Ui::Label* title = ChildLabel(card, "Title")) SetLocalText(*title, "daily_title", "DAILY REWARD");
    SetLocalText(AddLabel(card, "Hint", {0.0f, -CARD_SIZE.y * 0.5f + 135.0f}, {860.0f, 60.0f}, "", 38.0f, SOFT_TEXT),
                 "daily_hint", "Come back every day for a bigger gift");

    for (int i = 0; i < DailyReward::SLOT_COUNT; ++i) {
        // Three rows of three, two and the seventh day, wide, at the bottom.
        const bool last = i == DailyReward::SLOT_COUNT - 1;
        const int row = i / 3;
        const int column = i % 3;
        const Vec2 size = last ? Vec2{SLOT_SIZE.x * 3.0f + 40.0f, SLOT_SIZE.y} : SLOT_SIZE;
        Engine::Node& slot = card.AddChild("Day" + std::to_string(i + 1));
        slot.transform.position = last ? Vec2{0.0f, 2.0f * (SLOT_SIZE.y + 24.0f) - 330.0f + 0.0f}
                                       : Vec2{(static_cast<float>(column) - 1.0f) * (SLOT_SIZE.x + 20.0f),
                                              static_cast<float>(row) * (SLOT_SIZE.y + 24.0f) - 330.0f};
        AddShape(slot, "Back", Shape::Rounded, {}, size, SLOT);
        DailyRewardItemView& item = slot.AddComponent<DailyRewardItemView>();
        item.popup = &popup;
        item.lblDate =
            &AddLabel(slot, "Date", {0.0f, -size.y * 0.5f + 40.0f}, {size.x - 30.0f, 56.0f}, "", 38.0f, SOFT_TEXT);

        Engine::Node& diamond = slot.AddChild("Diamond");
        diamond.transform.position = {-52.0f, -48.0f};
        AddShape(diamond, "Icon", Shape::Diamond, {}, {84.0f, 84.0f}, DIAMOND);
        item.lblDiamond = &AddLabel(diamond, "Amount", {0.0f, 68.0f}, {110.0f, 56.0f}, "", 44.0f);
        item.diamondObj = diamond.Id();
        Engine::Node& heart = slot.AddChild("Heart");
        heart.transform.position = {52.0f, -48.0f};
        AddShape(heart, "Icon", Shape::Heart, {}, {84.0f, 84.0f}, HEART);
        item.lblHeart = &AddLabel(heart, "Amount", {0.0f, 68.0f}, {110.0f, 56.0f}, "", 44.0f);
        item.heartObj = heart.Id();

        Engine::Node& lockNode = slot.AddChild("Locked");
        AddShape(lockNode, "Veil", Shape::Rounded, {}, size, Engine::Color{0.05f, 0.02f, 0.12f, 0.55f});
        AddShape(lockNode, "Lock", Shape::Lock, {0.0f, 122.0f}, {70.0f, 70.0f}, SOFT_TEXT);
        item.locked = lockNode.Id();
        Engine::Node& done = slot.AddChild("Completed");
        AddShape(done, "Veil", Shape::Rounded, {}, size, Engine::Color{0.05f, 0.02f, 0.12f, 0.35f});
        AddShape(done, "Badge", Shape::Disc, {0.0f, 122.0f}, {76.0f, 76.0f}, GREEN);
        AddShape(done, "Check", Shape::Check, {0.0f, 122.0f}, {54.0f, 54.0f}, TEXT);
        item.completedClaim = done.Id();
        Ui::Button& claim = AddButton(slot, "Claim", {0.0f, 122.0f}, {220.0f, 80.0f}, "CLAIM", PINK);
        if (Ui::Label* caption = ChildLabel(claim.GetNode(), "Caption")) SetLocalText(*caption, "daily_claim", "CLAIM");
        item.btnClaim = claim.GetNode().Id();
        popup.buttonSubscriptions.push_back(claim.onClick.Subscribe([&item] { item.Claim(); }));
        popup.listDailyItem.push_back(&item);
    }

    Ui::Button& close = AddCloseButton(card, CARD_SIZE);
    popup.buttonSubscriptions.push_back(close.onClick.Subscribe([&popup] { popup.ClosePopUp(); }));
    // In a right-to-left language the days run from the right (day 1 top right) and the close button
    // stands at the header's left end.
    card.AddComponent<Ui::MirrorForRightToLeft>();
}

}  // namespace Kesto::Orvane
