#include "song/save_binary_song_data_system.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "engine/json.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "song/song_json.h"

namespace Kesto::Orvane {
namespace {

namespace fs = std::filesystem;

SongTileData SmallSet() {
    auto song = std::make_shared<SongDataModel>();
    song->ID = 7;
    song->name = "Ode";
    song->author = "B";
    song->storeID = "ode";
    song->version = 3;
    song->starsToUnlock = 2;
    song->maxBPM = 160.0f;
    song->tickPerTile = 96;
    song->speedModifier = 1.1f;
    song->type = SongItemType::Hot;
    NoteData note;
    note.timeAppear = 0.1f;
    note.nodeID = 60;
    note.duration = 0.5f;
    note.durationInTick = 96;
    note.tickAppear = 96;
    note.volume = 0.75f;
    TileData tile;
    tile.notes = {note};
    tile.type = TileType::Normal;
    tile.subType = TileType::Dual;
    tile.soundDelay = 0.25f;
    tile.startTime = 0.1f;
    tile.startTimeInTicks = 96.0f;
    tile.durationInTicks = 96;
    tile.duration = 0.5f;
    SongTileData set;
    set.songDataModel = song;
    set.titledata = std::make_shared<TileList>(TileList{tile});
    set.BPM = 120.0f;
    set.tickPerQuarterNote = 480;
    set.denominator = 2;
    return set;
}

constexpr const char* SMALL_SET_TEXT =
    R"({"songDataModel":{"ID":7,"name":"Ode","author":"B","songURL":"","storeID":"ode","version":3,)"
    R"("pricePrimary":0,"starsToUnlock":2,"maxBPM":160.0,"tickPerTile":96,"speedModifier":1.1,"speedPerStar":[],)"
    R"("type":1},"titledata":[{"notes":[{"timeAppear":0.1,"nodeID":60,"duration":0.5,"durationInTick":96,)"
    R"("tickAppear":96,"volume":0.75}],"type":1,"subType":9,"soundDelay":0.25,"startTime":0.1,)"
    R"("startTimeInTicks":96.0,"durationInTicks":96,"duration":0.5,"score":0}],"BPM":120.0,)"
    R"("tickPerQuarterNote":480,"denominator":2})";

class TileFileTest : public testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("orvane-tiles-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    void WriteRaw(const std::string& name, const std::string& bytes) {
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }
    std::string ReadRaw(const std::string& name) {
        std::ifstream in(folder / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    fs::path folder;
};

void ExpectSameSet(const SongTileData& read, const SongTileData& written) {
    ASSERT_TRUE(read.songDataModel && read.titledata);
    EXPECT_EQ(Engine::Json::WriteRecord(read), Engine::Json::WriteRecord(written));
    EXPECT_EQ(*read.titledata, *written.titledata);
}

TEST(SongRecordTest, DefaultsAndTheDocumentOfADefaultTile) {
    const TileData tile;
    EXPECT_EQ(tile.type, TileType::Empty);
    EXPECT_EQ(tile.subType, TileType::Normal);
    EXPECT_EQ(Engine::Json::WriteRecord(tile),
              R"({"notes":[],"type":0,"subType":1,"soundDelay":0.0,"startTime":0.0,"startTimeInTicks":0.0,)"
              R"("durationInTicks":0,"duration":0.0,"score":0})");
    // Absent records and lists are written as their defaults.
    EXPECT_EQ(Engine::Json::WriteRecord(SongTileData{}),
              R"({"songDataModel":{"ID":0,"name":"","author":"","songURL":"","storeID":"","version":0,)"
              R"("pricePrimary":0,"starsToUnlock":0,"maxBPM":0.0,"tickPerTile":0,"speedModifier":0.0,)"
              R"("speedPerStar":[],"type":0},"titledata":[],"BPM":0.0,"tickPerQuarterNote":0,"denominator":0})");
    EXPECT_EQ(Engine::Json::WriteRecord(LevelDataModel{}),
              R"({"songData":{"ID":0,"name":"","author":"","songURL":"","storeID":"","version":0,)"
              R"("pricePrimary":0,"starsToUnlock":0,"maxBPM":0.0,"tickPerTile":0,"speedModifier":0.0,)"
              R"("speedPerStar":[],"type":0},"playbackData":[],"noteData":[],"BPM":0.0,"tickPerQuarterNote":0,)"
              R"("denominator":0})");
}

TEST(SongRecordTest, DocumentIsCompactInMemberOrder) {
    EXPECT_EQ(SaveBinarySongDataSystem::PackagedText(SmallSet()), SMALL_SET_TEXT);
    EXPECT_EQ(SaveBinarySongDataSystem::TileFileText(SmallSet()), SMALL_SET_TEXT);
}

TEST(SongRecordTest, ReadingTakesAnyOrderIgnoresUnknownMembersAndKeepsDefaults) {
    const auto read = SaveBinarySongDataSystem::ParseDocument(
        R"({"denominator":3,"extra":{"a":[1,2]},"titledata":[{"type":7,"startTime":1.5},{}],)"
        R"("songDataModel":{"version":4,"speedPerStar":[1,1.5]}})");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->denominator, 3);
    EXPECT_EQ(read->BPM, 0.0f);
    EXPECT_EQ(read->songDataModel->version, 4);
    ASSERT_TRUE(read->songDataModel->speedPerStar);
    EXPECT_EQ(*read->songDataModel->speedPerStar, (std::vector<float>{1.0f, 1.5f}));
    ASSERT_EQ(read->titledata->size(), 2u);
    EXPECT_EQ((*read->titledata)[0].type, TileType::LongNote);
    EXPECT_EQ((*read->titledata)[0].subType, TileType::Normal);
    EXPECT_TRUE((*read->titledata)[0].notes.empty());
    EXPECT_EQ((*read->titledata)[1], TileData{});

    // Missing records and lists are present, with their defaults; an empty speed table is absent.
    const auto bare = SaveBinarySongDataSystem::ParseDocument(R"({"songDataModel":{"speedPerStar":[]}})");
    ASSERT_TRUE(bare && bare->songDataModel && bare->titledata);
    EXPECT_EQ(bare->songDataModel->speedPerStar, nullptr);
    EXPECT_TRUE(bare->titledata->empty());
    const auto empty = SaveBinarySongDataSystem::ParseDocument("{}");
    ASSERT_TRUE(empty && empty->songDataModel && empty->titledata);
}

TEST(SongRecordTest, FloatsReadBackTheSame32BitValue) {
    std::mt19937 random(3);
    SongTileData set = SmallSet();
    TileList& tiles = *set.titledata;
    for (int n = 0; n < 500; ++n) {
        std::uint32_t bits = random();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value)) continue;
        TileData tile;
        tile.startTime = value;
        tile.soundDelay = static_cast<float>(n) / 3.0f;
        tile.notes.push_back(NoteData{value, 1, -value, 2, 3, 1.0f / 127.0f});
        tiles.push_back(tile);
    }
    const auto read = SaveBinarySongDataSystem::ParseDocument(SaveBinarySongDataSystem::PackagedText(set));
    ASSERT_TRUE(read);
    ExpectSameSet(*read, set);
}

