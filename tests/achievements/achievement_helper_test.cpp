#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "achievements/achievement_helper.h"
#include "data/game_manager.h"
#include "data/profile_helper.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "services/ad_helper.h"
#include "services/analytics_helper.h"
#include "tests/support/world_fixture.h"

namespace {

using Achievement::AchievementModel;
using Achievement::AchievementType;
using Engine::LogCapture;
using Engine::LogLevel;
using Kesto::Orvane::AchievementHelper;
using Kesto::Orvane::IAchievementModule;
using Kesto::Orvane::ProfileHelper;

struct SentEvent {
    std::string name;
    std::string parameters;
};

class CaptureBackend final : public Kesto::Utils::IAnalyticsBackend {
public:
    explicit CaptureBackend(std::vector<SentEvent>& out) : sent(out) {}
    void SendEvent(std::string_view name, const Engine::Json::Value& parameters) override {
        sent.push_back({std::string(name), parameters.dump()});
    }
    void Flush() override {}

private:
    std::vector<SentEvent>& sent;
};

const char* PROPERTIES =
    "ID,initValue,tag\n"
    "numTurnPlayed,0,daily\n"
    "songFinish,0\n"
    "finishQuest,0\n";
const char* ACHIEVEMENTS =
    "ID,title,description,icon,conditions,rewards,isActive,isHidden,tag\n"
    "daily_one,t_daily_one,d,i,\"[[\"\"numTurnPlayed\"\",\"\"=\"\",1]]\",\"[[1,\"\"diamond\"\"]]\",x,,daily\n"
    "daily_two,t_daily_two,d,i,\"[[\"\"numTurnPlayed\"\",\"\"=\"\",2]]\",\"[[1,\"\"life\"\"]]\",x,,daily\n"
    "songs_two,t_songs_two,d,i,\"[[\"\"songFinish\"\",\"\"=\"\",2]]\",\"[[10,\"\"diamond\"\"],[2,\"\"life\"\"]]\",x\n"
    "odd_rewards,t_odd,d,i,\"[[\"\"songFinish\"\",\"\"=\"\",1]]\",\"[[3,\"\"extra_life\"\"],[7,\"\"coins\"\"]]\",x\n"
    "songs_nine,t_songs_nine,d,i,\"[[\"\"songFinish\"\",\"\"=\"\",9]]\",\"[[1,\"\"diamond\"\"]]\",x\n";

class AchievementHelperTest : public Testing::WorldFixture {
protected:
    AchievementHelperTest() {
        Kesto::Utils::AnalyticsHelper::Instance().SetBackend(std::make_unique<CaptureBackend>(sent));
    }
    AchievementHelper& Loaded() {
        AchievementHelper& helper = AchievementHelper::Instance();
        helper.InitializeWithCSV(PROPERTIES, ACHIEVEMENTS);
        return helper;
    }
    static std::shared_ptr<AchievementModel> Find(AchievementHelper& helper, const std::string& id) {
        for (const auto& model : helper.GetListAchievements())
            if (model->ID == id) return model;
        return nullptr;
    }
    int Sent(const std::string& name) const {
        return static_cast<int>(
            std::count_if(sent.begin(), sent.end(), [&](const SentEvent& e) { return e.name == name; }));
    }
    // A loaded profile, as after the start-up sequence.
    static ProfileHelper& Profile() {
        ProfileHelper& profile = ProfileHelper::Instance();
        profile.InitializeUserData();
        return profile;
    }

