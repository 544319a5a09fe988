// The portable number text must write and read exactly what std::to_chars and std::from_chars do, so
// saves written by the browser build read the same on the desktop and back.

#include "engine/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using namespace Engine::NumberText;

template <typename T>
std::string Written(T value) {
    char buffer[64];
    const auto result = Portable::ToChars(buffer, buffer + sizeof buffer, value);
    EXPECT_EQ(result.ec, std::errc());
    return std::string(buffer, result.ptr);
}

TEST(NumberText, WritesTheShortestTextInTheShorterForm) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {120.0, "120"},
        {0.1, "0.1"},
        {1e20, "1e+20"},
        {1.5e17, "1.5e+17"},
        {-0.0, "-0"},
        {0.0, "0"},
        {1234567.0, "1234567"},
        {0.0001, "1e-04"},
        {1e-5, "1e-05"},
        {0.000123, "0.000123"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {100.0, "100"},
        {1e3, "1000"},
        {12345678901234567890.0, "12345678901234567168"},
        {-2.5, "-2.5"},
        {1.0 / 3.0, "0.3333333333333333"},
    };
    for (const Case& c : cases) EXPECT_EQ(Written(c.value), c.text) << c.value;
    EXPECT_EQ(Written(0.1f), "0.1");
    EXPECT_EQ(Written(16777216.0f), "16777216");
    EXPECT_EQ(Written(3.4028235e38f), "3.4028235e+38");
    EXPECT_EQ(Written(std::numeric_limits<double>::infinity()), "inf");
}

TEST(NumberText, AgreesWithTheStandardLibraryAndReadsItsOwnText) {
    // A spread of magnitudes and digit counts, each written, compared with the standard text where the
    // library has one, and read back to the same bits.
    for (double v = 1e-310; v < 1e300; v *= 7.3) {
        for (const double value : {v, -v, std::nextafter(v, 0.0), v * 1.0000001}) {
            const std::string text = Written(value);
            char expected[64];
            const auto standard = ToChars(expected, expected + sizeof expected, value);
            EXPECT_EQ(text, std::string(expected, standard.ptr));
            double back = 0.0;
            const auto read = Portable::FromChars(text.data(), text.data() + text.size(), back);
            EXPECT_EQ(read.ec, std::errc()) << text;
            EXPECT_EQ(back, value) << text;
            const float f = static_cast<float>(value);
            if (std::isfinite(f) && f != 0.0f) {
                const std::string ftext = Written(f);
                const auto fstandard = ToChars(expected, expected + sizeof expected, f);
                EXPECT_EQ(ftext, std::string(expected, fstandard.ptr));
            }
        }
    }
}

TEST(NumberText, ReadsTheGeneralFormatOnly) {
    struct Case {
        const char* text;
        std::size_t consumed;  // 0 with invalid_argument
        double value;
    };
    const Case cases[] = {
        {"2.5", 3, 2.5}, {"-1e3", 4, -1000.0}, {"1e", 1, 1.0},     {"1e+", 1, 1.0},      {".5", 2, 0.5},
        {"5.", 2, 5.0},  {"0x10", 1, 0.0},     {"12abc", 2, 12.0}, {"+1", 0, 0.0},       {" 1", 0, 0.0},
        {"", 0, 0.0},    {"-", 0, 0.0},        {".", 0, 0.0},      {"inf", 3, INFINITY}, {"-Infinity", 9, -INFINITY},
    };
    for (const Case& c : cases) {
        const std::string text = c.text;
        double value = 42.0;
        const auto result = Portable::FromChars(text.data(), text.data() + text.size(), value);
        if (c.consumed == 0) {
            EXPECT_EQ(result.ec, std::errc::invalid_argument) << text;
            EXPECT_EQ(result.ptr, text.data()) << text;
            EXPECT_EQ(value, 42.0) << text;
        } else {
            EXPECT_EQ(result.ec, std::errc()) << text;
            EXPECT_EQ(static_cast<std::size_t>(result.ptr - text.data()), c.consumed) << text;
            EXPECT_EQ(value, c.value) << text;
        }
    }
    // Out of range leaves the value alone.
    const std::string huge = "1e999";
    double value = 7.0;
    EXPECT_EQ(Portable::FromChars(huge.data(), huge.data() + huge.size(), value).ec, std::errc::result_out_of_range);
    EXPECT_EQ(value, 7.0);
    float small = 7.0f;
    const std::string tiny = "1e-60";
    EXPECT_EQ(Portable::FromChars(tiny.data(), tiny.data() + tiny.size(), small).ec, std::errc::result_out_of_range);
    EXPECT_EQ(small, 7.0f);
}

TEST(NumberText, ReportsATooSmallBuffer) {
    char buffer[3];
    EXPECT_EQ(Portable::ToChars(buffer, buffer + sizeof buffer, 0.125).ec, std::errc::value_too_large);
}

}  // namespace
