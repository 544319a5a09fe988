#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "achievements/achievement_manager.h"
#include "achievements/achievement_tables.h"
#include "engine/log.h"

namespace {

using Achievement::AchievementManager;
using Achievement::AchievementModel;
using Achievement::AchievementTables;
using Achievement::PropertyModel;
using Engine::LogCapture;
using Engine::LogLevel;

const char* PROPERTIES =
    "ID,initValue,tag\n"
    "numTurnPlayed,0,daily\n"
    "totalMiss,0\n"
    "totalNoteHit,0\n"
    "songFinish,0\n";

// Builds a manager from table texts; keeps the models alive as the game's definition lists do.
struct Engine_ {
    std::vector<std::shared_ptr<PropertyModel>> props;
    std::vector<std::shared_ptr<AchievementModel>> achs;
    AchievementManager manager;

    Engine_(const std::string& achievementRows, const std::string& properties = PROPERTIES) {
        AchievementTables::ReadPropertyTable(properties, props);
        AchievementTables::ReadAchievementTable(
            "ID,title,description,icon,conditions,rewards,isActive,isHidden,tag\n" + achievementRows, achs);
        manager.Initialize(props, achs);
    }
    AchievementModel& Model(const std::string& id) { return manager.GetAchievement(id)->Model(); }
};

TEST(AchievementOperators, ThresholdsPerExpression) {
    struct Case {
        const char* expression;
        int target;
        std::vector<int> values;
        std::vector<bool> completedAfter;
    };
    const Case cases[] = {
        {"=", 10, {9, 10, 11, 3}, {false, true, true, false}},  // "=" means "reached"
        {">", 10, {10, 11, 10}, {false, true, false}},
        {"<", 5, {1, 4, 5, 2}, {true, true, false, true}},
        {"=", 0, {0}, {true}},
        {"=", -3, {-4, -3}, {false, true}},
    };
    for (const Case& c : cases) {
        Engine_ e(std::string("a,t,d,i,\"[[\"\"totalMiss\"\",\"\"") + c.expression + "\"\"," +
                  std::to_string(c.target) + "]]\",\"[[1,\"\"diamond\"\"]]\",x\n");
        Achievement::Operator* op = e.manager.GetAchievement("a")->Operators().at(0);
        EXPECT_EQ(op->ID(), std::string("totalMiss") + c.expression + std::to_string(c.target));
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            e.manager.SetPropertyValue("totalMiss", c.values[i]);
            EXPECT_EQ(op->IsCompleted(), c.completedAfter[i])
                << c.expression << c.target << " after value " << c.values[i];
            EXPECT_EQ(op->CurrentValue(), c.values[i]);
        }
    }
}

TEST(AchievementUnlocking, CountReachedUnlocksAndStaysUnlocked) {
    Engine_ e("runs10,t_runs,d_runs,icon,\"[[\"\"numTurnPlayed\"\",\"\"=\"\",10]]\",\"[[5,\"\"diamond\"\"]]\",x\n");
    int unlockEvents = 0;
    auto token = e.manager.OnAchievementUnlocked.Subscribe([&](Achievement::Achievement&) { ++unlockEvents; });
    for (int run = 1; run <= 9; ++run) e.manager.IncreaseAchievementProperty("numTurnPlayed", 1);
    EXPECT_FALSE(e.Model("runs10").isUnlocked);
    LogCapture log;
    e.manager.IncreaseAchievementProperty("numTurnPlayed", 1);
    EXPECT_TRUE(e.Model("runs10").isUnlocked);
    EXPECT_EQ(unlockEvents, 1);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Achievement Completed: t_runs"));
    e.manager.IncreaseAchievementProperty("numTurnPlayed", 1);
    EXPECT_TRUE(e.Model("runs10").isUnlocked);
    EXPECT_EQ(unlockEvents, 1);
    // Falling back below the target does not relock.
    e.manager.SetPropertyValue("numTurnPlayed", 2);
    EXPECT_TRUE(e.Model("runs10").isUnlocked);
}

