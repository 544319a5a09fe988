#include "data/csv_reader.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

using Kesto::Orvane::CSVReader;
using Lines = std::vector<std::vector<std::string>>;

Lines Read(std::string_view text) {
    Lines lines;
    CSVReader::LoadFromString(text, [&](int index, const std::vector<std::string>& cells) {
        EXPECT_EQ(index, static_cast<int>(lines.size()));
        lines.push_back(cells);
    });
    return lines;
}

struct Case {
    const char* name;
    std::string_view text;
    Lines expected;
};

class CsvReaderCases : public testing::TestWithParam<Case> {};

TEST_P(CsvReaderCases, DeliversTheExpectedCells) {
    const Case& c = GetParam();
    EXPECT_EQ(Read(c.text), c.expected) << "input: " << c.text;
}

const Case CASES[] = {
    {"plain", "a,b,c\n1,2,3\n", {{"a", "b", "c"}, {"1", "2", "3"}}},
    {"final line without line feed", "a,b\n1,2", {{"a", "b"}, {"1", "2"}}},
    {"carriage returns dropped", "a,b\r\n1,2\r\n", {{"a", "b"}, {"1", "2"}}},
    {"final lone carriage return drops the line", "a,b\n1,2\r", {{"a", "b"}}},
    {"quoted comma stays in the cell", "1,\"x, y\",3\n", {{"1", "x, y", "3"}}},
    {"doubled quote inside quotes", "\"say \"\"hi\"\"\",2\n", {{"say \"hi\"", "2"}}},
    {"quoted line feed stays in the cell", "\"two\nlines\",b\n", {{"two\nlines", "b"}}},
    {"open quote at the end drops the line", "a\n\"open,", {{"a"}}},
    {"quote opening mid cell", "ab\"c,d\"e\n", {{"abc,de"}}},
    {"closing quote as last character", "a,\"b\"", {{"a", "b"}}},
    {"trailing comma at the end", "a,b,", {{"a", "b"}}},
    {"empty cells", ",,\n", {{"", "", ""}}},
    {"empty line", "a\n\nb\n", {{"a"}, {""}, {"b"}}},
    {"json array cell", "1,\"[1.2,1.5,1.8]\"\n", {{"1", "[1.2,1.5,1.8]"}}},
    {"empty text", "", {}},
};

INSTANTIATE_TEST_SUITE_P(Csv, CsvReaderCases, testing::ValuesIn(CASES), [](const testing::TestParamInfo<Case>& param) {
    std::string name;
    for (const char* p = param.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

TEST(CsvReader, LineListIsReusedAndClearedBetweenLines) {
    const std::vector<std::string>* first = nullptr;
    std::vector<std::size_t> sizes;
    CSVReader::LoadFromString("a,b,c\nd\n", [&](int, const std::vector<std::string>& cells) {
        if (!first) first = &cells;
        EXPECT_EQ(first, &cells);
        sizes.push_back(cells.size());
    });
    EXPECT_EQ(sizes, (std::vector<std::size_t>{3, 1}));
}

}  // namespace
