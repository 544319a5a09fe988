// The own-song import without the popup (orvane-import --own): its one-line report, its exit codes and
// the song it adds to a data folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "engine/files.h"
#include "engine/json.h"
#include "engine/log.h"
#include "engine/world.h"
#include "songimport/own_songs.h"
#include "tests/songimport/midi_writer.h"
#include "tools/import/song_import.h"

namespace {

namespace fs = std::filesystem;
using namespace Kesto::Orvane;
using SongImportTest::MidiFile;
using SongImportTest::MidiTrack;

class OwnImportCommandTest : public testing::Test {
protected:
    OwnImportCommandTest() {
        folder = fs::temp_directory_path() / ("orvane-own-import-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
    }
    ~OwnImportCommandTest() override {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        EXPECT_TRUE(Engine::Files::WriteAtomic(folder / name, bytes));
        return (folder / name).string();
    }
    int Run(std::vector<std::string> arguments) {
        out.clear();
        err.clear();
        return Import::Run(arguments, out, err);
    }
    std::vector<std::string> Files(const fs::path& where) const {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(where, ec)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    Engine::LogCapture log;
    fs::path folder;
    std::string out;
    std::string err;
};

// A band in one track: a melody, a bass and drums, 120 quarters a minute, eight 4/4 bars.
std::string Band() {
    MidiTrack all;
    all.Name("Track 1").Tempo(0, 500000).Program(0, 1, 33).Run(0, 32, 480, 440, 72, 0).Run(0, 16, 960, 900, 36, 1);
    for (int i = 0; i < 64; ++i) all.Note(240u * std::uint32_t(i), 30, 42, 9);
    return MidiFile(0, {all});
}

TEST_F(OwnImportCommandTest, TheReportIsOneJsonLineWithExactlyItsFieldsAndWritesNothing) {
    const std::string file = Write("Blue_Rag.mid", Band());
    ASSERT_EQ(Run({"--own", file, "--report"}), 0) << err;
    ASSERT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
    const std::optional<Engine::Json::Value> json = Engine::Json::Parse(out);
    ASSERT_TRUE(json && json->is_object()) << out;
    std::vector<std::string> keys;
    for (const auto& [key, value] : json->items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"file", "title", "format", "parts", "melody", "tickPerTile", "tiles",
                                              "pitchedNotes", "soundingNotes", "drumNotes", "songSeconds",
                                              "firstPassSeconds", "maxGapSeconds", "tilesPerSecond", "computeMs"}));
    const Engine::Json::Value& j = *json;
    EXPECT_EQ(j["title"], "Blue Rag");  // a generic track name gives way to the file's
    EXPECT_EQ(j["format"], 0);
    EXPECT_EQ(j["parts"], 3);
    EXPECT_EQ(j["melody"]["channel"], 0);
    EXPECT_EQ(j["melody"]["program"], 0);
    EXPECT_EQ(j["melody"]["drum"], false);
    EXPECT_EQ(j["melody"]["name"], "Track 1");
    EXPECT_EQ(j["tickPerTile"], 480);
    EXPECT_EQ(j["tiles"], 32);
    EXPECT_EQ(j["pitchedNotes"], 48);
    EXPECT_EQ(j["soundingNotes"], 48);
    EXPECT_EQ(j["drumNotes"], 64);
    EXPECT_NEAR(j["songSeconds"].get<double>(), 16.0, 0.1);
    EXPECT_NEAR(j["firstPassSeconds"].get<double>(), 16.0, 0.5);
    EXPECT_EQ(j["tilesPerSecond"], 2.0);
    EXPECT_GE(j["computeMs"].get<double>(), 0.0);
    EXPECT_EQ(Files(folder), std::vector<std::string>{"Blue_Rag.mid"});