TEST(AchievementUnlocking, LessThanHoldsOnFirstChangeNotBefore) {
    Engine_ e("clean,t,d,i,\"[[\"\"totalMiss\"\",\"\"<\"\",5]]\",\"[[1,\"\"life\"\"]]\",x\n");
    EXPECT_FALSE(e.Model("clean").isUnlocked);
    e.manager.IncreaseAchievementProperty("totalMiss", 1);
    EXPECT_TRUE(e.Model("clean").isUnlocked);
}

TEST(AchievementUnlocking, IdenticalConditionsShareOneOperator) {
    Engine_ e(
        "a,t,d,i,\"[[\"\"songFinish\"\",\"\"=\"\",2]]\",\"[[1,\"\"diamond\"\"]]\",x\n"
        "b,t,d,i,\"[[\"\"songFinish\"\",\"\"=\"\",2]]\",\"[[1,\"\"diamond\"\"]]\",x\n");
    Achievement::Operator* shared = e.manager.GetAchievement("a")->Operators().at(0);
    EXPECT_EQ(shared, e.manager.GetAchievement("b")->Operators().at(0));
    EXPECT_EQ(shared, e.manager.GetOperator("songFinish=2"));
    e.manager.IncreaseAchievementProperty("songFinish", 2);
    EXPECT_TRUE(e.Model("a").isUnlocked);
    EXPECT_TRUE(e.Model("b").isUnlocked);
}

TEST(AchievementUnlocking, NeedsEveryCondition) {
    Engine_ e(
        "both,t,d,i,\"[[\"\"songFinish\"\",\"\"=\"\",1],[\"\"totalNoteHit\"\",\"\"=\"\",10]]\",\"[[1,\"\"diamond\"\"]]\"\n");
    e.manager.IncreaseAchievementProperty("songFinish", 1);
    e.manager.IncreaseAchievementProperty("totalNoteHit", 3);
    EXPECT_FALSE(e.Model("both").isUnlocked);
    EXPECT_FLOAT_EQ(e.manager.GetAchievementProgress("both"), 0.65f);
    e.manager.IncreaseAchievementProperty("totalNoteHit", 7);
    EXPECT_TRUE(e.Model("both").isUnlocked);
    EXPECT_FLOAT_EQ(e.manager.GetAchievementProgress("both"), 1.0f);
    EXPECT_EQ(e.manager.GetAchievementProgress("unknown"), 0.0f);
}

TEST(AchievementUnlocking, ProgressOfZeroTargetStaysFinite) {
    Engine_ e(
        "z,t,d,i,\"[[\"\"totalMiss\"\",\"\">\"\",0],[\"\"songFinish\"\",\"\"=\"\",4]]\",\"[[1,\"\"diamond\"\"]]\"\n");
    e.manager.IncreaseAchievementProperty("songFinish", 2);
    const float progress = e.manager.GetAchievementProgress("z");
    EXPECT_TRUE(std::isfinite(progress));
    EXPECT_FLOAT_EQ(progress, 0.25f);
}

TEST(AchievementProperties, UnknownIdsAndOverflow) {
    Engine_ e("");
    LogCapture log;
    EXPECT_EQ(e.manager.GetPropertyValue("nope"), -1);
    e.manager.IncreaseAchievementProperty("nope", 1);
    e.manager.SetPropertyValue("nope", 1);
    e.manager.SetPropertyValue(std::vector<std::string>{"songFinish", "totalMiss"}, std::vector<std::int32_t>{4});
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Trying to get value of not-existing property: nope returning -1"));
    EXPECT_TRUE(
        log.Contains(LogLevel::Warning, "Trying to increase value of not-existing property: nope, skipping..."));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Trying to set value of not-existing property: nope, skipping..."));
    EXPECT_EQ(e.manager.GetPropertyValue("songFinish"), 0) << "lists of different lengths change nothing";

    e.manager.SetPropertyValue(std::vector<std::string>{"songFinish", "totalMiss"}, std::vector<std::int32_t>{4, 6});
    EXPECT_EQ(e.manager.GetPropertyValue("songFinish"), 4);
    EXPECT_EQ(e.manager.GetPropertyValue("totalMiss"), 6);

    e.manager.SetPropertyValue("totalNoteHit", std::numeric_limits<std::int32_t>::max() - 1);
    e.manager.IncreaseAchievementProperty("totalNoteHit", 5);
    EXPECT_EQ(e.manager.GetPropertyValue("totalNoteHit"), std::numeric_limits<std::int32_t>::max());
}

