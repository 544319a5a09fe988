#pragma once
// The records of the achievement engine: properties (named counters), operators (one comparison of a
// property with a target), rewards and achievements, as read from the definition tables. Models are
// shared between the definition lists and the live objects, so the lists always show the live state.

#include <cstdint>
#include <string>
#include <vector>

namespace Achievement {

struct PropertyModel {
    std::string ID;
    std::int32_t initValue = 0;
    std::int32_t currentValue = 0;
    std::string tag;
};

struct OperatorModel {
    // propertyID + expressionString + decimal targetValue ("numTurnPlayed>10"), set on registration.
    std::string ID;
    std::string propertyID;
    std::string expressionString;  // "=" (reached: value >= target), ">" or "<"
    std::int32_t targetValue = 0;
    bool isSoloUse = false;  // a solo operator serves one achievement only
};

struct AchievementRewardModel {
    std::string type;  // paid as diamonds when it contains "diamond", else as lives when it contains "life"
    std::int32_t value = 0;
};

struct AchievementModel {
    std::string ID;
    std::vector<OperatorModel> listConditions;
    std::string title;        // localisation key
    std::string description;  // localisation key
    std::string icon;
    std::vector<AchievementRewardModel> listReward;
    bool isActive = false;
    bool isHidden = false;
    bool isClaimed = false;
    bool isUnlocked = false;
    std::string tag;
};

// Which achievements a list shows: RepeatDaily the daily quests (tag "daily"), every other value the
// untagged achievements.
enum class AchievementType : std::int32_t {
    RepeatDaily = 0,
    RepeatWeekly = 1,
    RepeatMonthly = 2,
    RepeatCustom = 3,
    Once = 4,
};

}  // namespace Achievement
