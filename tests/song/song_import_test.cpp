#include "tools/import/song_import.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "engine/json.h"
#include "engine/log.h"
#include "song/save_binary_song_data_system.h"
#include "tests/song/midi_builder.h"

namespace Kesto::Orvane::Import {
namespace {

namespace fs = std::filesystem;
using Testing::MidiBuilder;

class SongImportTest : public testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("orvane-import-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const fs::path path = folder / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }

    int Run(std::vector<std::string> arguments) {
        out.clear();
        err.clear();
        return Import::Run(arguments, out, err);
    }

    Engine::LogCapture log;
    fs::path folder;
    std::string out;
    std::string err;
};

// Playback on track 0, a note under every tile; tile notes on track 1: three single tiles (one long), a
// dual pair, a short note.
std::vector<std::uint8_t> SongFile() {
    MidiBuilder midi(480);
    midi.AddTrack()
        .Tempo(0, 600000)
        .TimeSignature(0, 3, 3)
        .NoteOn(0, 48, 80)
        .NoteOn(480, 50, 80)
        .NoteOn(480, 51, 80)
        .NoteOn(480, 52, 80)
        .NoteOn(240, 55, 80)
        .NoteOff(240, 48)
        .NoteOff(0, 50)
        .NoteOff(0, 51)
        .NoteOff(0, 52)
        .NoteOff(0, 55)
        .NoteOn(100, 53, 80)
        .NoteOff(480, 53)
        .EndOfTrack();
    midi.AddTrack()
        .NoteOn(0, 60, 100)
        .NoteOff(480, 60)
        .NoteOn(0, 62, 100)
        .NoteOff(960, 62)
        .NoteOn(0, 64, 100)
        .NoteOn(0, 67, 100)
        .NoteOff(480, 64)
        .NoteOff(0, 67)
        .NoteOn(0, 65, 100)
        .NoteOff(100, 65)
        .NoteOn(0, 60, 100)
        .NoteOff(480, 60)
        .EndOfTrack();
    return midi.Bytes();
}

TEST_F(SongImportTest, WritesThePackagedTileSetAndASummary) {
    const std::string input = Write("song.mid", SongFile());
    const std::string output = (folder / "songs" / "s1.json").string();
    ASSERT_EQ(Run({input, "-o", output, "--store-id", "s1", "--tick-per-tile", "480", "--version", "4", "--name",
                   "Wiegenlied \xC3\xBC", "--author", "J. B."}),
              0)
        << err;
    std::ifstream in(output, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto set = SaveBinarySongDataSystem::ParseDocument(text);
    ASSERT_TRUE(set);
    // Exactly the packaged form, UTF-8 kept.
    EXPECT_EQ(text, SaveBinarySongDataSystem::PackagedText(*set));
    EXPECT_EQ(set->songDataModel->name, "Wiegenlied \xC3\xBC");
    EXPECT_EQ(set->songDataModel->author, "J. B.");
    EXPECT_EQ(set->songDataModel->storeID, "s1");
    EXPECT_EQ(set->songDataModel->version, 4);
    EXPECT_EQ(set->songDataModel->tickPerTile, 480);
    EXPECT_EQ(set->BPM, 200.0f);  // 100 per quarter note, in eighths
    EXPECT_EQ(set->tickPerQuarterNote, 480);
    EXPECT_EQ(set->denominator, 3);
    const TileList& tiles = *set->titledata;
    ASSERT_EQ(tiles.size(), 5u);
    EXPECT_EQ(tiles[1].type, TileType::LongNote);
    EXPECT_EQ(tiles[2].subType, TileType::Dual);
    EXPECT_EQ(tiles[3].subType, TileType::Dual);
    EXPECT_EQ(tiles[4].startTimeInTicks, 2020.0f);  // the 100-tick note made no tile
    ASSERT_EQ(tiles[0].notes.size(), 1u);
    EXPECT_EQ(tiles[0].notes[0].nodeID, 48);

    EXPECT_NE(out.find("s1: 200 BPM (beats of 1/8), 480 ticks per quarter note, 480 ticks per tile"), std::string::npos)
        << out;
    EXPECT_NE(out.find("notes: track 0 6; track 1 6\n"), std::string::npos) << out;
    EXPECT_NE(out.find("tiles: 5 (Normal 4, LongNote 1; subtypes Normal 3, Dual 2)"), std::string::npos) << out;
    EXPECT_NE(out.find("length: 3.12 s"), std::string::npos) << out;  // 2500 ticks at 1.25 ms
}

TEST_F(SongImportTest, BadInputFailsWithAClearMessage) {
    MidiBuilder oneTrack(480);
    oneTrack.AddTrack().NoteOn(0, 60, 90).NoteOff(480, 60).EndOfTrack();
    MidiBuilder silent(480);
    silent.AddTrack().NoteOn(0, 60, 90).NoteOff(480, 60).EndOfTrack();
    silent.AddTrack().TrackName(0, "tiles").EndOfTrack();
    MidiBuilder shortNotes(480);
    shortNotes.AddTrack().NoteOn(0, 48, 90).NoteOff(960, 48).EndOfTrack();
    shortNotes.AddTrack().NoteOn(0, 60, 90).NoteOff(120, 60).NoteOn(360, 62, 90).NoteOff(120, 62).EndOfTrack();
    MidiBuilder nothingSounds(480);
    nothingSounds.AddTrack().Tempo(0, 500000).EndOfTrack();
    nothingSounds.AddTrack().NoteOn(0, 60, 90).NoteOff(480, 60).NoteOn(0, 62, 90).NoteOff(480, 62).EndOfTrack();
    MidiBuilder partlySilent(480);
    partlySilent.AddTrack().NoteOn(0, 48, 90).NoteOff(480, 48).EndOfTrack();
    partlySilent.AddTrack().NoteOn(0, 60, 90).NoteOff(480, 60).NoteOn(0, 62, 90).NoteOff(480, 62).EndOfTrack();
    std::vector<std::uint8_t> cut = SongFile();
    cut.resize(40);
    const std::string output = (folder / "out.json").string();
    struct Case {
        std::string input;
        const char* message;
    };
    const Case cases[] = {
        {(folder / "missing.mid").string(), "cannot read"},
        {Write("text.mid", {'h', 'e', 'l', 'l', 'o', '\n'}), "too short"},
        {Write("cut.mid", cut), "truncated"},
        {Write("one.mid", oneTrack.Bytes()), "no track 1"},
        {Write("silent.mid", silent.Bytes()), "has no notes"},
        {Write("short.mid", shortNotes.Bytes()), "track 1, the track whose notes become tiles, makes no tile at 480"},
        {Write("mute.mid", nothingSounds.Bytes()), "2 of the 2 tiles sound nothing: track 0"},
        {Write("gap.mid", partlySilent.Bytes()),
         "1 of the 2 tiles sound nothing: track 0, the track that sounds, "
         "has no note where they start (the first at 0.50 s, tick 480)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run({c.input, "-o", output, "--store-id", "x", "--tick-per-tile", "480"}), 1) << c.input;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(output));
    }
}

TEST_F(SongImportTest, BadCommandLinesAreRefused) {
    const std::vector<std::vector<std::string>> lines = {
        {},
        {"a.mid"},
        {"a.mid", "-o", "o.json", "--tick-per-tile", "96"},
        {"a.mid", "-o", "o.json", "--store-id", "x"},
        {"a.mid", "-o", "o.json", "--store-id", "x", "--tick-per-tile", "0"},
        {"a.mid", "-o", "o.json", "--store-id", "x", "--tick-per-tile", "9x"},
        {"a.mid", "-o", "o.json", "--store-id", "x", "--tick-per-tile", "96", "--version", "one"},
        {"a.mid", "-o", "o.json", "--store-id", "../x", "--tick-per-tile", "96"},
        {"a.mid", "-o", "o.json", "--store-id", "x", "--tick-per-tile", "96", "--speed", "2"},
        {"a.mid", "-o", "o.json", "--store-id", "x", "--tick-per-tile", "96", "--name"},
        {"a.mid", "b.mid", "-o", "o.json", "--store-id", "x", "--tick-per-tile", "96"},
        {"a.mid", "-o", "o.json", "-o", "p.json", "--store-id", "x", "--tick-per-tile", "96"},
    };
    for (const auto& line : lines) {
        EXPECT_EQ(Run(line), 2);
        EXPECT_NE(err.find("usage: orvane-import"), std::string::npos);
    }
    std::string error;
    const auto options =
        ParseArguments({"--tick-per-tile", "96", "--store-id", "id-1", "a.mid", "-o", "o.json"}, error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->input, "a.mid");
    EXPECT_EQ(options->version, 1);
    EXPECT_EQ(options->tickPerTile, 96);
}

}  // namespace
}  // namespace Kesto::Orvane::Import