TEST(AchievementTablesRead, MalformedLinesAreLoggedAndSkipped) {
    struct Case {
        const char* line;
        const char* log;
    };
    const Case cases[] = {
        {"short,t,d,i\n", "Achievement line 1 has too few columns or no ID, skipping..."},
        {",t,d,i,\"[[\"\"songFinish\"\",\"\"=\"\",1]]\",[]\n", "Achievement line 1 has too few columns or no ID"},
        {"nojson,t,d,i,[[songFinish,=,1]],[]\n", "Achievement nojson has conditions that cannot be read"},
        {"notarget,t,d,i,\"[[\"\"songFinish\"\",\"\"=\"\",\"\"1\"\"]]\",[]\n", "Achievement notarget has conditions"},
        {"fraction,t,d,i,\"[[\"\"songFinish\"\",\"\"=\"\",1.5]]\",[]\n", "Achievement fraction has conditions"},
        {"huge,t,d,i,\"[[\"\"songFinish\"\",\"\"=\"\",99999999999]]\",[]\n", "Achievement huge has conditions"},
        {"flat,t,d,i,\"[\"\"songFinish\"\"]\",[]\n", "Achievement flat has conditions"},
        {"empty,t,d,i,[],[]\n", "Trying to add new achievement with NULL data, skipping..."},
        {"badreward,t,d,i,\"[[\"\"songFinish\"\",\"\"=\"\",1]]\",\"[[\"\"diamond\"\",5]]\"\n",
         "Achievement badreward has rewards that cannot be read"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        Engine_ e(std::string(c.line) +
                  "good,t,d,i,\"[[\"\"songFinish\"\",\"\"=\"\",1]]\",\"[[3,\"\"life\"\"]]\",,x,daily\n");
        EXPECT_TRUE(log.Contains(LogLevel::Warning, c.log)) << c.line;
        ASSERT_EQ(e.achs.size(), 1u) << c.line;
        const AchievementModel& good = *e.achs[0];
        EXPECT_EQ(good.ID, "good");
        EXPECT_FALSE(good.isActive);
        EXPECT_TRUE(good.isHidden);
        EXPECT_EQ(good.tag, "daily");
        ASSERT_EQ(good.listReward.size(), 1u);
        EXPECT_EQ(good.listReward[0].type, "life");
        EXPECT_EQ(good.listReward[0].value, 3);
    }
}

// However many lines of a table cannot be read, the log gets one line for the table.
TEST(AchievementTablesRead, ATableOfManyBadLinesGivesOneWarning) {
    std::string table = "ID,title,description,icon,conditions,rewards,isActive,isHidden,tag\n";
    for (int i = 0; i < 40; ++i) table += "bad" + std::to_string(i) + ",t,d,i,[[x],[]\n";
    LogCapture log;
    std::vector<std::shared_ptr<AchievementModel>> achs;
    AchievementTables::ReadAchievementTable(table, achs);
    EXPECT_TRUE(achs.empty());
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Warning,
                             "The achievement table: skipped 40 lines that cannot be read: "
                             "Achievement bad0 has conditions that cannot be read"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "; and 37 more"));
}

