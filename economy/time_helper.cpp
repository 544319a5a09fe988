#include "economy/time_helper.h"

#include <ctime>

#include <cmath>
#include <cstdio>

namespace Kesto::Utils {

using namespace std::chrono;

TimeHelper::DateTime TimeHelper::UnixTimeStampToDateTime(double seconds) {
    if (!std::isfinite(seconds)) seconds = 0.0;
    return DateTime(std::chrono::seconds(static_cast<std::int64_t>(std::trunc(seconds))));
}

double TimeHelper::DateTimeToUnixTimeStamp(DateTime dateTime) {
    return static_cast<double>(dateTime.time_since_epoch().count());
}

std::string TimeHelper::FormatIso8601(DateTime dateTime) {
    const sys_days day = floor<days>(dateTime);
    const year_month_day ymd(day);
    const hh_mm_ss<std::chrono::seconds> time(dateTime - day);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

namespace {

// The decimal number of `text[at .. at + width)`, or -1 when a character is not a digit.
int Digits(std::string_view text, std::size_t at, std::size_t width) {
    int value = 0;
    for (std::size_t i = at; i < at + width; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

std::optional<TimeHelper::DateTime> TimeHelper::ParseIso8601(std::string_view text) {
    // YYYY-MM-DDTHH:MM:SSZ
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != 'Z')
        return std::nullopt;
    const int y = Digits(text, 0, 4), mo = Digits(text, 5, 2), d = Digits(text, 8, 2);
    const int h = Digits(text, 11, 2), mi = Digits(text, 14, 2), s = Digits(text, 17, 2);
    if (y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || s < 0) return std::nullopt;
    const year_month_day ymd{year(y), month(static_cast<unsigned>(mo)), day(static_cast<unsigned>(d))};
    if (!ymd.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;
    return DateTime(sys_days(ymd)) + hours(h) + minutes(mi) + std::chrono::seconds(s);
}

namespace {

// The local calendar date of `dateTime`, as days since 1970-01-01.
std::int64_t LocalDayNumber(TimeHelper::DateTime dateTime) {
    const std::time_t stamp = static_cast<std::time_t>(dateTime.time_since_epoch().count());
    std::tm local{};
    if (!::localtime_r(&stamp, &local)) return floor<days>(dateTime).time_since_epoch().count();
    const year_month_day date{year{local.tm_year + 1900}, month{static_cast<unsigned>(local.tm_mon + 1)},
                              day{static_cast<unsigned>(local.tm_mday)}};
    return sys_days{date}.time_since_epoch().count();
}

}  // namespace

std::int64_t TimeHelper::LocalCalendarDaysBetween(DateTime from, DateTime to) {
    return LocalDayNumber(to) - LocalDayNumber(from);
}

std::int64_t TimeHelper::CalendarDaysBetween(DateTime from, DateTime to) {
    return (floor<days>(to) - floor<days>(from)).count();
}

}  // namespace Kesto::Utils
