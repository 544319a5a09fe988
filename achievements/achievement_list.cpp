#include "achievements/achievement_list.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <utility>

#include "achievements/achievement_manager.h"
#include "data/game_manager.h"
#include "engine/draw_context.h"
#include "engine/draw_list.h"
#include "engine/log.h"
#include "engine/tween.h"
#include "engine/world.h"
#include "services/adverts_panel_style.h"
#include "services/analytics_helper.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/localization.h"
#include "ui/recycling_list.h"
#include "ui/right_to_left.h"
#include "ui/screen_manager.h"
#include "ui/scroll_view.h"
#include "ui/sprite.h"

namespace Kesto::Orvane {

namespace Style = Utils::PanelStyle;

namespace {

constexpr Engine::Color BACKDROP_TOP = Engine::Color::Rgba8(11, 16, 38);
constexpr Engine::Color BACKDROP_BOTTOM = Engine::Color::Rgba8(43, 16, 85);
constexpr Engine::Color ROW = Engine::Color::Rgba8(58, 26, 108);
constexpr Engine::Color BAR_BACK = Engine::Color::Rgba8(24, 12, 48);
constexpr Engine::Color BAR_FILL = Engine::Color::Rgba8(255, 92, 141);
constexpr Engine::Color BAR_DONE = Engine::Color::Rgba8(98, 222, 140);
constexpr Engine::Color HEART_COLOR = Engine::Color::Rgba8(255, 77, 109);
constexpr Engine::Color DIAMOND_COLOR = Engine::Color::Rgba8(92, 220, 255);
constexpr Engine::Vec2 SCREEN{1080.0f, 1920.0f};

// The screen's vertical gradient.
class Backdrop final : public Ui::Widget {
public:
    void Draw(Engine::DrawContext& context) override {
        const Ui::Affine world = GetWorldTransform();
        const Engine::Rect r = LocalRect();
        const float alpha = context.Alpha();
        const Engine::Color t = BACKDROP_TOP.WithAlpha(alpha);
        const Engine::Color b = BACKDROP_BOTTOM.WithAlpha(alpha);
        const std::array<Engine::Vertex, 4> vertices{{
            {ToScreen(context, world, {r.x, r.y}), t, {0.0f, 0.0f}},
            {ToScreen(context, world, {r.x + r.w, r.y}), t, {1.0f, 0.0f}},
            {ToScreen(context, world, {r.x + r.w, r.y + r.h}), b, {1.0f, 1.0f}},
            {ToScreen(context, world, {r.x, r.y + r.h}), b, {0.0f, 1.0f}},
        }};
        static constexpr std::uint32_t INDICES[] = {0, 1, 2, 0, 2, 3};
        context.List().AddTriangles(0, vertices.data(), vertices.size(), INDICES, 6);
    }
};

// Unit outlines (y down, centred on 0): a fan from the first point.
const std::vector<Engine::Vec2>& HeartOutline() {
    static const std::vector<Engine::Vec2> outline = [] {
        std::vector<Engine::Vec2> points{{0.0f, 0.02f}};
        constexpr int STEPS = 40;
        for (int i = 0; i <= STEPS; ++i) {
            const float t = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / STEPS;
            const float s = std::sin(t);
            const float x = 16.0f * s * s * s;
            const float y = -(13.0f * std::cos(t) - 5.0f * std::cos(2 * t) - 2.0f * std::cos(3 * t) - std::cos(4 * t));
            points.push_back({x / 34.0f, (y + 2.5f) / 34.0f});
        }
        return points;
    }();
    return outline;
}

const std::vector<Engine::Vec2>& DiamondOutline() {
    static const std::vector<Engine::Vec2> outline{{0.0f, 0.0f},  {-0.28f, -0.36f}, {0.28f, -0.36f}, {0.5f, -0.12f},
                                                   {0.0f, 0.46f}, {-0.5f, -0.12f},  {-0.28f, -0.36f}};
    return outline;
}

void Localize(Ui::Label& label, const char* key, const char* english) {
    const Ui::Localization* texts = Ui::Localization::TryInstance();
    if (texts && texts->Has(key)) {
        label.SetKey(key);
    } else {
        label.SetText(english);
    }
}

// A bar's fill with round ends: the filled part is drawn as a pill of its own, at least as long as it is
// high once started, instead of a pill cut off square at the fill's edge. Fills from the left, or from
// the right with FillOrigin::Right.
class PillFill final : public Ui::Sprite {
public:
    void Draw(Engine::DrawContext& context) override {
        const float alpha = context.Alpha();
        const float amount = std::clamp(look.fillAmount, 0.0f, 1.0f);
        if (alpha <= 0.0f || look.color.a <= 0.0f || amount <= 0.0f) return;
        const Engine::Rect whole = LocalRect();
        Engine::Rect filled = whole;
        filled.w = std::min(std::max(whole.w * amount, whole.h), whole.w);
        if (look.fillOrigin == Ui::FillOrigin::Right) filled.x = whole.x + whole.w - filled.w;
        Ui::SpriteLook pill = look;
        pill.fillMethod = Ui::FillMethod::None;
        Ui::BuildSpriteGeometry(pill, filled, geometry);
        Ui::EmitSpriteGeometry(context, GetWorldTransform(), geometry, pill.texture, alpha);
    }

private:
    Ui::SpriteGeometry geometry;
};

// The bars are BAR_HEIGHT high: the house's small rounded face then makes both ends half circles.
constexpr float BAR_HEIGHT = 32.0f;
constexpr float BAR_WIDTH = 500.0f;
constexpr Engine::Vec2 BAR_AT{-440.0f + BAR_WIDTH * 0.5f, 70.0f};  // its left end under the texts'

Ui::Sprite& Bar(Engine::Node& parent, std::string name, Engine::Color color) {
    return Style::AddCard(parent, std::move(name), BAR_AT, {BAR_WIDTH, BAR_HEIGHT}, color);
}

Ui::Sprite& FillBar(Engine::Node& parent, std::string name, Engine::Color color) {
    Engine::Node& node = parent.AddChild(std::move(name));
    node.transform.position = BAR_AT;
    PillFill& fill = node.AddComponent<PillFill>();
    fill.size = {BAR_WIDTH, BAR_HEIGHT};
    Style::Round(fill, color);
    fill.look.fillMethod = Ui::FillMethod::Horizontal;
    fill.look.fillOrigin = Ui::FillOrigin::Left;
    return fill;
}

void SetShown(Engine::Node* node, bool shown) {
    if (node) node->SetActive(shown);
}

template <typename T>
void SetShown(T* widget, bool shown) {
    if (widget) widget->GetNode().SetActive(shown);
}

}  // namespace

// ---- RewardIcon / RewardDetailView --------------------------------------------------------------

void RewardIcon::Draw(Engine::DrawContext& context) {
    const bool heart = spriteName == HEART;
    const std::vector<Engine::Vec2>& outline = heart ? HeartOutline() : DiamondOutline();
    const Engine::Color color = (heart ? HEART_COLOR : DIAMOND_COLOR).WithAlpha(context.Alpha());
    const Ui::Affine world = GetWorldTransform();
    const Engine::Rect r = LocalRect();
    const Engine::Vec2 mid{r.x + r.w * 0.5f, r.y + r.h * 0.5f};
    std::vector<Engine::Vertex> vertices;
    vertices.reserve(outline.size());
    for (Engine::Vec2 p : outline) {
        vertices.push_back({ToScreen(context, world, {mid.x + p.x * r.w, mid.y + p.y * r.h}), color, {0.0f, 0.0f}});
    }
    std::vector<std::uint32_t> indices;
    for (std::uint32_t i = 1; i + 1 < vertices.size(); ++i) {
        indices.push_back(0);
        indices.push_back(i);
        indices.push_back(i + 1);
    }
    context.List().AddTriangles(0, vertices.data(), vertices.size(), indices.data(), indices.size());
}

void RewardDetailView::SetReward(const std::string& iconSpriteName, const std::string& rewardValue) {
    if (rewardIcon) rewardIcon->spriteName = iconSpriteName;
    if (lbRewardValue) lbRewardValue->SetText(rewardValue);
}

// ---- AchievementItemView ------------------------------------------------------------------------

std::string ProgressCountText(const Achievement::Achievement& achievement) {
    std::string text;
    const bool unlocked = achievement.Model().isUnlocked;
    for (const Achievement::Operator* condition : achievement.Operators()) {
        const Achievement::OperatorModel& model = condition->Model();
        std::int64_t goal = model.targetValue;
        if (model.expressionString == ">")
            goal += 1;
        else if (model.expressionString != "=")
            continue;
        if (goal <= 0) continue;
        const std::int64_t value = unlocked ? goal : std::clamp<std::int64_t>(condition->CurrentValue(), 0, goal);
        if (!text.empty()) text += " \u00b7 ";
        text += std::to_string(value) + "/" + std::to_string(goal);
    }
    return text;
}

AchievementItemView& AchievementItemView::Build(Engine::Node& parent, std::string name) {
    Ui::Sprite& card = Style::AddCard(parent, std::move(name), {}, {WIDTH, HEIGHT}, ROW);
    Engine::Node& row = card.GetNode();
    AchievementItemView& item = row.AddComponent<AchievementItemView>();

    item.lbTitle = &Style::AddText(row, "Title", {-130.0f, -62.0f}, {620.0f, 64.0f}, "", 44.0f, Style::GOLD);
    item.lbTitle->align = Engine::TextAlign::Left;
    item.lbTitle->shrinkToFit = true;
    item.lbDescription =
        &Style::AddText(row, "Description", {-130.0f, 4.0f}, {620.0f, 60.0f}, "", 32.0f, Style::SUBTEXT);
    item.lbDescription->align = Engine::TextAlign::Left;
    item.lbDescription->shrinkToFit = true;

    Bar(row, "ProgressBack", BAR_BACK);
    item.imgProgress = &FillBar(row, "Progress", BAR_FILL);
    item.progressComplete = &Bar(row, "ProgressComplete", BAR_DONE);
    // The count beside the bar's right end, clear of the claim button.
    item.lbProgressCount = &Style::AddText(row, "Count", {BAR_AT.x + BAR_WIDTH * 0.5f + 100.0f, BAR_AT.y},
                                           {170.0f, 48.0f}, "", 34.0f, Style::SUBTEXT);
    item.lbProgressCount->align = Engine::TextAlign::Left;
    item.lbProgressCount->wrap = false;

    Engine::Node& reward = row.AddChild("Reward");
    reward.transform.position = {270.0f, -52.0f};
    item.rewardDetail = &reward.AddComponent<RewardDetailView>();
    Engine::Node& iconNode = reward.AddChild("Icon");
    iconNode.transform.position = {-50.0f, 0.0f};
    RewardIcon& icon = iconNode.AddComponent<RewardIcon>();
    icon.size = {64.0f, 64.0f};
    item.rewardDetail->rewardIcon = &icon;
    item.rewardDetail->lbRewardValue = &Style::AddText(reward, "Value", {55.0f, 0.0f}, {110.0f, 60.0f}, "", 44.0f);
    item.rewardDetail->lbRewardValue->align = Engine::TextAlign::Left;

    item.btnClaim = &Style::AddButton(row, "Claim", {370.0f, 42.0f}, {180.0f, 84.0f}, "");
    if (auto* caption = item.btnClaim->GetNode().GetComponentInChildren<Ui::Label>()) {
        Localize(*caption, "common_claim", "Claim");
    }
    Ui::Sprite& mark = Style::AddCard(row, "Claimed", {370.0f, 42.0f}, {180.0f, 84.0f}, Style::MUTED);
    Ui::Label& markText = Style::AddText(mark.GetNode(), "Label", {}, {170.0f, 70.0f}, "", 32.0f, BAR_DONE);
    Localize(markText, "common_claimed", "Claimed");
    item.claimed = &mark.GetNode();

    item.imgOverlay = &Style::AddCard(row, "Overlay", {}, {WIDTH, HEIGHT}, Engine::Color::Rgba8(8, 4, 20, 90));
    // In a right-to-left language the row reads from the right: the texts and the bar, then the reward
    // (its icon before its number), then the claim button at the left end; the bar fills leftwards.
    reward.AddComponent<Ui::MirrorForRightToLeft>();
    row.AddComponent<Ui::MirrorForRightToLeft>();
    AchievementItemView* self = &item;
    item.claimSubscription = item.btnClaim->onClick.Subscribe([self] { self->OnClaimButtonClicked(); });
    return item;
}

void AchievementItemView::RefreshItemView() {
    if (!model) return;
    SetShown(imgProgress, true);
    SetShown(btnClaim, false);
    SetShown(progressComplete, false);
    SetShown(claimed, false);
    if (lbTitle) lbTitle->SetKey(model->title);
    if (lbDescription) lbDescription->SetKey(model->description);
    if (model->isUnlocked) {
        SetShown(imgProgress, false);
        SetShown(progressComplete, true);
        SetShown(imgOverlay, false);
        SetShown(btnClaim, !model->isClaimed);
        SetShown(claimed, model->isClaimed);
    } else {
        SetShown(imgOverlay, true);
        if (!model->listReward.empty() && imgProgress) {
            SetShown(imgProgress, true);
            const AchievementHelper* helper = AchievementHelper::TryInstance();
            imgProgress->SetFillAmount(helper ? helper->GetAchievementProgress(model->ID) : 0.0f);
        }
    }
    if (lbProgressCount) {
        const AchievementHelper* helper = AchievementHelper::TryInstance();
        const Achievement::AchievementManager* manager = helper ? helper->Manager() : nullptr;
        const Achievement::Achievement* achievement = manager ? manager->GetAchievement(model->ID) : nullptr;
        lbProgressCount->SetText(achievement ? ProgressCountText(*achievement) : std::string());
    }
    if (rewardDetail && !model->listReward.empty()) {
        const Achievement::AchievementRewardModel& first = model->listReward.front();
        rewardDetail->SetReward(first.type == "life" ? RewardIcon::HEART : RewardIcon::DIAMOND,
                                std::to_string(first.value));
    }
    SetShown(rewardDetail ? &rewardDetail->GetNode() : nullptr, !model->listReward.empty());
}

void AchievementItemView::OnClaimButtonClicked() { OnClaimAchievement.Emit(*this); }

// ---- AchievementListView ------------------------------------------------------------------------

AchievementListView& AchievementListView::Build(Engine::Node& parent, std::string name,
                                                Achievement::AchievementType type, Engine::Vec2 position,
                                                Engine::Vec2 size) {
    Engine::Node& node = parent.AddChild(std::move(name));
    node.transform.position = position;
    Ui::ScrollView& scroll = node.AddComponent<Ui::ScrollView>();
    scroll.size = size;
    Engine::Node& content = node.AddChild("Content");
    scroll.SetContent(content);
    Ui::RecyclingList& list = content.AddComponent<Ui::RecyclingList>();
    list.itemSize = AchievementItemView::HEIGHT + 24.0f;
    list.rowX = size.x * 0.5f;
    for (int i = 0; i < ROW_OBJECTS; ++i) AchievementItemView::Build(content, "Row" + std::to_string(i));
    node.AddComponent<Ui::ClipEnd>();
    AchievementListView& view = node.AddComponent<AchievementListView>();
    view.itemListContainer = &list;
    view.achievementType = type;
    return view;
}

void AchievementListView::Attach(AchievementItemView& item) {
    if (currentItemList.contains(&item.GetNode())) return;
    currentItemList[&item.GetNode()] = &item;
    claimSubscriptions.push_back(
        item.OnClaimAchievement.Subscribe([this](AchievementItemView& row) { OnClaimingAchievement(row); }));
}

void AchievementListView::Initialize() {
    const AchievementHelper* helper = AchievementHelper::TryInstance();
    listItemData = helper ? helper->GetListAchievements(achievementType) : std::vector<AchievementPtr>{};
    const int n = static_cast<int>(listItemData.size());
    if (isInitialized) {
        for (auto& [id, item] : currentItemList) {
            if (!item->GetNode().IsActiveSelf()) continue;
            if (item->index >= 0 && item->index < n) item->model = listItemData[static_cast<std::size_t>(item->index)];
            item->RefreshItemView();
        }
        return;
    }
    if (!itemListContainer) return;
    itemListContainer->SetRange(std::min(0, 1 - n), 0);
    itemListContainer->onInitializeItem = [this](Engine::Node& row, int wrapIndex, int realIndex) {
        OnAchievementItemInitialize(row, wrapIndex, realIndex);
    };
    int position = 0;
    for (const auto& child : itemListContainer->GetNode().Children()) {
        if (auto* item = child->GetComponent<AchievementItemView>()) Attach(*item);
        if (position >= n) child->SetActive(false);
        ++position;
    }
    isInitialized = true;
}

void AchievementListView::RefreshAchievementList() {
    Initialize();
    const int n = static_cast<int>(listItemData.size());
    limmitItemScroll = 1 - n;
    if (!itemListContainer) return;
    // An empty list has no positions: its rows are hidden and none is set up.
    itemListContainer->GetNode().SetActive(n > 0);
    if (n == 0) return;
    itemListContainer->SetRange(1 - n, 0);
    itemListContainer->Refresh();
}

int AchievementListView::ConvertFromScrollIndexToDataIndex(int realScrollIndex, int count) {
    if (count <= 0) return -1;
    int d = std::abs(realScrollIndex) % count;
    if (realScrollIndex >= 1) d = count - d;
    return d;
}

void AchievementListView::OnAchievementItemInitialize(Engine::Node& row, int, int realIndex) {
    if (!isSpawnEmptyObj && realIndex == limmitItemScroll && itemListContainer) {
        isSpawnEmptyObj = true;
        Engine::Node& spacer = itemListContainer->GetNode().AddChild("Empty");
        spacer.transform.scale = {1.0f, 1.0f};
        spacer.transform.position = {row.transform.position.x,
                                     std::fabs(row.transform.position.y) + itemListContainer->itemSize};
        emptyObject = &spacer;
    }
    AchievementItemView* item = nullptr;
    const auto found = currentItemList.find(&row);
    if (found != currentItemList.end()) {
        item = found->second;
    } else if ((item = row.GetComponent<AchievementItemView>())) {
        Attach(*item);
    }
    if (!item) {
        Engine::Log::Warning("Could not get SongItemView component from game object " + row.Name());
        return;
    }
    const int n = static_cast<int>(listItemData.size());
    const int d = ConvertFromScrollIndexToDataIndex(realIndex, n);
    if (d >= 0 && d < n) {
        item->model = listItemData[static_cast<std::size_t>(d)];
        item->RefreshItemView();
        item->index = d;
    } else {
        Engine::Log::Warning("Scroll index (" + std::to_string(realIndex) + ") has gone out of bound (" +
                             std::to_string(n) + ") at game object " + row.Name());
    }
}

void AchievementListView::OnClaimingAchievement(AchievementItemView& item) {
    if (!item.model) return;
    if (auto* analytics = Utils::AnalyticsHelper::TryInstance()) analytics->LogClaimedAchievement(item.model->ID);
    if (AchievementHelper* helper = AchievementHelper::TryInstance()) {
        helper->ClaimAchievement(item.model, &AchievementListView::OnAchievementClaimed);
    }
    item.RefreshItemView();
}

void AchievementListView::OnAchievementClaimed(const AchievementHelper::Rewards& rewards) {
    AchievementHelper::PayRewards(rewards);
}

// ---- AchievementListSceneController -------------------------------------------------------------

void AchievementListSceneController::Build(Engine::Node& sceneRoot) {
    AchievementListSceneController& screen = sceneRoot.AddComponent<AchievementListSceneController>();
    Engine::Node& content = sceneRoot.AddChild("Content");
    screen.slidingContent = &content;
    Engine::Node& backdropNode = content.AddChild("Backdrop");
    Backdrop& backdrop = backdropNode.AddComponent<Backdrop>();
    backdrop.size = SCREEN;
    backdrop.pivot = {0.0f, 0.0f};

    Ui::Label& title = Style::AddText(content, "Title", {540.0f, 230.0f}, {900.0f, 110.0f}, "", 72.0f, Style::GOLD);
    Localize(title, "achievements_title", "Achievements");

    struct Tab {
        const char* name;
        const char* key;
        const char* english;
        Achievement::AchievementType type;
    };
    const Tab tabs[] = {
        {"Daily", "achievements_tab_daily", "Daily quests", Achievement::AchievementType::RepeatDaily},
        {"All", "achievements_tab_all", "Achievements", Achievement::AchievementType::Once},
    };
    Engine::Node& tabRow = content.AddChild("Tabs");
    tabRow.transform.position = {540.0f, 380.0f};
    Ui::ToggleGroup& group = tabRow.AddComponent<Ui::ToggleGroup>();
    const Engine::Vec2 tabSize{440.0f, 110.0f};
    for (int i = 0; i < 2; ++i) {
        const Tab& tab = tabs[i];
        const Engine::Vec2 at{-240.0f + 480.0f * static_cast<float>(i), 0.0f};
        Engine::Node& tabNode = tabRow.AddChild(std::string("Tab") + tab.name);
        tabNode.transform.position = at;
        Ui::Sprite& off = Style::AddCard(tabNode, "Off", {}, tabSize, Style::MUTED);
        Ui::Sprite& on = Style::AddCard(tabNode, "On", {}, tabSize, Style::PINK);
        Ui::Label& caption = Style::AddText(tabNode, "Label", {}, {tabSize.x - 40.0f, tabSize.y - 20.0f}, "", 44.0f);
        Localize(caption, tab.key, tab.english);
        // The tab's face and caption lie over its toggle: a touch there belongs to the toggle.
        off.raycastTarget = false;
        on.raycastTarget = false;
        caption.raycastTarget = false;
        Ui::Toggle& toggle = tabNode.AddComponent<Ui::Toggle>();
        toggle.size = tabSize;
        toggle.onGraphic = on.GetNode().Id();
        toggle.offGraphic = off.GetNode().Id();
        group.Add(toggle);
        screen.tabButtons.push_back(&toggle);

        Engine::Node& tabContent = content.AddChild(std::string("Content") + tab.name);
        AchievementListView& list =
            AchievementListView::Build(tabContent, "List", tab.type, {540.0f, 1100.0f}, {1000.0f, 1280.0f});
        screen.tabContents.push_back(&tabContent);
        screen.achievementListView.push_back(&list);
    }
    tabRow.AddComponent<Ui::MirrorForRightToLeft>();  // the daily quests first, on the right
    AchievementListSceneController* self = &screen;
    for (Ui::Toggle* toggle : screen.tabButtons) {
        screen.toggleSubscriptions.push_back(
            toggle->onValueChanged.Subscribe([self](bool) { self->OnToggleValueChanged(); }));
    }
    screen.tabButtons.front()->SetIsOn(true, false);
    for (std::size_t i = 1; i < screen.tabContents.size(); ++i) screen.tabContents[i]->SetActive(false);
}

void AchievementListSceneController::Slide(const std::string& trigger) {
    lastSlide = trigger;
    if (!slidingContent) return;
    Engine::TweenManager& tweens = GetWorld().Tweens();
    tweens.KillAll(*slidingContent);
    if (trigger == "showtoleft" || trigger == "showtoright") {
        const float from = trigger == "showtoleft" ? SLIDE_DISTANCE : -SLIDE_DISTANCE;
        tweens.MoveFrom(*slidingContent, {from, 0.0f}, {0.0f, 0.0f}, SLIDE_SECONDS).SetEase(Engine::Ease::OutCubic);
    } else {
        const float to = trigger == "hidetoleft" ? -SLIDE_DISTANCE : SLIDE_DISTANCE;
        tweens.Move(*slidingContent, {to, 0.0f}, SLIDE_SECONDS).SetEase(Engine::Ease::InCubic);
    }
}

void AchievementListSceneController::OnShown() {
    Ui::ScreenManager* screens = Ui::ScreenManager::TryInstance();
    std::string previous;
    if (const ScreenTrail* trail = GetWorld().PersistentRoot().GetComponentInChildren<ScreenTrail>()) {
        previous = trail->last == SCENE_NAME ? trail->previous : trail->last;
        cacheAchievement = trail->achievementTab;
    }
    if (slidingContent) slidingContent->transform.position = {0.0f, 0.0f};
    if (previous == "HomeUI" || previous == "SongList") {
        Slide("showtoleft");
    } else if (previous == "SettingUI") {
        Slide("showtoright");
    }
    sceneSubscription = {};
    if (screens) {
        sceneSubscription =
            screens->sceneActivated.Subscribe([this](const std::string& scene) { OnChangeScene(scene); });
    }
    if (GameManager* manager = GameManager::TryInstance()) manager->SessionData().needAttentionAchievement = false;
    if (cacheAchievement >= 0 && cacheAchievement < static_cast<int>(tabButtons.size())) {
        tabButtons[static_cast<std::size_t>(cacheAchievement)]->SetIsOn(true);
    }
    OnToggleValueChanged();
    for (AchievementListView* list : achievementListView) list->RefreshAchievementList();
}

void AchievementListSceneController::OnHidden() { sceneSubscription = {}; }

void AchievementListSceneController::OnKeyBack() {
    if (openExitConfirmation) openExitConfirmation();
}

void AchievementListSceneController::OnChangeScene(const std::string& scene) {
    if (scene == "HomeUI" || scene == "SongList") {
        Slide("hidetoright");
    } else if (scene == "SettingUI") {
        Slide("hidetoleft");
    }
}

void AchievementListSceneController::OnToggleValueChanged() {
    for (std::size_t i = 0; i < tabButtons.size() && i < tabContents.size(); ++i) {
        Ui::Toggle* toggle = tabButtons[i];
        if (!toggle->GetNode().IsActiveInHierarchy()) continue;
        if (!toggle->IsOn()) {
            tabContents[i]->SetActive(false);
            continue;
        }
        tabContents[i]->SetActive(true);
        if (i < achievementListView.size()) achievementListView[i]->RefreshAchievementList();
        cacheAchievement = static_cast<int>(i);
        if (ScreenTrail* trail = GetWorld().PersistentRoot().GetComponentInChildren<ScreenTrail>()) {
            trail->achievementTab = cacheAchievement;
        }
    }
}

void ScreenTrail::Start() {
    subscription = Ui::ScreenManager::Instance().sceneActivated.Subscribe(
        [this](const std::string& scene) { OnActivated(scene); });
}

void ScreenTrail::OnActivated(const std::string& scene) {
    const Ui::ScreenManager* screens = Ui::ScreenManager::TryInstance();
    if (!screens || scene != screens->CurrentScreen() || scene == last) return;
    previous = last;
    last = scene;
}

void RegisterAchievementListScene(Engine::World& world) {
    if (!world.PersistentRoot().GetComponentInChildren<ScreenTrail>()) {
        world.PersistentRoot().AddChild("ScreenTrail").AddComponent<ScreenTrail>();
    }
    world.RegisterScene(AchievementListSceneController::SCENE_NAME, &AchievementListSceneController::Build);
}

}  // namespace Kesto::Orvane
