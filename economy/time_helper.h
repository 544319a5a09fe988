#pragma once
// Conversions between UTC date-times and Unix time stamps, and the one text form in which the game
// stores a date-time: ISO 8601 in UTC ("2026-03-04T17:05:09Z"), the same on every device and language.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Kesto::Utils {

class TimeHelper {
public:
    using DateTime = std::chrono::sys_seconds;

    // 1970-01-01 00:00:00 UTC plus `seconds` (the fraction is dropped).
    static DateTime UnixTimeStampToDateTime(double seconds);
    // Seconds from 1970-01-01 00:00:00 UTC to `dateTime`.
    static double DateTimeToUnixTimeStamp(DateTime dateTime);

    // "YYYY-MM-DDTHH:MM:SSZ".
    static std::string FormatIso8601(DateTime dateTime);
    // Reads exactly the form FormatIso8601 writes; nullopt for anything else (out-of-range fields too).
    static std::optional<DateTime> ParseIso8601(std::string_view text);

    // Whole calendar days (UTC) from the date of `from` to the date of `to`; negative when `to` is earlier.
    static std::int64_t CalendarDaysBetween(DateTime from, DateTime to);
    // The same in the device's local time zone (TZ, else the system's), so a day begins at the player's
    // midnight; the offset in force at each instant counts, daylight saving included.
    static std::int64_t LocalCalendarDaysBetween(DateTime from, DateTime to);
};

}  // namespace Kesto::Utils
