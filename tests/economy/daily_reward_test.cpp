#include "economy/daily_reward.h"

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "achievements/achievement_helper.h"
#include "economy/daily_reward_popup.h"
#include "economy/lives_popup_style.h"
#include "engine/stored_settings.h"
#include "tests/economy/economy_fixture.h"
#include "ui/label.h"
#include "ui/localization.h"
#include "ui/screen_manager.h"

namespace {

using Kesto::Orvane::DailyReward;
using Kesto::Orvane::DailyRewardItemView;
using Kesto::Orvane::DailyRewardPopUp;
using Kesto::Orvane::DailyRewardType;
using Kesto::Utils::TimeHelper;

TimeHelper::DateTime At(const char* iso) { return *TimeHelper::ParseIso8601(iso); }

// The process's time zone for one scope.
class TimeZone {
public:
    explicit TimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) previous = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~TimeZone() {
        if (previous)
            ::setenv("TZ", previous->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> previous;
};

// Days are the player's local calendar days; the stored stamps stay UTC.
TEST(DailyRewardDecisionTest, DaysAreCountedInTheLocalTimeZone) {
    struct Case {
        const char* zone;
        const char* stored;
        const char* now;
        std::optional<int> slot;
        bool clockBehind = false;
    };
    const Case cases[] = {
        // Tokyo, 08:30 and 09:05 the same morning (two UTC dates): one claim.
        {"Asia/Tokyo", "2026-03-03T23:30:00Z_2", "2026-03-04T00:05:00Z", std::nullopt},
        // Tokyo, 23:00 and 00:30 (one UTC date): the next day's slot.
        {"Asia/Tokyo", "2026-03-04T14:00:00Z_2", "2026-03-04T15:30:00Z", 3},
        // New York over the spring change: 23:30 EST to 23:30 EDT is 23 hours but one day.
        {"America/New_York", "2026-03-08T04:30:00Z_0", "2026-03-09T03:30:00Z", 1},
        // A clock moved back across local midnight.
        {"Asia/Tokyo", "2026-03-04T15:30:00Z_2", "2026-03-04T14:00:00Z", std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.stored + " at " + c.now);
        TimeZone zone(c.zone);
        const DailyReward::Decision decision = DailyReward::Decide(c.stored, At(c.now));
        EXPECT_EQ(decision.clockBehind, c.clockBehind);
        ASSERT_EQ(decision.argument.has_value(), c.slot.has_value());
        if (c.slot) {
            EXPECT_EQ(*decision.argument, std::string(c.now) + "_" + std::to_string(*c.slot));
        }
    }
}

TEST(DailyRewardDecisionTest, DaysSinceTheLastClaimChooseTheSlot) {
    TimeZone utc("UTC");  // the cases' days are UTC days
    struct Case {
        const char* stored;
        const char* now;
        std::optional<int> slot;  // nullopt: nothing opens
        bool clockBehind = false;
    };
    const Case cases[] = {
        {"", "2026-03-03T09:00:00Z", 0},
        {"2026-03-03T10:00:00Z_0", "2026-03-04T09:00:00Z", 1},
        {"2026-03-03T10:00:00Z_0", "2026-03-03T23:59:00Z", std::nullopt},
        {"2026-03-03T10:00:00Z_2", "2026-03-05T10:00:00Z", std::nullopt},
        {"2026-03-03T10:00:00Z_2", "2026-03-06T08:00:00Z", 0},
        {"2026-03-03T10:00:00Z_2", "2026-04-20T08:00:00Z", 0},
        {"2026-12-31T22:00:00Z_3", "2027-01-01T01:00:00Z", 4},
        {"2026-03-03T10:00:00Z_6", "2026-03-04T10:00:00Z", 7},
        {"2026-03-03T10:00:00Z_9", "2026-03-04T10:00:00Z", 7},
        {"2026-03-05T10:00:00Z_2", "2026-03-03T10:00:00Z", std::nullopt, true},
        // Values that do not read back count as no claim.
        {"3/3/2026 10:00:00 AM_2", "2026-03-04T09:00:00Z", 0},
        {"03.03.2026 10:00:00_2", "2026-03-04T09:00:00Z", 0},
        {"2026-03-03T10:00:00Z", "2026-03-04T09:00:00Z", 0},
        {"2026-03-03T10:00:00Z_", "2026-03-04T09:00:00Z", 0},
        {"2026-03-03T10:00:00Z_-1", "2026-03-04T09:00:00Z", 0},
        {"2026-03-03T10:00:00Z_1x", "2026-03-04T09:00:00Z", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " at " + c.now);
        const DailyReward::Decision decision = DailyReward::Decide(c.stored, At(c.now));
        EXPECT_EQ(decision.clockBehind, c.clockBehind);
        if (!c.slot) {
            EXPECT_FALSE(decision.argument.has_value());
            continue;
        }
        ASSERT_TRUE(decision.argument.has_value());
        EXPECT_EQ(*decision.argument, std::string(c.now) + "_" + std::to_string(*c.slot));
    }
}

class DailyRewardTest : public Testing::EconomyFixture {
protected:
    DailyRewardPopUp* Popup() {
        Engine::Node* root = world.SceneRoot(DailyReward::POPUP_SCENE);
        return root ? root->GetComponent<DailyRewardPopUp>() : nullptr;
    }
    DailyRewardPopUp& Open(const std::string& argument) {
        Kesto::Orvane::EconomyUi::OpenPopup(DailyReward::POPUP_SCENE, argument);
        StepFrames(3);
        DailyRewardPopUp* popup = Popup();
        EXPECT_TRUE(popup && popup->IsShown());
        return *popup;
    }
    static std::vector<DailyRewardType> States(const DailyRewardPopUp& popup) {
        std::vector<DailyRewardType> states;
        for (const DailyRewardItemView* item : popup.listDailyItem) states.push_back(item->State());
        return states;
    }
    bool Visible(Engine::NodeId id) const {
        const Engine::Node* node = world.Find(id);
        return node && node->IsActiveSelf();
    }
    void SetDay(const char* iso) { world.OwnFakeClock()->SetUnixSeconds(At(iso).time_since_epoch().count()); }
};

TEST_F(DailyRewardTest, SlotsBeforeTodayAreClaimedAndLaterOnesLocked) {
    using enum DailyRewardType;
    DailyRewardPopUp& popup = Open("2026-03-04T09:00:00Z_1");
    ASSERT_EQ(popup.listDailyItem.size(), 7u);
    EXPECT_EQ(States(popup),
              (std::vector{Claimed, Claimable, Unclaimable, Unclaimable, Unclaimable, Unclaimable, Unclaimable}));
    const DailyRewardItemView& first = *popup.listDailyItem[0];
    const DailyRewardItemView& today = *popup.listDailyItem[1];
    const DailyRewardItemView& later = *popup.listDailyItem[2];
    EXPECT_TRUE(Visible(first.completedClaim) && !Visible(first.locked) && !Visible(first.btnClaim));
    EXPECT_TRUE(Visible(today.btnClaim) && !Visible(today.locked) && !Visible(today.completedClaim));
    EXPECT_TRUE(Visible(later.locked) && !Visible(later.btnClaim) && !Visible(later.completedClaim));
    EXPECT_EQ(today.lblDate->Text(), "Day 2");
    EXPECT_EQ(today.lblDiamond->Text(), "x8");

    popup.ClosePopUp();
    StepFrames(30);
    EXPECT_FALSE(world.Settings().HasKey(DailyReward::SETTING)) << "closing stores nothing";

    DailyRewardPopUp& allClaimed = Open("2026-03-04T09:00:00Z_7");
    EXPECT_EQ(States(allClaimed), std::vector<DailyRewardType>(7, Claimed));
}

TEST_F(DailyRewardTest, CaptionsFollowTheLanguageWithTheNumberWhereItBelongs) {
    Ui::Localization& localization = Ui::Localization::Instance();
    localization.LoadCsv(
        "Key,English,Chinese,Japanese,Korean,Turkish\n"
        "daily_day,Day {0},\"第{0}天\",{0}日目,{0}일차,{0}. Gün\n"
        "daily_title,DAILY REWARD,每日奖励,,,\n"
        "daily_claim,CLAIM,领取,,,AL\n");
    DailyRewardPopUp& popup = Open("2026-03-04T09:00:00Z_1");
    const DailyRewardItemView& third = *popup.listDailyItem[2];
    EXPECT_EQ(third.lblDate->Text(), "Day 3");
    const std::pair<const char*, const char*> languages[] = {
        {"Chinese", "第3天"}, {"Japanese", "3日目"}, {"Korean", "3일차"}, {"Turkish", "3. Gün"}};
    for (const auto& [language, caption] : languages) {
        ASSERT_TRUE(localization.SetLanguage(language));
        EXPECT_EQ(third.lblDate->Text(), caption) << language;  // the shown popup re-texts at once
    }
    // The title and the claim button follow too.
    ASSERT_TRUE(localization.SetLanguage("Chinese"));
    Engine::Node* card = popup.GetNode().Find("Card");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->Find("Title")->GetComponent<Ui::Label>()->Text(), "每日奖励");
    EXPECT_EQ(world.Find(popup.listDailyItem[1]->btnClaim)->Find("Caption")->GetComponent<Ui::Label>()->Text(), "领取");
    popup.ClosePopUp();
    StepFrames(30);

    // A table from before the numbered caption: its word, then the number.
    localization.LoadCsv("Key,English,French\npu_daily_day,Day ,Jour\n");
    ASSERT_TRUE(localization.SetLanguage("French"));
    DailyRewardPopUp& older = Open("2026-03-04T09:00:00Z_1");
    EXPECT_EQ(older.listDailyItem[4]->lblDate->Text(), "Jour 5");
}

// In a right-to-left language the days run from the right and the close button stands at the left end;
// back in English both return.
TEST_F(DailyRewardTest, DaysRunFromTheRightInARightToLeftLanguage) {
    Ui::Localization& localization = Ui::Localization::Instance();
    localization.LoadCsv("Key,English,Arabic\ndaily_claim,CLAIM,CLAIM-ar\n");
    DailyRewardPopUp& popup = Open("2026-03-04T09:00:00Z_1");
    Engine::Node& card = *popup.GetNode().Find("Card");
    const auto x = [&](std::string_view name) { return card.Find(name)->transform.position.x; };
    EXPECT_LT(x("Day1"), x("Day3"));
    EXPECT_LT(x("Day4"), x("Day5"));
    EXPECT_GT(x("Close"), 0.0f);
    const float english = x("Day1");
    ASSERT_TRUE(localization.SetLanguage("Arabic"));
    EXPECT_GT(x("Day1"), x("Day3"));
    EXPECT_GT(x("Day4"), x("Day5"));
    EXPECT_LT(x("Close"), 0.0f);
    ASSERT_TRUE(localization.SetLanguage("English"));
    EXPECT_FLOAT_EQ(x("Day1"), english);
    EXPECT_GT(x("Close"), 0.0f);
}

TEST_F(DailyRewardTest, RewardsAndIconPlacesPerSlot) {
    Config().dailyrewardDiamonds.clear();            // the popup's own: 5, 7, 9, 0, 5, 7, 10
    Config().dailyrewardLives = {0, 0, 0, 3, 2, 3};  // one slot short
    DailyRewardPopUp& popup = Open("2026-03-04T09:00:00Z_0");
    struct Expect {
        int slot;
        int diamonds, lives;
        bool diamondShown, heartShown;
        float diamondX, heartX;
    };
    const Expect expected[] = {
        {0, 5, 0, true, false, 0.0f, 52.0f},   // built-in diamonds, no lives: the diamond moves to the middle
        {3, 0, 3, false, true, -52.0f, 0.0f},  // lives only: the heart moves 52 left
        {4, 5, 2, true, true, -52.0f, 52.0f},
        {6, 10, 0, true, false, 0.0f, 52.0f},  // the configured lives list has no seventh entry
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.slot);
        const DailyRewardItemView& item = *popup.listDailyItem[static_cast<std::size_t>(e.slot)];
        EXPECT_EQ(item.diamondReward, e.diamonds);
        EXPECT_EQ(item.liveReward, e.lives);
        const Engine::Node& diamond = *world.Find(item.diamondObj);
        const Engine::Node& heart = *world.Find(item.heartObj);
        EXPECT_EQ(diamond.IsActiveSelf(), e.diamondShown);
        EXPECT_EQ(heart.IsActiveSelf(), e.heartShown);
        if (e.diamondShown) {
            EXPECT_FLOAT_EQ(diamond.transform.position.x, e.diamondX);
        }
        if (e.heartShown) {
            EXPECT_FLOAT_EQ(heart.transform.position.x, e.heartX);
            EXPECT_EQ(item.lblHeart->Text(), "x" + std::to_string(e.lives));
        }
    }
}