TEST(AchievementTablesRead, PropertyTableLines) {
    LogCapture log;
    std::vector<std::shared_ptr<PropertyModel>> props;
    AchievementTables::ReadPropertyTable(
        "ID,initValue,tag\r\n"
        "a, 7 ,daily\r\n"
        "b,x\n"
        "c\n"
        "\n"
        "d,-2\n"
        "e,99999999999\n",
        props);
    ASSERT_EQ(props.size(), 2u);
    EXPECT_EQ(props[0]->ID, "a");
    EXPECT_EQ(props[0]->initValue, 7);
    EXPECT_EQ(props[0]->currentValue, 7);
    EXPECT_EQ(props[0]->tag, "daily");
    EXPECT_EQ(props[1]->ID, "d");
    EXPECT_EQ(props[1]->initValue, -2);
    EXPECT_EQ(props[1]->tag, "");
    EXPECT_TRUE(
        log.Contains(LogLevel::Warning, "Achievement property b has an initial value that is not an integer: x"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Achievement property line 3 has no ID or initial value"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Achievement property e has an initial value"));
}

TEST(AchievementTablesRead, BrokenDefinitionsNeverUnlock) {
    LogCapture log;
    Engine_ e(
        "ghost,t,d,i,\"[[\"\"songFinish\"\",\"\"=\"\",1],[\"\"noSuchThing\"\",\"\"=\"\",1]]\",[]\n"
        "weird,t,d,i,\"[[\"\"songFinish\"\",\"\">=\"\",1]]\",[]\n"
        "dup,first,d,i,\"[[\"\"songFinish\"\",\"\"=\"\",1]]\",[]\n"
        "dup,second,d,i,\"[[\"\"songFinish\"\",\"\"=\"\",5]]\",[]\n",
        std::string(PROPERTIES) + "songFinish,9\n");
    EXPECT_TRUE(
        log.Contains(LogLevel::Warning, "Could not find property: noSuchThing, can't add operator...noSuchThing=1"));
    EXPECT_TRUE(
        log.Contains(LogLevel::Warning, "Can NOT find suitable operator, creating Achievement failed for ghost"));
    EXPECT_TRUE(log.Contains(
        LogLevel::Warning,
        "Trying to initialize an Achievement Operator with an invalid expression string of >=. Skipping..."));
    EXPECT_TRUE(
        log.Contains(LogLevel::Warning,
                     "Trying to add new achievement property, but the collection already contains the same property: "
                     "songFinish, returning existed one."));
    EXPECT_TRUE(
        log.Contains(LogLevel::Warning,
                     "Trying to add new achievement, but the collection already contains the same property: dup"));
    EXPECT_EQ(e.manager.GetPropertyValue("songFinish"), 0) << "the first definition of a property is kept";
    EXPECT_EQ(e.Model("dup").title, "first");

    e.manager.IncreaseAchievementProperty("songFinish", 3);
    EXPECT_FALSE(e.Model("ghost").isUnlocked);
    EXPECT_FALSE(e.manager.GetAchievement("ghost")->HasLogic());
    EXPECT_FALSE(e.Model("weird").isUnlocked);
    EXPECT_TRUE(e.Model("dup").isUnlocked);
}

TEST(AchievementDumps, ExactTextsAndRoundTrip) {
    const std::string rows =
        "a,t,d,i,\"[[\"\"songFinish\"\",\"\"=\"\",1]]\",[]\n"
        "b,t,d,i,\"[[\"\"songFinish\"\",\"\"=\"\",5]]\",[]\n"
        "\"c,\"\"q\"\"\",t,d,i,\"[[\"\"totalMiss\"\",\"\"=\"\",1]]\",[]\n";
    Engine_ e(rows);
    EXPECT_EQ(AchievementTables::DumpUnlockedAndClaimed(e.manager.GetAllAchievementsData()), "ID,isunlocked,isclaimed");
    e.manager.IncreaseAchievementProperty("songFinish", 2);
    e.manager.IncreaseAchievementProperty("totalMiss", 4);
    e.manager.MarkAchievementAsClaimed("c,\"q\"");
    e.manager.SetPropertyValue("numTurnPlayed", -5);

    const std::string properties = AchievementTables::DumpProperties(e.manager.GetAllPropertiesData());
    const std::string unlocked = AchievementTables::DumpUnlockedAndClaimed(e.manager.GetAllAchievementsData());
    EXPECT_EQ(properties, "ID,current value\nnumTurnPlayed,-5\ntotalMiss,4\ntotalNoteHit,0\nsongFinish,2");
    EXPECT_EQ(unlocked, "ID,isunlocked,isclaimed\na,x,\n\"c,\"\"q\"\"\",x,x");

    Engine_ restored(rows);
    AchievementTables::RestoreUnlockedAndClaimed(restored.manager, unlocked);
    AchievementTables::RestoreProperties(restored.manager, properties);
    EXPECT_EQ(AchievementTables::DumpProperties(restored.manager.GetAllPropertiesData()), properties);
    EXPECT_EQ(AchievementTables::DumpUnlockedAndClaimed(restored.manager.GetAllAchievementsData()), unlocked);
}