    // The player's choices: another part, the hard difficulty, no drums, a tile length of their own.
    ASSERT_EQ(Run({"--own", file, "--report", "--melody", "1", "--difficulty", "hard", "--no-drums"}), 0) << err;
    std::optional<Engine::Json::Value> chosen = Engine::Json::Parse(out);
    ASSERT_TRUE(chosen);
    EXPECT_EQ((*chosen)["melody"]["program"], 33);
    EXPECT_EQ((*chosen)["tickPerTile"], 360);  // a dotted eighth: an eighth would outrun a first pass
    EXPECT_EQ((*chosen)["drumNotes"], 0);
    ASSERT_EQ(Run({"--own", file, "--report", "--tile-length", "960", "--from-bar", "2", "--to-bar", "4"}), 0) << err;
    chosen = Engine::Json::Parse(out);
    ASSERT_TRUE(chosen);
    EXPECT_EQ((*chosen)["tickPerTile"], 960);
    EXPECT_EQ((*chosen)["pitchedNotes"], 12);  // two bars: eight melody and four bass notes
    EXPECT_NEAR((*chosen)["songSeconds"].get<double>(), 3.9, 0.1);
}

TEST_F(OwnImportCommandTest, WithoutReportTheSongIsAddedToTheDataFolder) {
    const std::string file = Write("band.mid", Band());
    const fs::path data = folder / "data";
    ASSERT_EQ(Run({"--own", file, "-o", data.string()}), 0) << err;
    EXPECT_NE(out.find("added own_"), std::string::npos) << out;
    Engine::WorldOptions options;
    options.dataFolder = data;
    Engine::World world(options);
    ASSERT_EQ(OwnSongs::Instance().List().size(), 1u);
    const OwnSongEntry& entry = OwnSongs::Instance().List().front();
    EXPECT_EQ(entry.name, "band");
    EXPECT_EQ(entry.tickPerTile, 480);
    EXPECT_FLOAT_EQ(entry.maxBPM, 120.0f * 1.8f);  // 2 tiles a second may climb to 3.6
    EXPECT_FLOAT_EQ(OwnSongs::SongData(entry)->maxBPM, entry.maxBPM);
    const std::optional<SongTileData> tiles = OwnSongs::Instance().LoadTiles(entry.storeID);
    ASSERT_TRUE(tiles);
    EXPECT_EQ(tiles->titledata->size(), 32u);
}

TEST_F(OwnImportCommandTest, RefusedFilesAndBadCommandLinesSaySo) {
    MidiTrack drums;
    drums.Run(0, 16, 240, 60, 36, 9);
    const std::string drumsOnly = Write("drums.mid", MidiFile(0, {drums}));
    ASSERT_EQ(Run({"--own", drumsOnly, "--report"}), 1);
    const std::optional<Engine::Json::Value> json = Engine::Json::Parse(out);
    ASSERT_TRUE(json) << out;
    EXPECT_EQ((*json)["refused"], "import_error_no_notes");
    EXPECT_NE(err.find("refused"), std::string::npos);
    EXPECT_EQ(Run({"--own", Write("text.mid", "hello"), "--report"}), 1);
    EXPECT_EQ(Run({"--own", (folder / "missing.mid").string(), "--report"}), 1);
    const std::string band = Write("band.mid", Band());
    EXPECT_EQ(Run({"--own", band, "--report", "--from-bar", "40", "--to-bar", "41"}), 1);
    EXPECT_NE(out.find("import_error_empty_stretch"), std::string::npos) << out;

    const std::vector<std::vector<std::string>> lines = {
        {"--own"},
        {"--own", band, "--difficulty", "expert"},
        {"--own", band, "--melody", "-1"},
        {"--own", band, "--melody", "9"},
        {"--own", band, "--tile-length", "0"},
        {"--own", band, "--from-bar", "4", "--to-bar", "2"},
        {"--own", band, "--report", "--report"},
        {"--own", band, "--speed", "2"},
        {"--own", band, "extra.mid"},
    };
    for (const auto& line : lines) {
        EXPECT_EQ(Run(line), 2) << line.back();
        EXPECT_FALSE(err.empty());
    }
}

}  // namespace