TEST(SongRecordTest, WrongTypesFailTheDocument) {
    for (const char* text : {R"({"BPM":"fast"})", R"({"titledata":{}})", R"({"titledata":[{"type":1.5}]})",
                             R"({"songDataModel":[]})", R"({"songDataModel":{"speedPerStar":[true]}})", "[]",
                             R"({"titledata":[{"notes":[{"nodeID":"x"}]}]})", "{", ""}) {
        std::string error;
        EXPECT_FALSE(SaveBinarySongDataSystem::ParseDocument(text, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST_F(TileFileTest, SaveAndLoadRoundTripAndASecondSaveReplacesTheFirst) {
    const SongTileData set = SmallSet();
    EXPECT_FALSE(SaveBinarySongDataSystem::IsTileDataExist(folder, "ode"));
    EXPECT_FALSE(SaveBinarySongDataSystem::LoadTileData(folder, "ode"));
    ASSERT_TRUE(SaveBinarySongDataSystem::SaveTileData(folder, set, "ode"));
    EXPECT_EQ(SaveBinarySongDataSystem::GetSavePath(folder, "ode"), folder / "ode.bytes");
    EXPECT_TRUE(SaveBinarySongDataSystem::IsTileDataExist(folder, "ode"));
    EXPECT_EQ(ReadRaw("ode.bytes"), SMALL_SET_TEXT);
    const auto read = SaveBinarySongDataSystem::LoadTileData(folder, "ode");
    ASSERT_TRUE(read);
    ExpectSameSet(*read, set);

    SongTileData second;
    second.BPM = 90.0f;
    ASSERT_TRUE(SaveBinarySongDataSystem::SaveTileData(folder, second, "ode"));
    const auto again = SaveBinarySongDataSystem::LoadTileData(folder, "ode");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->BPM, 90.0f);
    EXPECT_TRUE(again->titledata->empty());
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator{}), 1);
}

TEST_F(TileFileTest, TileFilesAreAsciiWhilePackagedDocumentsKeepUtf8) {
    SongTileData set = SmallSet();
    set.songDataModel->name = "F\xC3\xBCr Elise \xE2\x99\xAA \xF0\x9F\x8E\xB9!";  // u-umlaut, a note sign, a piano
    ASSERT_TRUE(SaveBinarySongDataSystem::SaveTileData(folder, set, "elise"));
    const std::string bytes = ReadRaw("elise.bytes");
    EXPECT_NE(bytes.find(R"("name":"F?r Elise ? ?!")"), std::string::npos) << bytes;
    for (const char c : bytes) EXPECT_LT(static_cast<unsigned char>(c), 128u);
    const auto read = SaveBinarySongDataSystem::LoadTileData(folder, "elise");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->songDataModel->name, "F?r Elise ? ?!");
    EXPECT_EQ(*read->titledata, *set.titledata);

    // Bytes above 127 in a tile file read as '?'.
    WriteRaw("raw.bytes", "{\"songDataModel\":{\"author\":\"A\xE9\xFF\"},\"BPM\":60}");
    const auto raw = SaveBinarySongDataSystem::LoadTileData(folder, "raw");
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->songDataModel->author, "A??");
    EXPECT_EQ(raw->BPM, 60.0f);

    const std::string packaged = SaveBinarySongDataSystem::PackagedText(set);
    const auto fromResource = SaveBinarySongDataSystem::LoadTileDataFromResource(
        "elise", [&](const std::string& path) -> std::optional<std::string> {
            if (path == "songs/elise") return packaged;
            return std::nullopt;
        });
    ASSERT_TRUE(fromResource);
    EXPECT_EQ(fromResource->songDataModel->name, set.songDataModel->name);
}