TEST(AchievementDumps, RestoreMarksFlagsThenValuesUnlock) {
    Engine_ e(
        "a,t,d,i,\"[[\"\"songFinish\"\",\"\"=\"\",3]]\",[]\n"
        "b,t,d,i,\"[[\"\"songFinish\"\",\"\"=\"\",50]]\",[]\n"
        "c,t,d,i,\"[[\"\"songFinish\"\",\"\"=\"\",60]]\",[]\n");
    LogCapture log;
    AchievementTables::RestoreUnlockedAndClaimed(e.manager, "ID,isunlocked,isclaimed\r\nb,x,x\nc,,x\nzzz,x,x\nshort\n");
    AchievementTables::RestoreProperties(e.manager,
                                         "ID,current value\nsongFinish,4\ntotalMiss,abc\nnumTurnPlayed\n"
                                         "gone,3\ntotalNoteHit, 12\n");
    EXPECT_TRUE(e.Model("a").isUnlocked) << "a restored value that meets a condition unlocks";
    EXPECT_FALSE(e.Model("a").isClaimed);
    EXPECT_TRUE(e.Model("b").isUnlocked);
    EXPECT_TRUE(e.Model("b").isClaimed);
    EXPECT_FALSE(e.Model("c").isUnlocked);
    EXPECT_TRUE(e.Model("c").isClaimed);
    EXPECT_EQ(e.manager.GetPropertyValue("songFinish"), 4);
    EXPECT_EQ(e.manager.GetPropertyValue("totalNoteHit"), 12);
    EXPECT_EQ(e.manager.GetPropertyValue("totalMiss"), 0);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Saved achievement property totalMiss has no integer value"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Saved achievement property numTurnPlayed has no integer value"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Trying to set value of not-existing property: gone"));
}

TEST(AchievementReset, DailyTagResetsSharedPropertiesEverywhere) {
    Engine_ e(
        "daily5,t,d,i,\"[[\"\"numTurnPlayed\"\",\"\"=\"\",5]]\",[],x,,daily\n"
        "daily2,t,d,i,\"[[\"\"songFinish\"\",\"\"=\"\",2]]\",[],x,,daily\n"
        "life20,t,d,i,\"[[\"\"numTurnPlayed\"\",\"\"=\"\",20]]\",[]\n"
        "miss,t,d,i,\"[[\"\"totalMiss\"\",\"\"=\"\",1]]\",[],x,,dailyish\n");
    e.manager.IncreaseAchievementProperty("numTurnPlayed", 7);
    e.manager.IncreaseAchievementProperty("songFinish", 2);
    e.manager.IncreaseAchievementProperty("totalMiss", 1);
    e.manager.MarkAchievementAsClaimed("daily5");
    EXPECT_FLOAT_EQ(e.manager.GetAchievementProgress("life20"), 7.0f / 20.0f);

    e.manager.ResetAchievementsByTag("daily");
    for (const char* id : {"daily5", "daily2"}) {
        EXPECT_FALSE(e.Model(id).isUnlocked) << id;
        EXPECT_FALSE(e.Model(id).isClaimed) << id;
        EXPECT_FALSE(e.manager.GetAchievement(id)->Operators()[0]->IsCompleted()) << id;
    }
    EXPECT_EQ(e.manager.GetPropertyValue("numTurnPlayed"), 0);
    EXPECT_EQ(e.manager.GetPropertyValue("songFinish"), 0);
    EXPECT_FLOAT_EQ(e.manager.GetAchievementProgress("life20"), 0.0f) << "the shared property was reset";
    EXPECT_TRUE(e.Model("miss").isUnlocked) << "only the exact tag is reset";
    EXPECT_EQ(e.manager.GetPropertyValue("totalMiss"), 1);

    // The quest can be earned again after the reset.
    e.manager.IncreaseAchievementProperty("numTurnPlayed", 5);
    EXPECT_TRUE(e.Model("daily5").isUnlocked);

    e.manager.ResetPropertiesByTag("daily");  // the property table tags numTurnPlayed "daily"
    EXPECT_EQ(e.manager.GetPropertyValue("numTurnPlayed"), 0);
}