    std::vector<SentEvent> sent;
};

TEST_F(AchievementHelperTest, IsTheWorldsAchievementModule) {
    AchievementHelper& helper = AchievementHelper::Instance();
    IAchievementModule* module = IAchievementModule::Find();
    ASSERT_EQ(module, static_cast<IAchievementModule*>(&helper));
    EXPECT_FALSE(module->IsInitialized());
    {
        LogCapture log;
        EXPECT_EQ(module->PropertiesDump(), "");
        EXPECT_EQ(module->UnlockedAndClaimedDump(), "");
        helper.LogAchievement("songFinish", 1);
        helper.LogAchievement("songFinish", 1);
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "All properties data return as null!"));
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "All achievements data return as null!"));
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "progress is not counted (first skipped property: songFinish)"));
        EXPECT_EQ(log.Count(LogLevel::Warning), 3);
    }
    module->Initialize(PROPERTIES, ACHIEVEMENTS);
    EXPECT_TRUE(module->IsInitialized());

    helper.LogAchievement("songFinish", 2);
    EXPECT_TRUE(helper.IsDataChanged());
    EXPECT_EQ(module->PropertiesDump(), "ID,current value\nnumTurnPlayed,0\nsongFinish,2\nfinishQuest,0");
    EXPECT_FALSE(helper.IsDataChanged()) << "dumping the properties clears the flag";
    EXPECT_EQ(module->UnlockedAndClaimedDump(), "ID,isunlocked,isclaimed\nsongs_two,x,\nodd_rewards,x,");

    module->RestoreFromDumpLine(0, {"songs_nine", "x", "x"});
    EXPECT_FALSE(Find(helper, "songs_nine")->isUnlocked) << "line 0 is the header";
    module->RestoreFromDumpLine(3, {"songs_nine", "x", ""});
    EXPECT_TRUE(Find(helper, "songs_nine")->isUnlocked);
    EXPECT_FALSE(Find(helper, "songs_nine")->isClaimed);

    // A second reading keeps the first definition of every ID and the progress made so far.
    helper.InitializeWithCSV(PROPERTIES,
                             "ID,title,description,icon,conditions,rewards,isActive,isHidden,tag\n"
                             "songs_two,changed,d,i,\"[[\"\"songFinish\"\",\"\"=\"\",50]]\",[],x\n"
                             "late,t_late,d,i,\"[[\"\"songFinish\"\",\"\"=\"\",3]]\",[],x\n");
    EXPECT_EQ(Find(helper, "songs_two")->title, "t_songs_two");
    ASSERT_NE(Find(helper, "late"), nullptr);
    EXPECT_EQ(helper.Manager()->GetPropertyValue("songFinish"), 2);
    helper.LogAchievement("songFinish", 1);
    EXPECT_TRUE(Find(helper, "late")->isUnlocked);
}

TEST_F(AchievementHelperTest, DailyQuestsCountFinishQuestOnceLoggingHasBegun) {
    Kesto::Orvane::GameManager::Instance().SessionData().needAttentionAchievement = false;
    AchievementHelper& helper = Loaded();
    // The unlock inside the first logged change of the process is not counted.
    helper.LogAchievement("numTurnPlayed", 1);
    EXPECT_TRUE(Find(helper, "daily_one")->isUnlocked);
    EXPECT_TRUE(helper.IsCollect());
    EXPECT_EQ(helper.Manager()->GetPropertyValue("finishQuest"), 0);
    EXPECT_TRUE(Kesto::Orvane::GameManager::Instance().SessionData().needAttentionAchievement);
    EXPECT_EQ(Sent("AchievementUnlocked"), 1);

    helper.LogAchievement("numTurnPlayed", 1);
    EXPECT_TRUE(Find(helper, "daily_two")->isUnlocked);
    EXPECT_EQ(helper.Manager()->GetPropertyValue("finishQuest"), 1);
    helper.LogAchievement("songFinish", 2);
    EXPECT_EQ(helper.Manager()->GetPropertyValue("finishQuest"), 1) << "untagged achievements are not quests";

    // A new day: the quests are earned again and counted again; other achievements keep their state.
    helper.ResetAchievementsWithTag(AchievementHelper::DAILY_TAG);
    EXPECT_EQ(helper.GetUnlockedAchievements(), (std::vector<std::string>{"songs_two", "odd_rewards"}));
    EXPECT_EQ(helper.Manager()->GetPropertyValue("numTurnPlayed"), 0);
    helper.LogAchievement("numTurnPlayed", 2);
    EXPECT_EQ(helper.Manager()->GetPropertyValue("finishQuest"), 3);
}