TEST_F(DailyRewardTest, ClaimsDayAfterDayAndAGapRestarts) {
    SetProfile(20, 10, 0.0);
    SetDay("2026-03-03T08:00:00Z");
    ASSERT_TRUE(DailyReward::CheckDailyReward());
    StepFrames(3);
    ASSERT_NE(Popup(), nullptr);
    EXPECT_EQ(Popup()->dayIndex, 0);
    Popup()->listDailyItem[0]->Claim();
    EXPECT_EQ(Profile().CurrentDiamond(), 14);  // configuration default: 4
    EXPECT_EQ(world.Settings().GetString(DailyReward::SETTING), "2026-03-03T08:00:00Z_0");
    {
        Engine::StoredSettings onDisk(world.DataFolder());
        EXPECT_EQ(onDisk.GetString(DailyReward::SETTING), "2026-03-03T08:00:00Z_0") << "saved at once";
    }
    StepFrames(30);
    EXPECT_EQ(Popup(), nullptr) << "the claim closes the popup";

    SetDay("2026-03-03T21:00:00Z");
    EXPECT_FALSE(DailyReward::CheckDailyReward());

    SetDay("2026-03-04T07:00:00Z");
    ASSERT_TRUE(DailyReward::CheckDailyReward());
    StepFrames(3);
    EXPECT_EQ(Popup()->dayIndex, 1);
    Popup()->listDailyItem[0]->Claim();  // a claimed slot pays nothing
    EXPECT_EQ(Profile().CurrentDiamond(), 14);
    Popup()->listDailyItem[1]->Claim();
    EXPECT_EQ(Profile().CurrentDiamond(), 22);
    StepFrames(30);

    SetDay("2026-03-06T07:00:00Z");
    EXPECT_FALSE(DailyReward::CheckDailyReward()) << "one day missed";
    SetDay("2026-03-07T07:00:00Z");
    ASSERT_TRUE(DailyReward::CheckDailyReward());
    StepFrames(3);
    EXPECT_EQ(Popup()->dayIndex, 0);
}

