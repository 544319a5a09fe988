#include "song/tile_set_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "engine/json.h"
#include "song/song_json.h"

namespace Kesto::Orvane {
namespace {

// The plain-record reader over a parsed document: the behaviour the fast reader must match.
std::optional<SongTileData> ReadThroughDocument(std::string_view text) {
    std::optional<SongTileData> set = Engine::Json::ReadRecord<SongTileData>(text);
    if (set) {
        if (!set->songDataModel) set->songDataModel = std::make_shared<SongDataModel>();
        if (!set->titledata) set->titledata = std::make_shared<TileList>();
    }
    return set;
}

// Reads `text` with TileSetReader in the smallest slices it takes (a clock that says every slice used up
// its budget); `slices` counts them. Progress never goes back and ends at 1.
std::optional<SongTileData> ReadInSlices(std::string_view text, std::string* error, int* slices = nullptr) {
    TileSetReader reader{std::string(text)};
    const std::function<double()> now = [] { return 0.0; };
    int count = 1;
    float progress = reader.Progress();
    while (!reader.ReadFor(0.0, now)) {
        ++count;
        EXPECT_GE(reader.Progress(), progress);
        progress = reader.Progress();
    }
    EXPECT_EQ(reader.Progress(), 1.0f);
    if (slices) *slices = count;
    return reader.Take(error);
}

void ExpectSameSlicedReading(std::string_view text, const std::optional<SongTileData>& whole,
                             const std::string& wholeError) {
    std::string slicedError;
    const std::optional<SongTileData> sliced = ReadInSlices(text, &slicedError);
    ASSERT_EQ(sliced.has_value(), whole.has_value()) << text;
    EXPECT_EQ(slicedError, wholeError) << text;
    if (sliced) {
        EXPECT_EQ(Engine::Json::WriteRecord(*sliced), Engine::Json::WriteRecord(*whole)) << text;
    }
}

void ExpectSameReading(std::string_view text) {
    std::string error;
    const std::optional<SongTileData> fast = ReadTileSet(text, &error);
    ExpectSameSlicedReading(text, fast, error);
    const std::optional<SongTileData> reference = ReadThroughDocument(text);
    ASSERT_EQ(fast.has_value(), reference.has_value()) << "text: " << text << "\nfast reader: " << error;
    if (!fast) {
        EXPECT_FALSE(error.empty()) << text;
        return;
    }
    EXPECT_EQ(Engine::Json::WriteRecord(*fast), Engine::Json::WriteRecord(*reference)) << text;
    EXPECT_EQ(fast->songDataModel->speedPerStar == nullptr, reference->songDataModel->speedPerStar == nullptr) << text;
}

TEST(TileSetReaderTest, ReadsLikeThePlainRecordReader) {
    const char* const cases[] = {
        // the ordinary document, members in any order, unknown members of every kind
        R"({"songDataModel":{"ID":7,"name":"Ode","author":"B","songURL":"","storeID":"ode","version":3,"pricePrimary":0,"starsToUnlock":2,"maxBPM":160.0,"tickPerTile":96,"speedModifier":1.1,"speedPerStar":[1,1.5],"type":1},"titledata":[{"notes":[{"timeAppear":0.1,"nodeID":60,"duration":0.5,"durationInTick":96,"tickAppear":96,"volume":0.75}],"type":1,"subType":9,"soundDelay":0.25,"startTime":0.1,"startTimeInTicks":96.0,"durationInTicks":96,"duration":0.5,"score":0}],"BPM":120.0,"tickPerQuarterNote":480,"denominator":2})",
        R"( {"denominator":3,"x":{"a":[1,{"b":null}],"c":"\u00e9"},"titledata":[{"startTime":1.5,"type":7},{},null],"y":[true,false,null,-1.5e-3]} )",
        "\xEF\xBB\xBF{\"BPM\":60}",
        "\xEF\xBB{\"BPM\":60}",
        "{}",
        "[]",
        "null",
        "7",
        "\"text\"",
        "",
        "   ",
        "{",
        "{}x",
        "{} {}",
        "{\"BPM\":1,}",
        "{\"BPM\" 1}",
        "{BPM:1}",
        // duplicates: the last one counts, including a null or a fault followed by a good value
        R"({"BPM":1,"BPM":2})",
        R"({"BPM":1,"BPM":null})",
        R"({"BPM":"x","BPM":3})",
        R"({"BPM":3,"BPM":"x"})",
        R"({"songDataModel":{"ID":1},"songDataModel":{"name":"n"}})",
        R"({"titledata":[{"type":"bad"}],"titledata":[{"type":2}]})",
        R"({"titledata":[{"type":2,"type":null}]})",
        R"({"songDataModel":{"speedPerStar":[1]},"songDataModel":{"speedPerStar":[]}})",
        R"({"songDataModel":{"speedPerStar":[1,null,2]}})",
        R"({"songDataModel":{"speedPerStar":null}})",
        R"({"songDataModel":null,"titledata":null,"BPM":null})",
        R"({"titledata":[{"notes":null,"subType":null}]})",
        // numbers
        R"({"BPM":-0})",
        R"({"BPM":-0.0})",
        R"({"BPM":1e400})",
        R"({"BPM":1e-400})",
        R"({"BPM":3.4028236e38})",
        R"({"BPM":3.4028234e38})",
        R"({"BPM":99999999999999999999})",
        R"({"BPM":-99999999999999999999})",
        R"({"BPM":1E2})",
        R"({"BPM":1e+2})",
        R"({"BPM":01})",
        R"({"BPM":1.})",
        R"({"BPM":.5})",
        R"({"BPM":-})",
        R"({"BPM":+1})",
        R"({"BPM":0x10})",
        R"({"BPM":Infinity})",
        R"({"BPM":NaN})",
        R"({"BPM":true})",
        R"({"denominator":2147483647})",
        R"({"denominator":2147483648})",
        R"({"denominator":-2147483648})",
        R"({"denominator":-2147483649})",
        R"({"denominator":3.0})",
        R"({"denominator":3.5})",
        R"({"denominator":1e9})",
        R"({"denominator":1e10})",
        R"({"denominator":-0})",
        R"({"denominator":18446744073709551616})",
        R"({"denominator":"3"})",
        R"({"titledata":[{"type":-5,"subType":1e1}]})",
        // strings
        R"({"songDataModel":{"name":"a\"b\\c\/d\b\f\n\r\t\u0000\u00e9\ud83c\udfb9"}})",
        R"({"songDataModel":{"name":"\ud83c"}})",
        R"({"songDataModel":{"name":"\udfb9x"}})",
        R"({"songDataModel":{"name":"\ud83c\u0041"}})",
        R"({"songDataModel":{"name":"\x"}})",
        R"({"songDataModel":{"name":"\u12"}})",
        R"({"songDataModel":{"name":"\u12G4"}})",
        "{\"songDataModel\":{\"name\":\"tab\there\"}}",
        "{\"songDataModel\":{\"name\":\"caf\xC3\xA9\"}}",
        "{\"songDataModel\":{\"name\":\"bad\xC3\"}}",
        "{\"songDataModel\":{\"name\":\"\xED\xA0\x80\"}}",
        "{\"songDataModel\":{\"name\":\"\xF4\x90\x80\x80\"}}",
        "{\"songDataModel\":{\"name\":\"\xE0\x80\xAF\"}}",
        "{\"x\xC3\xA9\":1,\"BPM\":2}",
        R"({"BP\u004d":5})",
        R"({"songDataModel":{"name":5}})",
        R"({"songDataModel":{"name":"unterminated})",
        R"({"songDataModel":"x"})",
        R"({"titledata":{}})",
        R"({"titledata":[1]})",
        R"({"titledata":[{"notes":[{"nodeID":1.5}]}]})",
    };
    for (const char* text : cases) ExpectSameReading(text);
    using namespace std::string_view_literals;
    for (std::string_view text : {"{}\0xyz"sv, "{\"BPM\":1}  \0 ]"sv, "{\"BPM\":1\0}"sv, "\0{}"sv,
                                  "{\"songDataModel\":{\"name\":\"a\0b\"}}"sv, "{\"BPM\":tr\0ue}"sv})
        ExpectSameReading(text);
}