TEST_F(TileFileTest, InvalidOrMissingDocumentsCountAsAbsentWithOneLogLine) {
    Engine::LogCapture log;
    WriteRaw("broken.bytes", R"({"titledata":[{"type":1},)");
    EXPECT_FALSE(SaveBinarySongDataSystem::LoadTileData(folder, "broken"));
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "broken.bytes"));

    log.Clear();
    const ResourceTextLoader loader = [](const std::string& path) -> std::optional<std::string> {
        if (path == "songs/bad") return std::string("not json");
        if (path == "songs/wrong") return std::string(R"({"BPM":[]})");
        return std::nullopt;
    };
    EXPECT_FALSE(SaveBinarySongDataSystem::LoadTileDataFromResource("bad", loader));
    EXPECT_FALSE(SaveBinarySongDataSystem::LoadTileDataFromResource("wrong", loader));
    EXPECT_EQ(log.Lines().size(), 2u);
    log.Clear();
    EXPECT_FALSE(SaveBinarySongDataSystem::LoadTileDataFromResource("1234", loader));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].message, "NULLLL: 1234");
}

// A big tile set read across frames, from a tile file and from a packaged file: the file a chunk at a
// time, then the document a slice at a time, with the same result and the same fault as a load in one
// piece (a tile file's bytes above 127 read as '?', a packaged file loses its byte order mark).
TEST_F(TileFileTest, LoadsAcrossFramesGiveWhatALoadInOnePieceGives) {
    SongTileData set = SmallSet();
    set.songDataModel->name = "F\xC3\xBCr Elise";
    const TileData tile = set.titledata->front();
    set.titledata->assign(6000, tile);
    ASSERT_TRUE(SaveBinarySongDataSystem::SaveTileData(folder, set, "big"));
    ASSERT_GT(fs::file_size(folder / "big.bytes"), 4 * TileSetLoad::CHUNK_BYTES);
    fs::create_directories(folder / "assets" / "songs");
    const std::string packaged = SaveBinarySongDataSystem::PackagedText(set);
    std::ofstream(folder / "assets" / "songs" / "big.json", std::ios::binary) << "\xEF\xBB\xBF" << packaged;
    std::ofstream(folder / "assets" / "songs" / "cut.json", std::ios::binary)
        << "\xEF\xBB\xBF" << packaged.substr(0, packaged.size() - 20);
    WriteRaw("cut.bytes", ReadRaw("big.bytes").substr(0, 300000) + "\xFF");
    const Engine::Resources resources(folder / "assets");
    const ResourceTextLoader loadText = [&resources](const std::string& path) { return resources.LoadText(path); };

    // Read with a clock that says each look at it used up the budget: the smallest slices there are.
    const std::function<double()> spent = [] {
        static double now = 0.0;
        return now += 1.0;
    };
    const auto inSlices = [&spent](std::optional<TileSetLoad> load, int& slices) -> std::optional<SongTileData> {
        EXPECT_TRUE(load);
        if (!load) return std::nullopt;
        slices = 1;
        float progress = load->Progress();
        while (!load->ReadFor(0.5, spent)) {
            ++slices;
            EXPECT_GE(load->Progress(), progress);
            progress = load->Progress();
        }
        EXPECT_EQ(load->Progress(), 1.0f);
        return load->Finish();
    };
    struct Case {
        const char* name;
        std::function<std::optional<TileSetLoad>()> start;
        std::function<std::optional<SongTileData>()> whole;
    };
    const Case cases[] = {
        {"tile file", [&] { return SaveBinarySongDataSystem::StartLoadTileData(folder, "big"); },
         [&] { return SaveBinarySongDataSystem::LoadTileData(folder, "big"); }},
        {"cut tile file", [&] { return SaveBinarySongDataSystem::StartLoadTileData(folder, "cut"); },
         [&] { return SaveBinarySongDataSystem::LoadTileData(folder, "cut"); }},
        {"packaged", [&] { return SaveBinarySongDataSystem::StartLoadTileDataFromResource("big", resources); },
         [&] { return SaveBinarySongDataSystem::LoadTileDataFromResource("big", loadText); }},
        {"cut packaged", [&] { return SaveBinarySongDataSystem::StartLoadTileDataFromResource("cut", resources); },
         [&] { return SaveBinarySongDataSystem::LoadTileDataFromResource("cut", loadText); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::LogCapture log;
        int slices = 0;
        const std::optional<SongTileData> sliced = inSlices(c.start(), slices);
        const auto slicedLog = log.Lines();
        log.Clear();
        const std::optional<SongTileData> whole = c.whole();
        EXPECT_GE(slices, 3);
        ASSERT_EQ(sliced.has_value(), whole.has_value());
        ASSERT_EQ(slicedLog.size(), log.Lines().size());
        for (std::size_t k = 0; k < slicedLog.size(); ++k) EXPECT_EQ(slicedLog[k].message, log.Lines()[k].message);
        if (!whole) continue;
        ExpectSameSet(*sliced, *whole);
        EXPECT_EQ(sliced->titledata->size(), 6000u);
    }
    Engine::LogCapture log;
    EXPECT_FALSE(SaveBinarySongDataSystem::StartLoadTileDataFromResource("none", resources));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].message, "NULLLL: none");
}