TEST(AchievementLists, TagFilterAndTableOrder) {
    Engine_ e(
        "a,t,d,i,\"[[\"\"songFinish\"\",\"\"=\"\",1]]\",[]\n"
        "b,t,d,i,\"[[\"\"songFinish\"\",\"\"=\"\",2]]\",[],,,daily\n"
        "c,t,d,i,\"[[\"\"songFinish\"\",\"\"=\"\",3]]\",[],,,weekly\n"
        "d,t,d,i,\"[[\"\"songFinish\"\",\"\"=\"\",4]]\",[],,,daily_hard\n"
        "e,t,d,i,\"[[\"\"songFinish\"\",\"\"=\"\",5]]\",[]\n");
    auto ids = [](const std::vector<std::shared_ptr<AchievementModel>>& list) {
        std::string out;
        for (const auto& m : list) out += m->ID;
        return out;
    };
    EXPECT_EQ(ids(e.manager.GetAllAchievementsData()), "abcde");
    EXPECT_EQ(ids(e.manager.GetAllAchievementsDataWithTag("daily")), "bd");
    EXPECT_EQ(ids(e.manager.GetAllAchievementsDataWithTag("")), "ae");
}

TEST(AchievementOperatorsApi, SoloAndEmptyHandlersRefused) {
    PropertyModel model{"p", 0, 0, ""};
    Achievement::Property property(std::make_shared<PropertyModel>(model));
    Achievement::OperatorModel solo{"p=1", "p", "=", 1, true};
    Achievement::Operator op(&solo, &property);
    LogCapture log;
    int calls = 0;
    auto first = op.AddDoneCallback([&](Achievement::Operator&) { ++calls; });
    auto second = op.AddDoneCallback([&](Achievement::Operator&) { calls += 100; });
    auto empty = op.AddUndoneCallback({});
    EXPECT_FALSE(second.IsActive());
    EXPECT_FALSE(empty.IsActive());
    EXPECT_TRUE(log.Contains(LogLevel::Warning,
                             "You are trying to set another call back for a Solo Operator ({ID}), skipping..."));
    EXPECT_TRUE(log.Contains(LogLevel::Warning,
                             "You are trying to set call back for this Operator ({ID}) as null, skipping..."));
    property.SetValue(1);
    EXPECT_EQ(calls, 1);

    Achievement::Operator orphan(&solo, nullptr);
    Achievement::Operator nothing(nullptr, &property);
    EXPECT_TRUE(log.Contains(LogLevel::Warning,
                             "Trying to initialize an Achievement Operator with a null property. Skipping..."));
    EXPECT_TRUE(
        log.Contains(LogLevel::Warning, "Trying to initialize an Achievement Operator with null data. Skipping..."));
    EXPECT_FALSE(orphan.IsValid());
    EXPECT_FALSE(nothing.IsValid());
}

}  // namespace