TEST(TileSetReaderTest, NestingLimitMatches) {
    for (int depth : {510, 511, 512, 513}) {
        std::string deep = R"({"x":)" + std::string(static_cast<std::size_t>(depth - 1), '[') +
                           std::string(static_cast<std::size_t>(depth - 1), ']') + "}";
        ExpectSameReading(deep);
    }
}

TEST(TileSetReaderTest, MutatedDocumentsReadLikeThePlainRecordReader) {
    const std::string seed =
        R"({"songDataModel":{"ID":7,"name":"Caf\u00e9 \ud83c\udfb9","storeID":"s","version":3,"maxBPM":160.5,)"
        R"("speedPerStar":[1,1.25],"type":2},"titledata":[{"notes":[{"timeAppear":0.1,"nodeID":60,"duration":0.5,)"
        R"("durationInTick":96,"tickAppear":96,"volume":0.75}],"type":1,"subType":9,"soundDelay":0.25,)"
        R"("startTime":1e-3,"startTimeInTicks":96.0,"durationInTicks":-96,"duration":0.5,"score":2},null,{}],)"
        R"("BPM":120,"tickPerQuarterNote":480,"denominator":2,"extra":[true,false,null,"x"]})";
    const std::string alphabet = "{}[],:\"\\u0123456789.-+eE nulltruefalse\xC3\xA9\xED\xF0";
    std::mt19937 random(12345);
    for (int round = 0; round < 20000; ++round) {
        std::string text = seed;
        const int edits = 1 + static_cast<int>(random() % 3);
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const std::size_t at = random() % text.size();
            const char c = alphabet[random() % alphabet.size()];
            switch (random() % 3) {
                case 0: text[at] = c; break;
                case 1: text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), c); break;
                default: text.erase(at, 1 + random() % 4); break;
            }
        }
        ExpectSameReading(text);
        if (testing::Test::HasFailure()) break;
    }
}