TEST_F(TileFileTest, StoreIdsThatAreNotPlainFileNamesNameNoFile) {
    Engine::LogCapture log;
    fs::create_directories(folder / "inner");
    const fs::path inner = folder / "inner";
    WriteRaw("secret.bytes", "{}");
    int loaderCalls = 0;
    const ResourceTextLoader loader = [&](const std::string&) -> std::optional<std::string> {
        ++loaderCalls;
        return std::string("{}");
    };
    for (const char* name : {"../secret", "..", ".", "", ".hidden", "a/b", "a\\b", "/tmp/x", "x\n", "na\xC3\xAFve"}) {
        EXPECT_FALSE(SaveBinarySongDataSystem::IsSafeName(name)) << name;
        EXPECT_FALSE(SaveBinarySongDataSystem::SaveTileData(inner, SmallSet(), name)) << name;
        EXPECT_FALSE(SaveBinarySongDataSystem::LoadTileData(inner, name)) << name;
        EXPECT_FALSE(SaveBinarySongDataSystem::IsTileDataExist(inner, name)) << name;
        EXPECT_TRUE(SaveBinarySongDataSystem::GetSavePath(inner, name).empty()) << name;
        EXPECT_FALSE(SaveBinarySongDataSystem::LoadTileDataFromResource(name, loader)) << name;
    }
    EXPECT_EQ(loaderCalls, 0);
    EXPECT_TRUE(fs::is_empty(inner));
    EXPECT_EQ(ReadRaw("secret.bytes"), "{}");
    for (const char* name : {"1234", "ode_to_joy", "Song-2.v3"})
        EXPECT_TRUE(SaveBinarySongDataSystem::IsSafeName(name));
}

}  // namespace
}  // namespace Kesto::Orvane
