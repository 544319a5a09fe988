#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "achievements/achievement_helper.h"
#include "achievements/achievement_list.h"
#include "achievements/achievement_manager.h"
#include "achievements/achievement_tables.h"
#include "data/game_manager.h"
#include "data/profile_helper.h"
#include "engine/log.h"
#include "engine/world.h"
#include "tests/support/widget_tap.h"
#include "tests/support/world_fixture.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/localization.h"
#include "ui/recycling_list.h"
#include "ui/screen_manager.h"
#include "ui/sprite.h"

namespace {

using Kesto::Orvane::AchievementHelper;
using Kesto::Orvane::AchievementItemView;
using Kesto::Orvane::AchievementListSceneController;
using Kesto::Orvane::AchievementListView;
using Kesto::Orvane::ProfileHelper;
using Kesto::Orvane::RewardIcon;

const char* PROPERTIES =
    "ID,initValue,tag\n"
    "numTurnPlayed,0,daily\n"
    "songFinish,0\n"
    "finishQuest,0\n";
const char* ACHIEVEMENTS =
    "ID,title,description,icon,conditions,rewards,isActive,isHidden,tag\n"
    "daily_one,t_daily_one,d_daily_one,i,\"[[\"\"numTurnPlayed\"\",\"\"=\"\",1]]\",\"[[1,\"\"diamond\"\"]]\",x,,daily\n"
    "daily_two,t_daily_two,d_daily_two,i,\"[[\"\"numTurnPlayed\"\",\"\"=\"\",2]]\",\"[[1,\"\"life\"\"]]\",x,,daily\n"
    "songs_two,t_songs_two,d_songs_two,i,\"[[\"\"songFinish\"\",\"\"=\"\",2]]\",\"[[10,\"\"diamond\"\"],[2,\"\"life\"\"]]\",x\n"
    "odd_rewards,t_odd,d_odd,i,\"[[\"\"songFinish\"\",\"\"=\"\",1]]\",\"[[3,\"\"extra_life\"\"],[7,\"\"coins\"\"]]\",x\n"
    "songs_nine,t_songs_nine,d_songs_nine,i,\"[[\"\"songFinish\"\",\"\"=\"\",9]]\",\"[[4,\"\"diamond\"\"]]\",x\n";

class AchievementListTest : public Testing::WorldFixture {
public:
    AchievementListTest() {
        Ui::Localization::Instance().LoadCsv(
            "Key,English\nt_songs_two,Two songs\nd_songs_two,Finish two songs\nt_daily_one,First play\n");
        ProfileHelper::Instance().InitializeUserData();
        AchievementHelper::Instance().InitializeWithCSV(PROPERTIES, ACHIEVEMENTS);
        Kesto::Orvane::RegisterAchievementListScene(world);
        world.RegisterScene("HomeUI", [](Engine::Node&) {});
        Show(AchievementListSceneController::SCENE_NAME);
    }
    void Show(const std::string& name) {
        Ui::ScreenManager::Instance().ShowScreen(name);
        StepFrames(3);
    }
    AchievementListSceneController& Screen() {
        auto* screen = dynamic_cast<AchievementListSceneController*>(Ui::ScreenManager::Instance().TopController());
        EXPECT_NE(screen, nullptr);
        return *screen;
    }
    // The ids the list's visible rows show, top to bottom.
    static std::vector<std::string> Shown(AchievementListView& list) {
        std::vector<std::pair<int, std::string>> rows;
        for (const auto& [node, item] : list.currentItemList) {
            if (node->IsActiveSelf() && item->model) rows.emplace_back(item->index, item->model->ID);
        }
        std::sort(rows.begin(), rows.end());
        std::vector<std::string> ids;
        for (const auto& row : rows) ids.push_back(row.second);
        return ids;
    }
    static AchievementItemView* Row(AchievementListView& list, const std::string& id) {
        for (const auto& [node, item] : list.currentItemList) {
            if (node->IsActiveSelf() && item->model && item->model->ID == id) return item;
        }
        return nullptr;
    }
    static bool On(const void* part) { return part != nullptr; }
    static bool Visible(Ui::Widget* widget) { return widget && widget->GetNode().IsActiveSelf(); }
    ProfileHelper& Profile() { return ProfileHelper::Instance(); }
};

TEST_F(AchievementListTest, ATapOnATabShowsItsList) {
    AchievementListSceneController& screen = Screen();
    StepFrames(30);  // the screen has settled
    for (std::size_t tab : {1u, 0u}) {
        SCOPED_TRACE("tab " + std::to_string(tab));
        ::Testing::TapWidget(world, *screen.tabButtons[tab]);
        StepFrames(1);
        EXPECT_TRUE(screen.tabButtons[tab]->IsOn());
        EXPECT_TRUE(screen.tabContents[tab]->IsActiveSelf());
        EXPECT_FALSE(screen.tabContents[1 - tab]->IsActiveSelf());
    }
}

TEST_F(AchievementListTest, TabsShowTheirKindAndTheLastTabIsKeptAndAttentionCleared) {
    AchievementListSceneController& screen = Screen();
    ASSERT_EQ(screen.achievementListView.size(), 2u);
    EXPECT_EQ(Shown(*screen.achievementListView[0]), (std::vector<std::string>{"daily_one", "daily_two"}));
    EXPECT_EQ(Shown(*screen.achievementListView[1]),
              (std::vector<std::string>{"songs_two", "odd_rewards", "songs_nine"}));
    EXPECT_TRUE(screen.tabContents[0]->IsActiveSelf());
    EXPECT_FALSE(screen.tabContents[1]->IsActiveSelf());

    screen.tabButtons[1]->SetIsOn(true);
    StepFrames(1);
    EXPECT_FALSE(screen.tabContents[0]->IsActiveSelf());
    EXPECT_TRUE(screen.tabContents[1]->IsActiveSelf());
    EXPECT_EQ(screen.cacheAchievement, 1);

    // An unlock while away raises the attention flag; coming back clears it and keeps the tab.
    AchievementHelper::Instance().LogAchievement("songFinish", 1);
    EXPECT_TRUE(Kesto::Orvane::GameManager::Instance().SessionData().needAttentionAchievement);
    Show("HomeUI");
    Show(AchievementListSceneController::SCENE_NAME);
    AchievementListSceneController& again = Screen();
    EXPECT_FALSE(Kesto::Orvane::GameManager::Instance().SessionData().needAttentionAchievement);
    EXPECT_EQ(again.lastSlide, "showtoleft");
    EXPECT_TRUE(again.tabButtons[1]->IsOn());
    EXPECT_FALSE(again.tabButtons[0]->IsOn());
    EXPECT_TRUE(again.tabContents[1]->IsActiveSelf());
    EXPECT_FALSE(again.tabContents[0]->IsActiveSelf());
    EXPECT_EQ(Shown(*again.achievementListView[1]),
              (std::vector<std::string>{"songs_two", "odd_rewards", "songs_nine"}));
}

TEST_F(AchievementListTest, ClaimingPaysEveryRewardOnceAndShowsTheClaimedMark) {
    AchievementHelper::Instance().LogAchievement("songFinish", 2);
    AchievementListSceneController& screen = Screen();
    screen.tabButtons[1]->SetIsOn(true);
    StepFrames(1);
    AchievementListView& list = *screen.achievementListView[1];
    AchievementItemView* row = Row(list, "songs_two");
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(Visible(row->btnClaim));
    EXPECT_FALSE(row->claimed->IsActiveSelf());
    EXPECT_TRUE(Visible(row->progressComplete));
    EXPECT_FALSE(Visible(row->imgOverlay));
    EXPECT_EQ(row->lbTitle->Text(), "Two songs");
    EXPECT_EQ(row->rewardDetail->lbRewardValue->Text(), "10");
    EXPECT_EQ(row->rewardDetail->rewardIcon->spriteName, RewardIcon::DIAMOND);

    const int diamonds = Profile().CurrentDiamond();
    const int lives = Profile().CurrentLife();
    row->btnClaim->onClick.Emit();
    EXPECT_EQ(Profile().CurrentDiamond(), diamonds + 10);
    EXPECT_EQ(Profile().CurrentLife(), lives + 2);
    EXPECT_FALSE(Visible(row->btnClaim));
    EXPECT_TRUE(row->claimed->IsActiveSelf());

    row->OnClaimButtonClicked();  // a second claim (e.g. a double tap) pays nothing
    list.RefreshAchievementList();
    StepFrames(1);
    EXPECT_EQ(Profile().CurrentDiamond(), diamonds + 10);
    EXPECT_EQ(Profile().CurrentLife(), lives + 2);
    AchievementItemView* after = Row(list, "songs_two");
    ASSERT_NE(after, nullptr);
    EXPECT_FALSE(Visible(after->btnClaim));
    EXPECT_TRUE(after->claimed->IsActiveSelf());

    // A type that only contains "life": the diamond picture, paid as lives; "coins" pays nothing.
    AchievementItemView* odd = Row(list, "odd_rewards");
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->rewardDetail->rewardIcon->spriteName, RewardIcon::DIAMOND);
    odd->btnClaim->onClick.Emit();
    EXPECT_EQ(Profile().CurrentLife(), lives + 5);
    EXPECT_EQ(Profile().CurrentDiamond(), diamonds + 10);
}