// A set of many tiles read in slices: the same tiles, or the same fault with the same position, as the
// reading in one piece, wherever a fault or the end of the text falls.
TEST(TileSetReaderTest, SlicedReadingOfABigSetMatchesTheWholeReading) {
    std::string tiles;
    for (int t = 0; t < 400; ++t) {
        if (t) tiles += ',';
        tiles += R"({"notes":[{"timeAppear":)" + std::to_string(t) + R"(.5,"nodeID":60,"tickAppear":)" +
                 std::to_string(t * 96) + R"(}],"type":1,"startTime":)" + std::to_string(t) + ".5}";
    }
    const std::string head = R"({"songDataModel":{"storeID":"big","version":4},"titledata":[)";
    const std::string good = head + tiles + R"(],"BPM":120,"tickPerQuarterNote":480,"denominator":2})";
    int slices = 0;
    std::string error;
    const std::optional<SongTileData> sliced = ReadInSlices(good, &error, &slices);
    ASSERT_TRUE(sliced) << error;
    EXPECT_GE(slices, 400 / TileSetReader::STEPS_PER_CLOCK_READ);
    EXPECT_EQ(sliced->titledata->size(), 400u);
    EXPECT_EQ(sliced->BPM, 120.0f);
    EXPECT_EQ(sliced->titledata->at(399).notes.at(0).tickAppear, 399 * 96);
    ExpectSameReading(good);

    std::string faulty = good;
    faulty.replace(faulty.find(R"("type":1,"startTime":250.5)"), 8, R"("type":"x")");
    ExpectSameReading(faulty);
    std::string wholeError;
    EXPECT_FALSE(ReadTileSet(faulty, &wholeError));
    EXPECT_NE(wholeError.find("titledata[250].type"), std::string::npos) << wholeError;

    for (std::size_t cut : {head.size() - 1, head.size(), head.size() + 5000, good.size() / 2, good.size() - 1})
        ExpectSameReading(std::string_view(good).substr(0, cut));
    ExpectSameReading(good + "]");
    ExpectSameReading(head + tiles + "," + R"(,"BPM":1})");
}

}  // namespace
}  // namespace Kesto::Orvane
