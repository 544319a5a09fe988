// The songs the game ships, checked against their sources with the real tools, and read back by the
// game's own readers.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "achievements/achievement_tables.h"
#include "data/store_data_model.h"
#include "song/midi_parser.h"
#include "song/save_binary_song_data_system.h"

namespace {

namespace fs = std::filesystem;
using namespace Kesto::Orvane;

// The environment variable wins over the path compiled in, so a built test can be pointed at
// another source tree.
fs::path SourceDir() {
    const char* dir = std::getenv("ORVANE_SOURCE_DIR");
    return dir ? fs::path(dir) : fs::path(ORVANE_TEST_SOURCE_DIR);
}

// Reads in binary mode so that byte comparisons see the file as it is. A file that cannot be
// opened gives an empty string and no error, so callers that must tell the two apart check for
// that themselves.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Quotes a path for the shell, so that a directory name with spaces stays one argument in the
// commands below.
std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// The store IDs of the catalogue, in its order.
std::vector<std::string> CatalogueSongs() {
    std::vector<std::string> ids;
    std::istringstream manifest(ReadAll(SourceDir() / "content/songs/manifest.txt"));
    for (std::string line; std::getline(manifest, line);) {
        std::istringstream cells(line);
        std::string id, storeId;
        if (!(cells >> id >> storeId) || id[0] == '#') continue;
        ids.push_back(storeId);
    }
    return ids;
}

// Runs a command and hands back what it printed on both streams.
int RunCommand(const std::string& command, std::string& output) {
    output.clear();
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    return ::pclose(pipe);
}

// Gives each test an empty scratch directory named after the process, so test processes running
// side by side do not touch each other's files. It is cleared before use as well as after, because
// a run that ended early may have left one under the same process number.
class ShippedSongs : public testing::Test {
protected:
    void SetUp() override {
        scratch_ = fs::temp_directory_path() / ("orvane_songs_" + std::to_string(::getpid()));
        fs::remove_all(scratch_);
        fs::create_directories(scratch_);
    }
    void TearDown() override { fs::remove_all(scratch_); }

