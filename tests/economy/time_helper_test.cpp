#include "economy/time_helper.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using Kesto::Utils::TimeHelper;

TEST(TimeHelperTest, UnixStampsAndIsoTextRoundTrip) {
    const std::pair<double, const char*> cases[] = {
        {0.0, "1970-01-01T00:00:00Z"},           {1772524800.0, "2026-03-03T08:00:00Z"},
        {1772524800.75, "2026-03-03T08:00:00Z"}, {951782400.0, "2000-02-29T00:00:00Z"},
        {1798761599.0, "2026-12-31T23:59:59Z"},
    };
    for (const auto& [stamp, text] : cases) {
        const TimeHelper::DateTime dateTime = TimeHelper::UnixTimeStampToDateTime(stamp);
        EXPECT_EQ(TimeHelper::FormatIso8601(dateTime), text);
        EXPECT_EQ(TimeHelper::DateTimeToUnixTimeStamp(dateTime), static_cast<double>(static_cast<long long>(stamp)));
        const std::optional<TimeHelper::DateTime> parsed = TimeHelper::ParseIso8601(text);
        ASSERT_TRUE(parsed.has_value()) << text;
        EXPECT_EQ(*parsed, dateTime);
    }
}

TEST(TimeHelperTest, TextsOfOtherFormsDoNotParse) {
    for (const char* text :
         {"", "3/4/2026 5:05:09 PM", "04.03.2026 17:05:09", "2026-03-04 17:05:09", "2026-03-04T17:05:09",
          "2026-02-30T10:00:00Z", "2026-13-01T10:00:00Z", "2026-03-04T24:00:00Z", "2026-03-04T17:60:09Z",
          "2026-03-04T17:05:09Z_3", "20x6-03-04T17:05:09Z", "+026-03-04T17:05:09Z"})
        EXPECT_FALSE(TimeHelper::ParseIso8601(text).has_value()) << text;
}

TEST(TimeHelperTest, CalendarDaysCountDatesNotHours) {
    const auto at = [](const char* text) { return *TimeHelper::ParseIso8601(text); };
    EXPECT_EQ(TimeHelper::CalendarDaysBetween(at("2026-03-03T23:59:00Z"), at("2026-03-04T00:01:00Z")), 1);
    EXPECT_EQ(TimeHelper::CalendarDaysBetween(at("2026-03-03T00:01:00Z"), at("2026-03-03T23:59:00Z")), 0);
    EXPECT_EQ(TimeHelper::CalendarDaysBetween(at("2026-12-31T20:00:00Z"), at("2027-01-01T08:00:00Z")), 1);
    EXPECT_EQ(TimeHelper::CalendarDaysBetween(at("2026-03-05T10:00:00Z"), at("2026-03-03T10:00:00Z")), -2);
}

}  // namespace
