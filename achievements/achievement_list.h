#pragma once
// The achievements screen (scene "AchievementListUI"): one tab per kind of achievement (daily quests,
// the others), each a recycling list of rows with the localised title and description, a progress bar
// or the completed bar, the first reward's icon and amount, and a claim button while an achievement is
// unlocked and not yet claimed. Claiming marks it claimed and pays its rewards into the profile, once.
// Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "achievements/achievement.h"
#include "achievements/achievement_helper.h"
#include "achievements/achievement_models.h"
#include "engine/node.h"
#include "engine/signal.h"
#include "ui/scene_controller.h"
#include "ui/widget.h"

namespace Engine {
class World;
}

namespace Ui {
class Button;
class Label;
class RecyclingList;
class ScrollView;
class Sprite;
class Toggle;
}  // namespace Ui

namespace Kesto::Orvane {

using AchievementPtr = std::shared_ptr<Achievement::AchievementModel>;

// The picture of a reward: a heart for "heart_icon_2", a diamond for any other name.
class RewardIcon final : public Ui::Widget {
public:
    static constexpr const char* HEART = "heart_icon_2";
    static constexpr const char* DIAMOND = "icon_ruby";
    std::string spriteName = DIAMOND;
    void Draw(Engine::DrawContext& context) override;
};

class RewardDetailView final : public Engine::Component {
public:
    RewardIcon* rewardIcon = nullptr;    // optional
    Ui::Label* lbRewardValue = nullptr;  // optional
    void SetReward(const std::string& iconSpriteName, const std::string& rewardValue);
};

// The text beside a row's bar: "value/goal" for each condition that counts up to a goal ("=" reaches its
// target, ">" passes it), joined by " · " when there are several; each value kept within 0..goal, and
// the goal itself once the achievement is unlocked. Empty when no condition counts up.
std::string ProgressCountText(const Achievement::Achievement& achievement);

class AchievementItemView final : public Engine::Component {
public:
    static constexpr float WIDTH = 960.0f;
    static constexpr float HEIGHT = 230.0f;

    Ui::Label* lbTitle = nullptr;
    Ui::Label* lbDescription = nullptr;
    Ui::Sprite* imgProgress = nullptr;       // fill amount = progress of a locked achievement
    Ui::Sprite* progressComplete = nullptr;  // the full bar of an unlocked one
    Ui::Sprite* imgOverlay = nullptr;        // dims a locked row
    Ui::Label* lbProgressCount = nullptr;    // "3/10" beside the bar (ProgressCountText)
    Engine::Node* claimed = nullptr;         // the claimed mark
    RewardDetailView* rewardDetail = nullptr;
    Ui::Button* btnClaim = nullptr;
    AchievementPtr model;
    int index = -1;
    // Raised by the claim button.
    Engine::Signal<AchievementItemView&> OnClaimAchievement;

    // A row under `parent` with every part above.
    static AchievementItemView& Build(Engine::Node& parent, std::string name);
    void RefreshItemView();
    void OnClaimButtonClicked();

private:
    Engine::Subscription claimSubscription;
};

class AchievementListView final : public Engine::Component {
public:
    static constexpr int ROW_OBJECTS = 8;

    Ui::RecyclingList* itemListContainer = nullptr;
    Achievement::AchievementType achievementType = Achievement::AchievementType::RepeatDaily;
    std::vector<AchievementPtr> listItemData;
    std::map<const Engine::Node*, AchievementItemView*> currentItemList;
    Engine::Node* emptyObject = nullptr;  // the spacer after the last row, once made
    int limmitItemScroll = 0;
    bool isSpawnEmptyObj = false;
    bool isInitialized = false;

    // The list's scroll view and rows under `parent`, sized `size` at `position`.
    static AchievementListView& Build(Engine::Node& parent, std::string name, Achievement::AchievementType type,
                                      Engine::Vec2 position, Engine::Vec2 size);

    void RefreshAchievementList();
    void Initialize();
    void OnAchievementItemInitialize(Engine::Node& row, int wrapIndex, int realIndex);
    // Scroll positions 0, -1, ... are data indexes 0, 1, ...; positive positions count from the end.
    static int ConvertFromScrollIndexToDataIndex(int realScrollIndex, int count);
    void OnClaimingAchievement(AchievementItemView& item);
    static void OnAchievementClaimed(const AchievementHelper::Rewards& rewards);

private:
    void Attach(AchievementItemView& item);
    std::vector<Engine::Subscription> claimSubscriptions;
};

class AchievementListSceneController final : public Ui::SceneController {
public:
    static constexpr const char* SCENE_NAME = "AchievementListUI";
    static constexpr float SLIDE_SECONDS = 0.25f;
    static constexpr float SLIDE_DISTANCE = 1080.0f;

    std::vector<AchievementListView*> achievementListView;
    std::vector<Ui::Toggle*> tabButtons;
    std::vector<Engine::Node*> tabContents;
    Engine::Node* slidingContent = nullptr;  // what the slide triggers move
    int cacheAchievement = 0;
    std::string lastSlide;  // the slide trigger fired last ("" before any)
    // The back key: the game's exit confirmation, set by the app.
    static inline std::function<void()> openExitConfirmation;

    static void Build(Engine::Node& sceneRoot);

    void OnShown() override;
    void OnHidden() override;
    void OnKeyBack() override;
    void OnToggleValueChanged();
    void OnChangeScene(const std::string& scene);

private:
    void Slide(const std::string& trigger);
    Engine::Subscription sceneSubscription;
    std::vector<Engine::Subscription> toggleSubscriptions;
};

// Remembers the screens shown last (popups and the loading overlay left out), so the achievements
// screen knows which screen it was opened from, and its tab shown last, which outlives the screen's
// nodes (rebuilt each time it is shown). Made by RegisterAchievementListScene.
class ScreenTrail final : public Engine::Component {
public:
    std::string last;
    std::string previous;
    int achievementTab = 0;
    void Start() override;
    void OnActivated(const std::string& scene);

private:
    Engine::Subscription subscription;
};

// Registers AchievementListUI with the world's scenes (and the screen trail under the persistent root).
void RegisterAchievementListScene(Engine::World& world);

}  // namespace Kesto::Orvane