    fs::path scratch_;
};

// Every packaged song is exactly what its source makes today, and nothing else is packaged.
TEST_F(ShippedSongs, AreRebuiltByteForByteFromTheirSources) {
    const fs::path out = scratch_ / "assets";
    const fs::path log = scratch_ / "build.log";
    const std::string command =
        "ORVANE_SONGBOOK=" + Quoted(ORVANE_SONGBOOK_TOOL) + " ORVANE_IMPORT=" + Quoted(ORVANE_IMPORT_TOOL) + " bash " +
        Quoted(SourceDir() / "scripts/build_songs.sh") + " --out " + Quoted(out) + " > " + Quoted(log) + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadAll(log);

    const fs::path shipped = SourceDir() / "assets";
    std::set<std::string> made;
    for (const auto& entry : fs::directory_iterator(out / "songs")) made.insert(entry.path().filename().string());
    std::set<std::string> packaged;
    for (const auto& entry : fs::directory_iterator(shipped / "songs"))
        packaged.insert(entry.path().filename().string());
    EXPECT_EQ(packaged, made) << "run scripts/build_songs.sh after changing content/songs";
    for (const std::string& name : made) {
        EXPECT_TRUE(ReadAll(out / "songs" / name) == ReadAll(shipped / "songs" / name))
            << "assets/songs/" << name << " differs from what its source makes: run scripts/build_songs.sh";
    }
    EXPECT_EQ(ReadAll(shipped / "store.csv"), ReadAll(out / "store.csv"))
        << "assets/store.csv differs from content/songs/manifest.txt: run scripts/build_songs.sh";

    // The sample content server's songs and catalogue likewise.
    const fs::path served = SourceDir() / "content/server/Tavik/Lyrastep";
    const fs::path built = out / "server/Tavik/Lyrastep";
    std::set<std::string> servedSongs, builtSongs;
    for (const auto& entry : fs::directory_iterator(served / "Songs"))
        servedSongs.insert(entry.path().filename().string());
    for (const auto& entry : fs::directory_iterator(built / "Songs"))
        builtSongs.insert(entry.path().filename().string());
    EXPECT_EQ(servedSongs, builtSongs) << "run scripts/build_songs.sh after changing content/server/songs";
    for (const std::string& name : builtSongs) {
        EXPECT_TRUE(ReadAll(served / "Songs" / name) == ReadAll(built / "Songs" / name))
            << "content/server/Tavik/Lyrastep/Songs/" << name << " differs from its source: run scripts/build_songs.sh";
    }
    EXPECT_EQ(ReadAll(served / "CSV/store.csv"), ReadAll(built / "CSV/store.csv"))
        << "the server's store.csv differs from the manifests: run scripts/build_songs.sh";
}

// The build refuses a catalogue that does not match the sources, and stops at a source with a mistake,
// so that no song is shipped half made or left out silently.
TEST_F(ShippedSongs, BuildStopsAtCatalogueAndSourceMistakes) {
    const std::string good =
        "title: Good\ncomposer: C\nid: good\ntempo: 120\nmetre: 4/4\ntile: 480\n[A]\ntap | n:4 n n:2 |\nrh | C4:4 D4 E4:2 |\n";
    const std::string row = "1 good 0 0 200 1 hot -\n";
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;  // name, content
        const char* message;                                     // empty: the build succeeds
    };
    const std::vector<Case> cases = {
        {"a good catalogue", {{"good.song", good}, {"manifest.txt", row}}, ""},
        {"a row without its source",
         {{"good.song", good}, {"manifest.txt", row + "2 gone 0 0 200 1 new -\n"}},
         "manifest names gone, but"},
        {"a source without its row",
         {{"good.song", good},
          {"extra.song",
           "title: E\ncomposer: C\nid: extra\ntempo: 120\nmetre: 4/4\ntile: 480\n"
           "[A]\ntap | n:1 |\nrh | C4:1 |\n"},
          {"manifest.txt", row}},
         "extra is not in the catalogue"},
        {"a source named after another id",
         {{"good.song", "title: G\ncomposer: C\nid: other\n" + good.substr(good.find("tempo"))}, {"manifest.txt", row}},
         "declares id 'other'"},
        {"a source that does not compile",
         {{"good.song", good.substr(0, good.find("rh")) + "rh | C4:4 D4 X4:2 |\n"}, {"manifest.txt", row}},
         "good.song:9:14: error: unknown pitch 'X4'"},
        {"a tap that makes no tile",
         {{"good.song", good.substr(0, good.find("tap")) + "tap | n:4 n:8 n:8 n:2 |\nrh | C4:4 D4:8 D4 E4:2 |\n"},
          {"manifest.txt", row}},
         "shorter than a tile"},
        {"an unknown label",
         {{"good.song", good}, {"manifest.txt", "1 good 0 0 200 1 popular -\n"}},
         "type of good must be normal, hot or new"},
        {"a short row", {{"good.song", good}, {"manifest.txt", "1 good 0 0 200\n"}}, "needs exactly 8 columns"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path songs = scratch_ / "songs";
        const fs::path out = scratch_ / "out";
        fs::remove_all(songs);
        fs::remove_all(out);
        fs::create_directories(songs);
        for (const auto& [name, content] : c.files) std::ofstream(songs / name, std::ios::binary) << content;
        const fs::path log = scratch_ / "build.log";
        const std::string command = "ORVANE_SONGBOOK=" + Quoted(ORVANE_SONGBOOK_TOOL) +
                                    " ORVANE_IMPORT=" + Quoted(ORVANE_IMPORT_TOOL) + " bash " +
                                    Quoted(SourceDir() / "scripts/build_songs.sh") + " --songs " + Quoted(songs) +
                                    " --out " + Quoted(out) + " > " + Quoted(log) + " 2>&1";
        const int status = std::system(command.c_str());
        const std::string output = ReadAll(log);
        if (std::string(c.message).empty()) {
            EXPECT_EQ(status, 0) << output;
            EXPECT_TRUE(fs::exists(out / "songs/good.json"));
            EXPECT_EQ(ReadAll(out / "store.csv"),
                      "ID,name,author,songURL,fileVersion,storeID,price,starsToUnlock,maxBPM,tickPerTile,speedModifier,"
                      "speedPerStar,type\n1,Good,C,,1,good,0,0,200,480,1,,1\n");
        } else {
            EXPECT_NE(status, 0) << output;
            EXPECT_NE(output.find(c.message), std::string::npos) << output;
            EXPECT_FALSE(fs::exists(out / "store.csv")) << "nothing is written when the build stops";
        }
    }
}

// The catalogue as the game reads it: every song has its tile set of the same version and tile length,
// can be had somehow, and can speed up; the welcome panel's song is open from the start.
TEST_F(ShippedSongs, CatalogueAndTileSetsReadBackInTheGame) {
    const fs::path assets = SourceDir() / "assets";
    StoreDataModel store;
    ASSERT_TRUE(ParseStoreData(ReadAll(assets / "store.csv"), store));
    ASSERT_FALSE(store.listAllSongs.empty());
    int open = 0;
    std::set<int> ids;
    for (const auto& song : store.listAllSongs) {
        SCOPED_TRACE(song->storeID);
        EXPECT_TRUE(ids.insert(song->ID).second) << "two songs share the ID " << song->ID;
        if (song->starsToUnlock == 0) ++open;
        if (song->starsToUnlock < 0) {
            EXPECT_GT(song->pricePrimary, 0) << "a song only bought needs a price";
        }
        const auto tiles = SaveBinarySongDataSystem::LoadTileDataFromResource(
            song->storeID, [&](const std::string& path) -> std::optional<std::string> {
                const fs::path file = assets / (path + ".json");
                if (!fs::exists(file)) return std::nullopt;
                return ReadAll(file);
            });
        ASSERT_TRUE(tiles.has_value());
        EXPECT_EQ(tiles->songDataModel->version, song->version);
        EXPECT_EQ(tiles->songDataModel->tickPerTile, song->tickPerTile);
        EXPECT_EQ(tiles->songDataModel->name, song->name);
        ASSERT_TRUE(tiles->titledata);
        EXPECT_FALSE(tiles->titledata->empty());
        EXPECT_GT(tiles->BPM, 0.0f);
        EXPECT_GT(tiles->tickPerQuarterNote, 0);
        EXPECT_GT(song->maxBPM, tiles->BPM)
            << "a song whose top tempo is its own tempo never speeds up nor awards a star";
        if (song->speedPerStar) {
            EXPECT_EQ(song->speedPerStar->size(), 6u);
        }
    }
    EXPECT_GE(open, 2);
    const auto first = store.GetSongDataModelById(2);
    ASSERT_TRUE(first) << "the welcome panel offers song 2";
    EXPECT_EQ(first->starsToUnlock, 0);
    EXPECT_EQ(first->pricePrimary, 0);
    EXPECT_FALSE(store.listHotSongs.empty());
    EXPECT_FALSE(store.listNewSongs.empty());
}

// Every song rendered through the game's synthesizer: none clips, and their loudest moments lie within
// 3 dB of each other, so no song makes the player reach for the volume.
TEST_F(ShippedSongs, SongsSoundEquallyLoudAndNeverClip) {
    std::string command = Quoted(ORVANE_LEVEL_TOOL) + " --spread 3";
    for (const std::string& id : CatalogueSongs())
        command += " " + Quoted(SourceDir() / "content/songs" / (id + ".song"));
    std::string output;
    EXPECT_EQ(RunCommand(command, output), 0) << output;
    EXPECT_EQ(output.find("clips"), std::string::npos) << output;
}

// A song's length and tiles a second, as orvane-songbook --stats gives them.
struct Figures {
    int seconds = 0;
    double tilesPerSecond = 0;
};

std::map<std::string, Figures> CatalogueFigures() {
    std::map<std::string, Figures> figures;
    const std::regex line(R"(: \d+ tiles, (\d+):(\d\d), ([0-9.]+) tiles/s)");
    for (const std::string& id : CatalogueSongs()) {
        std::string output;
        const fs::path source = SourceDir() / "content/songs" / (id + ".song");
        EXPECT_EQ(RunCommand(Quoted(ORVANE_SONGBOOK_TOOL) + " " + Quoted(source) + " --stats", output), 0) << output;
        std::smatch m;
        if (!std::regex_search(output, m, line)) {
            ADD_FAILURE() << id << ": no figures in '" << output << "'";
            continue;
        }
        figures[id] = {std::stoi(m[1]) * 60 + std::stoi(m[2]), std::stod(m[3])};
    }
    return figures;
}

StoreDataModel ShippedStore() {
    StoreDataModel store;
    EXPECT_TRUE(ParseStoreData(ReadAll(SourceDir() / "assets/store.csv"), store));
    return store;
}

// The catalogue is long enough to last, each song between a minute and a half and three and a half
// minutes, and climbs from gentle songs to hard ones: the stars that open a song, and its price,
// rise with its difficulty, and every threshold can be met with two stars on each song below it.
TEST_F(ShippedSongs, CatalogueClimbsFromEasyToHardSongs) {
    const auto figures = CatalogueFigures();
    ASSERT_GE(figures.size(), 60u);
    int total = 0, easy = 0, hard = 0;
    for (const auto& [id, f] : figures) {
        SCOPED_TRACE(id);
        EXPECT_GE(f.seconds, 90);
        EXPECT_LE(f.seconds, 210);
        total += f.seconds;
        if (f.tilesPerSecond < 2.5) ++easy;
        if (f.tilesPerSecond > 5) ++hard;
    }
    EXPECT_GE(total, 120 * 60) << "minutes of music in all";
    EXPECT_GE(easy, 12) << "songs under 2.5 tiles a second";
    EXPECT_GE(hard, 12) << "songs over 5 tiles a second";

    const StoreDataModel store = ShippedStore();
    std::vector<std::shared_ptr<SongDataModel>> ladder;  // the songs opened by stars, in the order they open
    for (const auto& song : store.listAllSongs) {
        if (song->starsToUnlock >= 0) ladder.push_back(song);
    }
    std::stable_sort(ladder.begin(), ladder.end(),
                     [](const auto& a, const auto& b) { return a->starsToUnlock < b->starsToUnlock; });
    for (std::size_t i = 0; i < ladder.size(); ++i) {
        SCOPED_TRACE(ladder[i]->storeID);
        const auto below = std::count_if(ladder.begin(), ladder.end(), [&](const auto& song) {
            return song->starsToUnlock < ladder[i]->starsToUnlock;
        });
        EXPECT_LE(ladder[i]->starsToUnlock, 2 * below) << "a new player must be able to reach the next song";
    }
    // Past the songs open from the start, a clearly harder song never opens before an easier one.
    for (const auto& a : ladder) {
        for (const auto& b : ladder) {
            if (a->starsToUnlock == 0 || b->starsToUnlock == 0) continue;
            if (figures.at(a->storeID).tilesPerSecond > figures.at(b->storeID).tilesPerSecond + 1.0) {
                EXPECT_GE(a->starsToUnlock, b->starsToUnlock) << a->storeID << " is harder than " << b->storeID;
            }
        }
    }
    // Prices rise along the ladder; a song only bought comes last and costs the most.
    std::vector<std::shared_ptr<SongDataModel>> priced;
    for (const auto& song : ladder) {
        if (song->pricePrimary > 0) priced.push_back(song);
    }
    for (const auto& song : store.listAllSongs) {
        if (song->starsToUnlock < 0) priced.push_back(song);
    }
    ASSERT_FALSE(priced.empty());
    for (std::size_t i = 1; i < priced.size(); ++i) {
        EXPECT_GE(priced[i]->pricePrimary, priced[i - 1]->pricePrimary)
            << priced[i]->storeID << " costs less than " << priced[i - 1]->storeID << ", which opens earlier";
    }
}

// No achievement asks for more songs than the catalogue can give: three stars or three crowns on a
// number of songs, or a number of songs opened by stars or bought (the songs open from the start
// are never counted).
TEST_F(ShippedSongs, AchievementsAskNoMoreSongsThanTheCatalogueHas) {
    const StoreDataModel store = ShippedStore();
    const auto songs = static_cast<int>(store.listAllSongs.size());
    const auto opened = static_cast<int>(std::count_if(store.listAllSongs.begin(), store.listAllSongs.end(),
                                                       [](const auto& song) { return song->starsToUnlock != 0; }));
    const std::map<std::string, int> reachable = {
        {"song3Stars", songs}, {"song6Stars", songs}, {"numSongPlayed", opened}};
    std::vector<std::shared_ptr<Achievement::AchievementModel>> achievements;
    Achievement::AchievementTables::ReadAchievementTable(ReadAll(SourceDir() / "assets/achievement.csv"), achievements);
    std::set<std::string> checked;
    for (const auto& achievement : achievements) {
        for (const auto& condition : achievement->listConditions) {
            const auto it = reachable.find(condition.propertyID);
            if (it == reachable.end()) continue;
            checked.insert(achievement->ID);
            EXPECT_LE(condition.targetValue, it->second) << achievement->ID << " asks for " << condition.targetValue
                                                         << " songs (" << condition.propertyID << ")";
        }
    }
    for (const char* id : {"song_three_stars_30", "virtuoso", "unlock_song_20"}) EXPECT_TRUE(checked.count(id)) << id;
}

// The menu piano plays track 1 of its song chord by chord.
TEST_F(ShippedSongs, MenuPianoSongHasChordsOnItsSecondTrack) {
    const std::string bytes = ReadAll(SourceDir() / "assets/songs/menu_piano.mid");
    ASSERT_FALSE(bytes.empty());
    MidiData midi;
    std::string error;
    // The span only views the string's bytes, so the string must outlive the call. The null
    // argument is passed just to reach the error parameter behind it.
    MidiParser::ParseNotesData(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), midi,
                               nullptr, &error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_TRUE(midi.notesData.count(1));
    // Notes struck together share one start time and fall into a single set entry, so the size
    // counts chords and not notes: five notes at one moment add one.
    std::set<float> chords;
    for (const NoteData& n : midi.notesData[1]) chords.insert(n.timeAppear);
    EXPECT_GE(chords.size(), 16u);
}

}  // namespace
