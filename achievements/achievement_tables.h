#pragma once
// The achievement definition tables and the two progress dumps.
//
// Property table (header line skipped): ID, initial value (integer, also the starting value), optional tag.
// Achievement table (header line skipped): ID, title, description, icon, conditions as a JSON array of
// [propertyID, expression, target], rewards as a JSON array of [value, type], isActive and isHidden
// (set when the cell is not empty), optional tag. A line without conditions defines nothing; a line that
// cannot be read is skipped, and reading carries on with the next line; the skipped lines of a table are
// told in one warning (their number and the first reasons).
//
// Property dump: "ID,current value", then "ID,value" per property in table order.
// Unlocked-and-claimed dump: "ID,isunlocked,isclaimed", then "ID,x|,x|" per achievement that is unlocked
// or claimed, in table order. Lines are separated by a line feed; an ID that holds a comma, a quote or a
// line feed is written as a quoted CSV cell, so every ID the tables can hold reads back as it was.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "achievements/achievement_manager.h"
#include "achievements/achievement_models.h"

namespace Achievement {

class AchievementTables {
public:
    static constexpr const char* PROPERTY_DUMP_HEADER = "ID,current value";
    static constexpr const char* UNLOCKED_AND_CLAIMED_DUMP_HEADER = "ID,isunlocked,isclaimed";

    // Append the models of each table to `out`.
    static void ReadPropertyTable(std::string_view csv, std::vector<std::shared_ptr<PropertyModel>>& out);
    static void ReadAchievementTable(std::string_view csv, std::vector<std::shared_ptr<AchievementModel>>& out);

    static std::string DumpProperties(const std::vector<std::shared_ptr<PropertyModel>>& properties);
    static std::string DumpUnlockedAndClaimed(const std::vector<std::shared_ptr<AchievementModel>>& achievements);

    // Marks the achievements of the dump unlocked / claimed (never clears a flag); unknown IDs are ignored.
    static void RestoreUnlockedAndClaimed(AchievementManager& manager, std::string_view dump);
    // One line of that dump; line 0 is the header and is skipped.
    static void RestoreUnlockedAndClaimedLine(AchievementManager& manager, int lineIndex,
                                              const std::vector<std::string>& cells);
    // Sets each property of the dump to its value (announced like any change); bad lines are logged.
    static void RestoreProperties(AchievementManager& manager, std::string_view dump);

    // A decimal integer of the int range, spaces around it allowed.
    static std::optional<std::int32_t> ParseInteger(std::string_view text);
    // `cell` as a CSV cell: quoted when it holds a comma, a quote, a line feed or a carriage return.
    static std::string QuoteCell(std::string_view cell);
};

}  // namespace Achievement