TEST_F(AchievementListTest, LockedRowsShowProgressAndTheFirstReward) {
    AchievementHelper::Instance().LogAchievement("numTurnPlayed", 1);
    AchievementListSceneController& screen = Screen();
    screen.achievementListView[0]->RefreshAchievementList();
    AchievementItemView* locked = Row(*screen.achievementListView[0], "daily_two");
    ASSERT_NE(locked, nullptr);
    EXPECT_TRUE(Visible(locked->imgOverlay));
    EXPECT_TRUE(Visible(locked->imgProgress));
    EXPECT_FALSE(Visible(locked->btnClaim));
    EXPECT_FALSE(Visible(locked->progressComplete));
    EXPECT_FLOAT_EQ(locked->imgProgress->FillAmount(), 0.5f);
    EXPECT_EQ(locked->lbProgressCount->Text(), "1/2") << "the bar's count beside it";
    EXPECT_EQ(locked->rewardDetail->rewardIcon->spriteName, RewardIcon::HEART);
    EXPECT_EQ(locked->rewardDetail->lbRewardValue->Text(), "1");
    AchievementItemView* done = Row(*screen.achievementListView[0], "daily_one");
    ASSERT_NE(done, nullptr);
    EXPECT_TRUE(Visible(done->btnClaim));
    EXPECT_EQ(done->lbTitle->Text(), "First play");
    EXPECT_EQ(done->lbProgressCount->Text(), "1/1");
}