TEST_F(AchievementHelperTest, RestoredProgressUnlocksWithoutCountingQuests) {
    AchievementHelper& helper = Loaded();
    helper.RestoreAchievementDataFromDump("ID,current value\nnumTurnPlayed,2\nsongFinish,1\nfinishQuest,4",
                                          "ID,isunlocked,isclaimed\ndaily_one,x,x");
    EXPECT_TRUE(Find(helper, "daily_one")->isClaimed);
    EXPECT_TRUE(Find(helper, "daily_two")->isUnlocked);
    EXPECT_TRUE(Find(helper, "odd_rewards")->isUnlocked);
    EXPECT_FALSE(Find(helper, "songs_two")->isUnlocked);
    EXPECT_EQ(helper.Manager()->GetPropertyValue("finishQuest"), 4);
    EXPECT_FALSE(helper.IsCollect());
    EXPECT_EQ(Sent("AchievementUnlocked"), 3);
    EXPECT_EQ(helper.DumpUnlockedAndClaimedAchievements(),
              "ID,isunlocked,isclaimed\ndaily_one,x,x\ndaily_two,x,\nodd_rewards,x,");
}

TEST_F(AchievementHelperTest, ClaimPaysOnceIntoTheProfile) {
    ProfileHelper& profile = Profile();
    AchievementHelper& helper = Loaded();
    helper.LogAchievement("songFinish", 2);
    const int diamonds = profile.CurrentDiamond();
    const int lives = profile.CurrentLife();
    profile.isLocalDataSaved = true;

    int callbacks = 0;
    auto pay = [&](const AchievementHelper::Rewards& rewards) {
        ++callbacks;
        AchievementHelper::PayRewards(rewards);
    };
    const auto songs = Find(helper, "songs_two");
    helper.ClaimAchievement(songs, pay);
    EXPECT_EQ(profile.CurrentDiamond(), diamonds + 10);
    EXPECT_EQ(profile.CurrentLife(), lives + 2);
    EXPECT_TRUE(songs->isClaimed);
    EXPECT_FALSE(profile.isLocalDataSaved);
    helper.ClaimAchievement(songs, pay);
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(profile.CurrentDiamond(), diamonds + 10);
    EXPECT_EQ(Sent("Claimed"), 1);

    // A type that merely contains "life" pays lives; an unknown type pays nothing.
    helper.ClaimAchievement(Find(helper, "odd_rewards"), pay);
    EXPECT_EQ(profile.CurrentLife(), lives + 5);
    EXPECT_EQ(profile.CurrentDiamond(), diamonds + 10);

    LogCapture log;
    helper.ClaimAchievement(Find(helper, "songs_nine"), pay);
    EXPECT_EQ(callbacks, 2) << "a locked achievement pays nothing";
    EXPECT_FALSE(Find(helper, "songs_nine")->isClaimed);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Trying to claim an achievement that is not unlocked: songs_nine"));
    EXPECT_EQ(helper.DumpUnlockedAndClaimedAchievements(), "ID,isunlocked,isclaimed\nsongs_two,x,x\nodd_rewards,x,x");
}

TEST_F(AchievementHelperTest, AWatchedDiamondVideoCountsForTheVideoQuest) {
    ProfileHelper& profile = Profile();
    AchievementHelper& helper = AchievementHelper::Instance();
    helper.InitializeWithCSV(
        "ID,initValue,tag\nwatchVideoDiamond,0,daily\nfinishQuest,0\n",
        "ID,title,description,icon,conditions,rewards,isActive,isHidden,tag\n"
        "daily_video_1,t,d,i,\"[[\"\"watchVideoDiamond\"\",\"\"=\"\",1]]\",\"[[3,\"\"diamond\"\"]]\",x,,daily\n");
    Kesto::Utils::AdHelper& adverts = Kesto::Utils::AdHelper::Instance();
    const int diamonds = profile.CurrentDiamond();

    adverts.CompleteMethode(false);  // closed early: no reward, nothing counted
    EXPECT_EQ(helper.Manager()->GetPropertyValue("watchVideoDiamond"), 0);
    EXPECT_FALSE(Find(helper, "daily_video_1")->isUnlocked);

    adverts.CompleteMethode(true);
    EXPECT_EQ(profile.CurrentDiamond(), diamonds + adverts.diamondsReward);
    EXPECT_EQ(helper.Manager()->GetPropertyValue("watchVideoDiamond"), 1);
    EXPECT_TRUE(Find(helper, "daily_video_1")->isUnlocked);
    adverts.CompleteMethode(true);
    EXPECT_EQ(helper.Manager()->GetPropertyValue("watchVideoDiamond"), 2);
}

