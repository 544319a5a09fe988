#include "engine/json.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace JsonTest {

enum class Kind { Tap = 0, Hold = 1, Double = 5 };

struct Note {
    int key = 60;
    float duration = 0.5f;
};
ORVANE_JSON_RECORD(Note, key, duration)

struct Song {
    std::string storeID = "none";
    Kind kind = Kind::Tap;
    bool unlocked = false;
    std::uint8_t lane = 2;
    long long stamp = 0;
    double tempo = 120.0;
    std::vector<Note> notes;
    std::optional<int> best = 7;
    std::map<std::string, int> counters;
    std::vector<std::vector<float>> grid;
    Engine::Json::Value extra;
    Note first;
};
ORVANE_JSON_RECORD(Song, storeID, kind, unlocked, lane, stamp, tempo, notes, best, counters, grid, extra, first)

struct Empty {};
ORVANE_JSON_RECORD(Empty)

}  // namespace JsonTest

namespace {

using namespace Engine::Json;
using JsonTest::Kind;
using JsonTest::Note;
using JsonTest::Song;

TEST(Json, NumbersAreWrittenShortestAndAlwaysReadBackTheSameType) {
    struct Case {
        Value value;
        const char* text;
    } cases[] = {
        {0.1f, "0.1"},
        {static_cast<double>(0.3f), "0.3"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.3333333333333333"},
        {static_cast<double>(1.0f / 3.0f), "0.33333334"},
        {1.0f, "1.0"},
        {-0.0, "-0.0"},
        {1e20f, "1e+20"},
        {static_cast<double>(std::numeric_limits<float>::max()), "3.4028235e+38"},
        {1e300, "1e+300"},
        {std::nan(""), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
        {42, "42"},
        {-7, "-7"},
        {std::numeric_limits<std::uint64_t>::max(), "18446744073709551615"},
        {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Dump(c.value), c.text);
        if (std::string(c.text) == "null") continue;
        const auto back = Parse(c.text);
        ASSERT_TRUE(back) << c.text;
        EXPECT_EQ(back->is_number_float(), c.value.is_number_float()) << c.text;
        EXPECT_EQ(Dump(*back), c.text);
        if (c.value.is_number_float()) {
            // A value that is exactly a float reads back as that float; any other double as itself.
            const double d = c.value.get<double>();
            if (static_cast<double>(static_cast<float>(d)) == d)
                EXPECT_EQ(static_cast<float>(back->get<double>()), static_cast<float>(d)) << c.text;
            else
                EXPECT_EQ(back->get<double>(), d) << c.text;
        }
    }
}

TEST(Json, StringsEscapeControlsAndAsciiOnlyEscapesEverythingElse) {
    const std::string text = "a\"\\\n\t\x01/\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB9";
    EXPECT_EQ(Dump(Value(text)), "\"a\\\"\\\\\\n\\t\\u0001/\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB9\"");
    EXPECT_EQ(Dump(Value(text), true), "\"a\\\"\\\\\\n\\t\\u0001/\\u00e9\\u20ac\\ud83c\\udfb9\"");
    for (bool ascii : {false, true}) EXPECT_EQ(Parse(Dump(Value(text), ascii))->get<std::string>(), text);
    // Invalid UTF-8 (stray continuation, truncated sequence, surrogate, overlong) becomes U+FFFD per byte.
    EXPECT_EQ(Dump(Value(std::string("x\x80y\xE2\x82"))), "\"x\xEF\xBF\xBDy\xEF\xBF\xBD\xEF\xBF\xBD\"");
    EXPECT_EQ(Dump(Value(std::string("\xED\xA0\x80")), true), "\"\\ufffd\\ufffd\\ufffd\"");
    EXPECT_EQ(Dump(Value(std::string("\xC0\xAF")), true), "\"\\ufffd\\ufffd\"");
    EXPECT_EQ(Dump(Value::object({{"k\xC3\xA9", Value::array({1, "x"})}}), true), "{\"k\\u00e9\":[1,\"x\"]}");
}

TEST(Json, ParseRefusesMalformedTextAndSkipsAByteOrderMark) {
    const std::string malformed[] = {
        "",
        "{",
        "{\"a\":}",
        "[1,]",
        "{'a':1}",
        "nul",
        "\"\xFF\"",
        "[1] x",
        "01",
        "\"\\ud800\"",
        std::string(MAX_DEPTH + 1, '[') + std::string(MAX_DEPTH + 1, ']'),
    };
    for (const std::string& text : malformed) EXPECT_EQ(Parse(text), std::nullopt) << text.substr(0, 20);
    EXPECT_EQ(Parse("\xEF\xBB\xBF{\"a\":1}"), Value::object({{"a", 1}}));
    EXPECT_TRUE(Parse(std::string(MAX_DEPTH, '[') + std::string(MAX_DEPTH, ']')));
    EXPECT_TRUE(Parse("[\"[[[[\"]"));
    EXPECT_EQ(Parse(" {\"b\":2,\"a\":1} ")->begin().key(), "b");  // order kept
}

TEST(Json, RecordsRoundTripWithKeysInDeclarationOrder) {
    Song song;
    song.storeID = "s\xC3\xA9";
    song.kind = Kind::Double;
    song.unlocked = true;
    song.lane = 255;
    song.stamp = 1766000000123;
    song.tempo = 0.1;
    song.notes = {{61, 0.25f}, {62, 0.1f}};
    song.best = std::nullopt;
    song.counters = {{"b", 2}, {"a", 1}};
    song.grid = {{1.5f}, {}};
    song.extra = Value::object({{"any", Value::array({true, nullptr})}});
    song.first.key = -1;
    const std::string text = WriteRecord(song);
    EXPECT_EQ(text,
              "{\"storeID\":\"s\xC3\xA9\",\"kind\":5,\"unlocked\":true,\"lane\":255,\"stamp\":1766000000123,"
              "\"tempo\":0.1,\"notes\":[{\"key\":61,\"duration\":0.25},{\"key\":62,\"duration\":0.1}],"
              "\"best\":null,\"counters\":{\"a\":1,\"b\":2},\"grid\":[[1.5],[]],\"extra\":{\"any\":[true,null]},"
              "\"first\":{\"key\":-1,\"duration\":0.5}}");
    const auto back = ReadRecord<Song>(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(WriteRecord(*back), text);
    EXPECT_EQ(back->notes[1].duration, 0.1f);
    EXPECT_FALSE(back->best.has_value());
    EXPECT_EQ(WriteRecord(JsonTest::Empty{}), "{}");
    EXPECT_EQ(WriteRecord(song, true).substr(0, 20), "{\"storeID\":\"s\\u00e9\"");
}

TEST(Json, MissingAndNullFieldsKeepDefaultsAndUnknownKeysAreIgnored) {
    const auto song = ReadRecord<Song>(
        "{\"storeID\":null,\"kind\":null,\"unknown\":[1,2],\"notes\":[null,{\"key\":3}],\"lane\":4.0,"
        "\"counters\":{\"x\":null},\"first\":{}}");
    ASSERT_TRUE(song);
    EXPECT_EQ(song->storeID, "none");
    EXPECT_EQ(song->kind, Kind::Tap);
    EXPECT_EQ(song->lane, 4);
    ASSERT_EQ(song->notes.size(), 2u);
    EXPECT_EQ(song->notes[0].key, 60);
    EXPECT_EQ(song->notes[1].key, 3);
    EXPECT_EQ(song->notes[1].duration, 0.5f);
    EXPECT_EQ(song->best, 7);  // absent keeps the default
    EXPECT_EQ(song->counters.at("x"), 0);
    EXPECT_EQ(ReadRecord<Song>("{\"best\":null}")->best, std::nullopt);
    EXPECT_EQ(ReadRecord<Song>("{\"best\":3}")->best, 3);
    EXPECT_EQ(ReadRecord<Note>("{\"duration\":2}")->duration, 2.0f);  // an integer for a float
}

TEST(Json, FloatsAtTheEdgesOfTheirRangeReadBackAsWritten) {
    for (float edge : {std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                       std::numeric_limits<float>::min(), std::numeric_limits<float>::denorm_min()}) {
        JsonTest::Note note;
        note.duration = edge;
        const auto back = ReadRecord<JsonTest::Note>(WriteRecord(note));
        ASSERT_TRUE(back) << WriteRecord(note);
        EXPECT_EQ(back->duration, edge);
    }
    EXPECT_FALSE(ReadRecord<JsonTest::Note>("{\"duration\":3.40282357e38}"));  // past the rounding point
}

TEST(Json, AValueOfTheWrongTypeFailsTheReadAndSaysWhere) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"[]", "expected an object"},
        {"{\"storeID\":5}", "storeID: expected a string"},
        {"{\"unlocked\":1}", "unlocked: expected a boolean"},
        {"{\"lane\":256}", "lane: integer out of range"},
        {"{\"lane\":-1}", "lane: integer out of range"},
        {"{\"lane\":1.5}", "lane: expected an integer"},
        {"{\"kind\":\"Tap\"}", "kind: expected an integer"},
        {"{\"stamp\":1e19}", "stamp: integer out of range"},
        {"{\"stamp\":18446744073709551615}", "stamp: integer out of range"},
        {"{\"tempo\":\"fast\"}", "tempo: expected a number"},
        {"{\"notes\":{}}", "notes: expected an array"},
        {"{\"notes\":[{\"key\":1},{\"duration\":1e39}]}", "notes[1].duration: number out of range"},
        {"{\"notes\":[{},7]}", "notes[1]: expected an object"},
        {"{\"counters\":{\"a\":true}}", "counters[\"a\"]: expected an integer"},
        {"{\"grid\":[[1],[\"x\"]]}", "grid[1][0]: expected a number"},
        {"{\"first\":[]}", "first: expected an object"},
        {"{\"best\":\"3\"}", "best: expected an integer"},
        {"{\"storeID\":", "malformed JSON"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(ReadRecord<Song>(c.text, &error), std::nullopt) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    EXPECT_THROW((void)Parse("{\"lane\":300}")->get<Song>(), RecordError);
    EXPECT_EQ(Parse("{\"lane\":3}")->get<Song>().lane, 3);
}

}  // namespace