TEST(AchievementProgressCount, EachConditionCountsUpToItsGoal) {
    struct Case {
        const char* name;
        const char* conditions;  // the table's JSON, quotes doubled
        int runs, misses;
        const char* shown;
    };
    const Case cases[] = {
        {"under way", "[[\"\"numTurnPlayed\"\",\"\"=\"\",10]]", 3, 0, "3/10"},
        {"past the goal", "[[\"\"numTurnPlayed\"\",\"\"=\"\",10]]", 14, 0, "10/10"},
        {"more than a target", "[[\"\"numTurnPlayed\"\",\"\">\"\",4]]", 2, 0, "2/5"},
        {"two conditions", "[[\"\"numTurnPlayed\"\",\"\"=\"\",100],[\"\"totalMiss\"\",\"\"=\"\",20]]", 37, 5,
         "37/100 \u00b7 5/20"},
        {"below a limit counts nothing", "[[\"\"totalMiss\"\",\"\"<\"\",5]]", 0, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::shared_ptr<Achievement::PropertyModel>> props;
        std::vector<std::shared_ptr<Achievement::AchievementModel>> achs;
        Achievement::AchievementTables::ReadPropertyTable("ID,initValue\nnumTurnPlayed,0\ntotalMiss,0\n", props);
        Achievement::AchievementTables::ReadAchievementTable(
            std::string("ID,title,description,icon,conditions,rewards,isActive\na,t,d,i,\"") + c.conditions +
                "\",\"[[1,\"\"diamond\"\"]]\",x\n",
            achs);
        Achievement::AchievementManager manager;
        manager.Initialize(props, achs);
        manager.SetPropertyValue("numTurnPlayed", c.runs);
        manager.SetPropertyValue("totalMiss", c.misses);
        const Achievement::Achievement* achievement = manager.GetAchievement("a");
        ASSERT_NE(achievement, nullptr);
        EXPECT_EQ(Kesto::Orvane::ProgressCountText(*achievement), c.shown);
    }
}

// In a right-to-left language both tabs' rows read from the right: title and bar, then the reward's
// icon and number, then the claim button at the left end, the texts aligned right and the bar filling
// leftwards; the daily quests' tab stands on the right. Back in English every part is where it was.
TEST_F(AchievementListTest, RowsReadFromTheRightInARightToLeftLanguage) {
    Ui::Localization& texts = Ui::Localization::Instance();
    ASSERT_TRUE(texts.LoadCsv("Key,English,Arabic\nt_daily_one,First play,First play-ar\n"));
    ASSERT_TRUE(texts.SetLanguage("English"));
    AchievementHelper::Instance().LogAchievement("numTurnPlayed", 1);
    AchievementHelper::Instance().LogAchievement("songFinish", 2);
    AchievementListSceneController& screen = Screen();
    const auto centre = [](const Ui::Widget& widget) {
        const Engine::Rect r = widget.WorldRect();
        return r.x + r.w * 0.5f;
    };
    struct Case {
        std::size_t tab;
        const char* id;  // a row whose reward can be claimed
    };
    for (const Case c : {Case{0, "daily_one"}, Case{1, "songs_two"}}) {
        SCOPED_TRACE(c.id);
        screen.tabButtons[c.tab]->SetIsOn(true);
        screen.achievementListView[c.tab]->RefreshAchievementList();
        StepFrames(1);
        AchievementItemView* row = Row(*screen.achievementListView[c.tab], c.id);
        ASSERT_NE(row, nullptr);
        ASSERT_TRUE(Visible(row->btnClaim));
        const Ui::Widget* parts[] = {row->lbTitle,
                                     row->lbDescription,
                                     row->imgProgress,
                                     row->rewardDetail->rewardIcon,
                                     row->rewardDetail->lbRewardValue,
                                     row->btnClaim};
        std::vector<float> english;
        for (const Ui::Widget* part : parts) english.push_back(centre(*part));
        const auto order = [&] {
            std::vector<float> at;
            for (const Ui::Widget* part : parts) at.push_back(centre(*part));
            // title over description and bar, then icon, number and button along the row
            return std::vector<bool>{at[0] < at[3], at[3] < at[4], at[4] < at[5]};
        };
        EXPECT_EQ(order(), (std::vector<bool>{true, true, true}));
        EXPECT_GT(centre(*screen.tabButtons[1]), centre(*screen.tabButtons[0]));

        ASSERT_TRUE(texts.SetLanguage("Arabic"));
        EXPECT_EQ(order(), (std::vector<bool>{false, false, false}));
        EXPECT_LT(centre(*screen.tabButtons[1]), centre(*screen.tabButtons[0])) << "the first tab on the right";
        EXPECT_EQ(row->lbTitle->align, Engine::TextAlign::Right);
        EXPECT_EQ(row->lbDescription->align, Engine::TextAlign::Right);
        EXPECT_EQ(row->rewardDetail->lbRewardValue->align, Engine::TextAlign::Right);
        EXPECT_EQ(row->imgProgress->look.fillOrigin, Ui::FillOrigin::Right);
        EXPECT_EQ(row->lbTitle->Text(), c.tab == 0 ? "First play-ar" : "t_songs_two");
        // Rows the list lays out while Arabic is in force read from the right too.
        screen.achievementListView[c.tab]->RefreshAchievementList();
        StepFrames(1);
        row = Row(*screen.achievementListView[c.tab], c.id);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(order(), (std::vector<bool>{false, false, false}));

        ASSERT_TRUE(texts.SetLanguage("English"));
        for (std::size_t i = 0; i < english.size(); ++i) EXPECT_FLOAT_EQ(centre(*parts[i]), english[i]) << i;
        EXPECT_EQ(row->lbTitle->align, Engine::TextAlign::Left);
        EXPECT_EQ(row->imgProgress->look.fillOrigin, Ui::FillOrigin::Left);
    }
}

TEST_F(AchievementListTest, ScrollPositionsMapToDataAndOutOfRangeIsLogged) {
    struct Case {
        int real;
        int count;
        int data;
    };
    const std::vector<Case> cases = {{0, 3, 0}, {-1, 3, 1}, {-2, 3, 2}, {-3, 3, 0}, {1, 3, 2}, {3, 3, 3}, {0, 0, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(AchievementListView::ConvertFromScrollIndexToDataIndex(c.real, c.count), c.data)
            << c.real << " of " << c.count;
    }

    AchievementListView& list = *Screen().achievementListView[1];
    AchievementItemView* row = Row(list, "songs_nine");
    ASSERT_NE(row, nullptr);
    Engine::LogCapture capture;
    list.OnAchievementItemInitialize(row->GetNode(), 0, 3);
    EXPECT_TRUE(
        capture.Contains(Engine::LogLevel::Warning, "Scroll index (3) has gone out of bound (3) at game object"));
    EXPECT_EQ(row->model->ID, "songs_nine");
    EXPECT_EQ(row->index, 2);

    Engine::Node& stray = AddNode("Stray");
    list.OnAchievementItemInitialize(stray, 0, 0);
    EXPECT_TRUE(
        capture.Contains(Engine::LogLevel::Warning, "Could not get SongItemView component from game object Stray"));
}

// Rewards are table data: a row without any shows no reward detail (not the one a recycled row showed
// before) and its claim pays nothing.
TEST(AchievementListNoRewards, ARowWithoutRewardsShowsNoRewardDetailAndClaimsCleanly) {
    Engine::World other;
    Ui::Localization::Instance().LoadCsv("Key,English\n");
    ProfileHelper::Instance().InitializeUserData();
    AchievementHelper::Instance().InitializeWithCSV(
        PROPERTIES,
        "ID,title,description,icon,conditions,rewards,isActive,isHidden,tag\n"
        "paid,t_paid,d_paid,i,\"[[\"\"songFinish\"\",\"\"=\"\",1]]\",\"[[5,\"\"diamond\"\"]]\",x\n"
        "bare,t_bare,d_bare,i,\"[[\"\"songFinish\"\",\"\"=\"\",1]]\",[],x\n"
        "bare_locked,t_bl,d_bl,i,\"[[\"\"songFinish\"\",\"\"=\"\",5]]\",[],x\n");
    AchievementHelper::Instance().LogAchievement("songFinish", 1);
    Kesto::Orvane::RegisterAchievementListScene(other);
    Ui::ScreenManager::Instance().ShowScreen(AchievementListSceneController::SCENE_NAME);
    for (int i = 0; i < 5; ++i) other.Step(1.0f / 60.0f);
    auto* screen = dynamic_cast<AchievementListSceneController*>(Ui::ScreenManager::Instance().TopController());
    ASSERT_NE(screen, nullptr);
    screen->tabButtons[1]->SetIsOn(true);
    other.Step(1.0f / 60.0f);
    AchievementListView& list = *screen->achievementListView[1];
    ASSERT_EQ(AchievementListTest::Shown(list), (std::vector<std::string>{"paid", "bare", "bare_locked"}));
    AchievementItemView* paid = AchievementListTest::Row(list, "paid");
    AchievementItemView* bare = AchievementListTest::Row(list, "bare");
    AchievementItemView* locked = AchievementListTest::Row(list, "bare_locked");
    ASSERT_TRUE(paid && bare && locked);
    EXPECT_TRUE(paid->rewardDetail->GetNode().IsActiveSelf());
    EXPECT_FALSE(bare->rewardDetail->GetNode().IsActiveSelf());
    EXPECT_FALSE(locked->rewardDetail->GetNode().IsActiveSelf());
    EXPECT_TRUE(AchievementListTest::Visible(locked->imgOverlay));

    // The rewarded row's view shows the bare achievement next (as scrolling recycles it): its reward
    // detail goes.
    paid->model = bare->model;
    paid->RefreshItemView();
    EXPECT_FALSE(paid->rewardDetail->GetNode().IsActiveSelf());
    paid->model = AchievementHelper::Instance().GetListAchievements().front();
    paid->RefreshItemView();

    ProfileHelper& profile = ProfileHelper::Instance();
    const int diamonds = profile.CurrentDiamond();
    const int lives = profile.CurrentLife();
    bare->btnClaim->onClick.Emit();
    EXPECT_TRUE(bare->model->isClaimed);
    EXPECT_TRUE(bare->claimed->IsActiveSelf());
    EXPECT_EQ(profile.CurrentDiamond(), diamonds);
    EXPECT_EQ(profile.CurrentLife(), lives);
}

TEST(AchievementListEmpty, AnEmptyListShowsNoRowsAndLogsNothing) {
    Engine::LogCapture capture;
    Engine::World other;
    Ui::Localization::Instance().LoadCsv("Key,English\n");
    AchievementHelper::Instance().InitializeWithCSV(
        PROPERTIES, "ID,title,description,icon,conditions,rewards,isActive,isHidden,tag\n");
    Kesto::Orvane::RegisterAchievementListScene(other);
    Ui::ScreenManager::Instance().ShowScreen(AchievementListSceneController::SCENE_NAME);
    for (int i = 0; i < 5; ++i) other.Step(1.0f / 60.0f);
    auto* screen = dynamic_cast<AchievementListSceneController*>(Ui::ScreenManager::Instance().TopController());
    ASSERT_NE(screen, nullptr);
    for (AchievementListView* list : screen->achievementListView) {
        EXPECT_TRUE(list->listItemData.empty());
        EXPECT_TRUE(AchievementListTest::Shown(*list).empty());
        EXPECT_FALSE(list->itemListContainer->GetNode().IsActiveInHierarchy());
    }
    EXPECT_EQ(capture.Count(Engine::LogLevel::Warning), 0);
}

}  // namespace