TEST_F(DailyRewardTest, TheClaimButtonWorksByTouch) {
    SetProfile(3, 0, 0.0);
    DailyRewardPopUp& popup = Open("2026-03-04T09:00:00Z_3");
    StepFrames(15);
    Tap(*world.Find(popup.listDailyItem[3]->btnClaim));
    EXPECT_EQ(Profile().CurrentLife(), 6);
    EXPECT_EQ(world.Settings().GetString(DailyReward::SETTING), "2026-03-04T09:00:00Z_3");
    StepFrames(30);
    EXPECT_EQ(Popup(), nullptr);
}

TEST_F(DailyRewardTest, LivesFromASlotMayPassTheMaximum) {
    SetProfile(20, 0, 0.0);
    DailyRewardPopUp& popup = Open("2026-03-04T09:00:00Z_5");
    popup.listDailyItem[5]->Claim();
    EXPECT_EQ(Profile().CurrentLife(), 25);
    EXPECT_EQ(Profile().CurrentDiamond(), 8);
}

TEST_F(DailyRewardTest, AnUnreadableStoredClaimStartsAtTheFirstSlot) {
    world.Settings().SetString(DailyReward::SETTING, "4.3.2026 17:05:09_3");
    ASSERT_TRUE(DailyReward::CheckDailyReward());
    StepFrames(3);
    EXPECT_EQ(Popup()->dayIndex, 0);
}

TEST_F(DailyRewardTest, OpeningResetsTheDailyQuests) {
    auto& achievements = Kesto::Orvane::AchievementHelper::Instance();
    achievements.InitializeWithCSV(
        "ID,initValue,tag\nnumTurnPlayed,0,daily\n",
        "ID,title,description,icon,conditions,rewards,isActive,isHidden,tag\n"
        "daily_play_5,t,d,i,\"[[\"\"numTurnPlayed\"\",\"\"=\"\",5]]\",\"[[5,\"\"diamond\"\"]]\",x,,daily\n");
    achievements.LogAchievement("numTurnPlayed", 3);
    ASSERT_GT(achievements.GetAchievementProgress("daily_play_5"), 0.5f);

    world.Settings().SetString(DailyReward::SETTING, "2026-03-02T10:00:00Z_6");  // opens with nothing to claim
    ASSERT_TRUE(DailyReward::CheckDailyReward());
    EXPECT_EQ(achievements.GetAchievementProgress("daily_play_5"), 0.0f);
}

}  // namespace