TEST_F(AchievementHelperTest, ListsSplitDailyQuestsFromTheRest) {
    AchievementHelper& helper = Loaded();
    auto ids = [](const std::vector<std::shared_ptr<AchievementModel>>& list) {
        std::vector<std::string> out;
        for (const auto& m : list) out.push_back(m->ID);
        return out;
    };
    EXPECT_EQ(ids(helper.GetListAchievements(AchievementType::RepeatDaily)),
              (std::vector<std::string>{"daily_one", "daily_two"}));
    for (AchievementType other : {AchievementType::Once, AchievementType::RepeatWeekly})
        EXPECT_EQ(ids(helper.GetListAchievements(other)),
                  (std::vector<std::string>{"songs_two", "odd_rewards", "songs_nine"}));
    helper.LogAchievement("songFinish", 3);
    EXPECT_FLOAT_EQ(helper.GetAchievementProgress("songs_nine"), 3.0f / 9.0f);
}

TEST_F(AchievementHelperTest, PackagedTablesLoadCleanly) {
    // Every property the game logs, by name.
    const std::set<std::string> logged = {"numTurnPlayed", "numTimeReplay", "numTimeContinue",   "turn3Stars",
                                          "turn6Stars",    "song3Stars",    "song6Stars",        "numSongPlayed",
                                          "totalNoteHit",  "totalMiss",     "pickDiamondInGame", "watchVideoDiamond",
                                          "finishQuest",   "songFinish"};
    const auto properties = world.GetResources().LoadText("achievementProperties");
    const auto achievements = world.GetResources().LoadText("achievement");
    ASSERT_TRUE(properties && achievements);

    LogCapture log;
    AchievementHelper& helper = AchievementHelper::Instance();
    helper.InitializeWithCSV(*properties, *achievements);
    EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0);

    std::set<std::string> defined;
    for (const auto& p : helper.PropertyDefinitions()) defined.insert(p->ID);
    EXPECT_EQ(defined, logged) << "a property the game logs but the table lacks would be lost";

    std::set<std::string> dailyProperties, otherProperties;
    const auto daily = helper.GetListAchievements(AchievementType::RepeatDaily);
    const auto others = helper.GetListAchievements(AchievementType::Once);
    EXPECT_FALSE(daily.empty());
    EXPECT_FALSE(others.empty());
    EXPECT_EQ(daily.size() + others.size(), helper.GetListAchievements().size()) << "every achievement is on a tab";
    for (const auto& model : helper.GetListAchievements()) {
        EXPECT_TRUE(helper.Manager()->GetAchievement(model->ID)->HasLogic()) << model->ID;
        EXPECT_FALSE(model->isUnlocked) << model->ID << " must not hold for a new player";
        ASSERT_FALSE(model->listReward.empty()) << model->ID;
        for (const auto& reward : model->listReward) {
            const bool pays =
                reward.type.find("diamond") != std::string::npos || reward.type.find("life") != std::string::npos;
            EXPECT_TRUE(pays && reward.value > 0) << model->ID;
        }
        for (const auto& condition : model->listConditions)
            (model->tag == AchievementHelper::DAILY_TAG ? dailyProperties : otherProperties)
                .insert(condition.propertyID);
    }
    // The daily reset puts the properties of the quests back to zero: a lasting achievement on one of
    // them would lose its progress every day.
    for (const std::string& p : dailyProperties) EXPECT_EQ(otherProperties.count(p), 0u) << p;
}

}  // namespace
