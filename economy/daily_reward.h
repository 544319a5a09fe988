#pragma once
// The daily reward: once per calendar day the home screen offers a popup of seven day slots. A claim on
// each following day advances one slot; a gap of one day offers nothing that day, a gap of two or more
// starts again at the first slot. The only state is the stored setting "DailyReward": the date-time of
// the last claim and its slot, "<date>_<slot>", the date in ISO 8601 UTC ("2026-03-03T08:00:00Z"), so
// it reads back the same on every device and in every language. A value that does not read back counts
// as no claim at all.
//
// Opening a new day's popup also resets the daily quests (achievements tagged "daily").

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "economy/time_helper.h"

namespace Kesto::Orvane {

enum class DailyRewardType : std::int32_t { Claimed = 0, Claimable = 1, Unclaimable = 2 };

class DailyReward {
public:
    static constexpr const char* SETTING = "DailyReward";
    static constexpr const char* POPUP_SCENE = "DailyRewardPopUp";
    static constexpr const char* DAILY_TAG = "daily";
    static constexpr int SLOT_COUNT = 7;
    // The popup's own rewards per slot, used when the configuration has none.
    static const std::vector<std::int32_t> DEFAULT_DIAMONDS;
    static const std::vector<std::int32_t> DEFAULT_LIVES;

    // What the check decided: open the popup with `argument` ("<now>_<slot>"), or nothing.
    struct Decision {
        std::optional<std::string> argument;
        bool clockBehind = false;  // the device date is before the last claim
    };
    static Decision Decide(std::string_view stored, Utils::TimeHelper::DateTime now);

    // "<date-time>_<slot>".
    static std::string MakeDateAndIndex(Utils::TimeHelper::DateTime dateTime, int slot);
    struct DateAndIndex {
        Utils::TimeHelper::DateTime dateTime;
        int slot = 0;
    };
    // nullopt for text that is not a date-time, "_" and a slot number of digits.
    static std::optional<DateAndIndex> ParseDateAndIndex(std::string_view text);

    // The home screen's check: decides from the stored setting and the current world's wall clock, and
    // when there is something to show opens the popup and resets the daily quests. True when it opened.
    static bool CheckDailyReward();
    // Resets the achievements tagged "daily" (nothing when the achievement module is not running).
    static void ResetDailyQuests();

    // The slot rewards in force: the configuration's lists, or the built-in ones for a missing list.
    static std::vector<std::int32_t> Diamonds();
    static std::vector<std::int32_t> Lives();
};

}  // namespace Kesto::Orvane
