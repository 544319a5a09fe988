// The CSV reader and the localisation table built on it.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "engine/log.h"
#include "ui/csv.h"
#include "ui/localization.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

struct CsvCase {
    const char* name;
    std::string text;
    Rows rows;
};

void PrintTo(const CsvCase& c, std::ostream* os) { *os << c.name; }

class CsvRead : public testing::TestWithParam<CsvCase> {};

TEST_P(CsvRead, RowsAndFields) {
    const auto& c = GetParam();
    const Ui::Csv::Table table = Ui::Csv::Parse(c.text);
    EXPECT_EQ(table.rows, c.rows) << c.name;
    EXPECT_FALSE(table.unterminatedQuote);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CsvRead,
    testing::Values(CsvCase{"plain", "a,b,c\nd,e,f\n", {{"a", "b", "c"}, {"d", "e", "f"}}},
                    CsvCase{"no final line break", "a,b\nc,d", {{"a", "b"}, {"c", "d"}}},
                    CsvCase{"crlf and blank lines", "a,b\r\n\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
                    CsvCase{"empty fields kept", "a,,c\n,\n", {{"a", "", "c"}, {"", ""}}},
                    CsvCase{"quoted comma and quote", "k,\"x, \"\"y\"\"\"\n", {{"k", "x, \"y\""}}},
                    CsvCase{"quoted line break", "k,\"one\ntwo\"\nz,w", {{"k", "one\ntwo"}, {"z", "w"}}},
                    CsvCase{"empty quoted field", "k,\"\",v", {{"k", "", "v"}}},
                    CsvCase{"byte-order mark", "\xEF\xBB\xBFkey,English\n", {{"key", "English"}}},
                    CsvCase{"utf-8 text untouched",
                            "k,\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7,\xE4\xBD\xA0\xE5\xA5\xBD",
                            {{"k", "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7", "\xE4\xBD\xA0\xE5\xA5\xBD"}}}),
    [](const testing::TestParamInfo<CsvCase>& param) {
        std::string n = param.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(CsvRead, UnterminatedQuoteKeepsTheRestAndSaysSo) {
    const Ui::Csv::Table table = Ui::Csv::Parse("a,\"open\nstill open");
    EXPECT_TRUE(table.unterminatedQuote);
    ASSERT_EQ(table.rows.size(), 1u);
    EXPECT_EQ(table.rows[0], (std::vector<std::string>{"a", "open\nstill open"}));
}

const char* const TABLE =
    "KEY,English,French,Arabic\n"
    "lbYesBtn,Yes,Oui,\xD9\x86\xD8\xB9\xD9\x85\n"
    "exitTitle,\"Quit, really?\",\"Quitter ? \"\"Oui\"\"\"\n"  // Arabic cell missing
    "pu_daily_day,Day ,,Arabic day\n"                          // French cell empty
    "tip,Line one\\nLine two,Ligne\n"
    "untranslated,,,\n";

TEST(LocalizationTable, TextsWithFallbacks) {
    Ui::LocalizationTable table;
    ASSERT_TRUE(table.Load(TABLE));
    EXPECT_EQ(table.Languages(), (std::vector<std::string>{"English", "French", "Arabic"}));
    const int en = table.LanguageIndex("english");  // letter case ignored
    const int fr = table.LanguageIndex("French");
    const int ar = table.LanguageIndex("Arabic");
    ASSERT_EQ(en, 0);
    EXPECT_EQ(table.LanguageIndex("German"), -1);

    struct Expect {
        const char* key;
        int language;
        std::string text;
    };
    const Expect cases[] = {
        {"lbYesBtn", fr, "Oui"},
        {"lbYesBtn", ar, "\xD9\x86\xD8\xB9\xD9\x85"},
        {"exitTitle", en, "Quit, really?"},
        {"exitTitle", fr, "Quitter ? \"Oui\""},
        {"exitTitle", ar, "Quit, really?"},  // short row: first language
        {"pu_daily_day", fr, "Day "},        // empty cell: first language, spaces kept
        {"pu_daily_day", ar, "Arabic day"},
        {"tip", en, "Line one\nLine two"},
        {"untranslated", fr, "untranslated"},  // no text at all: the key
        {"missing", en, "missing"},
        {"lbYesBtn", -1, "Yes"},
    };
    for (const auto& c : cases) EXPECT_EQ(table.Get(c.key, c.language), c.text) << c.key << " / " << c.language;
}

TEST(LocalizationTable, BadTableKeepsThePreviousOneAndLogs) {
    Ui::LocalizationTable table;
    ASSERT_TRUE(table.Load(TABLE));
    Engine::LogCapture log;
    EXPECT_FALSE(table.Load(""));
    EXPECT_FALSE(table.Load("KEY\nonly,keys\n"));
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "Localization table has no language columns"));
    EXPECT_EQ(table.Get("lbYesBtn", 1), "Oui");
}

TEST(LocalizationTable, RepeatedKeyKeepsTheFirstAndWarns) {
    Ui::LocalizationTable table;
    Engine::LogCapture log;
    ASSERT_TRUE(table.Load("KEY,English\nhello,First\nhello,Second\n"));
    EXPECT_EQ(table.Get("hello", 0), "First");
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "hello"));
}

}  // namespace
