// The player's own songs: added, renamed and deleted, kept across restarts, read back by the song
// loader, and left out of the star totals that unlock catalogue songs.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "data/high_score_manager.h"
#include "data/level_loader.h"
#include "data/message_bus.h"
#include "data/profile_helper.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/world.h"
#include "song/save_binary_song_data_system.h"
#include "songimport/midi_analysis.h"
#include "songimport/own_songs.h"
#include "tests/songimport/midi_writer.h"

namespace {

using namespace Kesto::Orvane;
using SongImportTest::Bytes;
using SongImportTest::MidiFile;
using SongImportTest::MidiTrack;

// Prepared tiles of a small two-track song, as the import makes them.
SongTileData SmallTileSet() {
    MidiTrack sound;
    sound.Tempo(0, 400000).Run(0, 8, 480, 480, 48);
    MidiTrack melody;
    melody.Run(0, 8, 480, 480, 72);
    const std::vector<std::uint8_t> bytes = Bytes(MidiFile(1, {sound, melody}));
    ImportProblem problem;
    const std::optional<MidiAnalysis> analysis = AnalyseMidi(bytes, problem);
    EXPECT_TRUE(analysis);
    const ImportChoice choice = DefaultChoice(*analysis);
    const std::optional<ImportPlan> plan = MakePlan(*analysis, choice, problem);
    EXPECT_TRUE(plan);
    SongTileData set = TileSetOf(*plan, PrepareTiles(plan->tileNotes, plan->playbackNotes, plan->window));
    set.songDataModel = std::make_shared<SongDataModel>();
    set.songDataModel->tickPerTile = plan->tickPerTile;
    return set;
}

// A clock that moves on a millisecond each time it is read, so every slice of reading spends its budget.
class TickingClock final : public Engine::IClock {
public:
    double Realtime() const override { return now += 0.001; }
    std::int64_t UnixSeconds() const override { return 1767225600; }

private:
    mutable double now = 0.0;
};

class OwnSongsTest : public ::testing::Test {
protected:
    OwnSongsTest() {
        std::random_device random;
        folder = std::filesystem::temp_directory_path() / ("orvane-own-" + std::to_string(random()));
        std::filesystem::create_directories(folder);
        Restart();
    }
    ~OwnSongsTest() override {
        world.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    // A new world on the same data folder: the game started again.
    void Restart(Engine::IClock* clock = nullptr) {
        world.reset();
        Engine::WorldOptions options;
        options.dataFolder = folder;
        options.clock = clock;
        world = std::make_unique<Engine::World>(options);
    }
    OwnSongs& Songs() { return OwnSongs::Instance(); }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path folder;
    std::unique_ptr<Engine::World> world;
};

TEST_F(OwnSongsTest, SongsAreAddedRenamedAndDeletedAndSurviveARestart) {
    int changes = 0;
    Engine::Subscription watch = Songs().OnChanged.Subscribe([&changes] { ++changes; });
    const std::optional<OwnSongEntry> first = Songs().Add(SmallTileSet(), "  My tune ", "Me", "/home/me/tune.mid");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->ID, OWN_SONG_FIRST_ID);
    EXPECT_EQ(first->storeID, "own_1000000");
    EXPECT_EQ(first->name, "My tune");
    EXPECT_EQ(first->tickPerTile, 480);
    EXPECT_TRUE(IsOwnSongStoreID(first->storeID));
    EXPECT_EQ(Files(), (std::vector<std::string>{"own_1000000.bytes", OwnSongs::FILE_NAME}));

    EXPECT_FALSE(Songs().Rename(first->storeID, "   "));
    EXPECT_FALSE(Songs().Rename("own_42", "Nobody"));
    EXPECT_TRUE(Songs().Rename(first->storeID, "Evening tune"));
    const std::optional<OwnSongEntry> second = Songs().Add(SmallTileSet(), "", "", "https://example.test/b.mid");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->name, second->storeID);  // a blank name falls back to the store id
    EXPECT_EQ(changes, 2 + 1);
    watch.Reset();

    Restart();
    ASSERT_EQ(Songs().List().size(), 2u);
    const OwnSongEntry kept = Songs().List()[0];
    EXPECT_EQ(kept.name, "Evening tune");
    EXPECT_EQ(kept.author, "Me");
    const std::shared_ptr<SongDataModel> song = OwnSongs::SongData(kept);
    EXPECT_EQ(song->storeID, kept.storeID);
    EXPECT_EQ(song->tickPerTile, 480);
    EXPECT_GT(song->maxBPM, 0.0f);
    const std::optional<SongTileData> tiles = Songs().LoadTiles(kept.storeID);
    ASSERT_TRUE(tiles);
    EXPECT_EQ(tiles->titledata->size(), SmallTileSet().titledata->size());
    EXPECT_FLOAT_EQ(tiles->BPM, 150.0f);
    EXPECT_EQ(tiles->songDataModel->version, kept.version);

    EXPECT_TRUE(Songs().Remove(kept.storeID));
    EXPECT_FALSE(Songs().Remove(kept.storeID));
    Restart();
    ASSERT_EQ(Songs().List().size(), 1u);
    EXPECT_EQ(Files(), (std::vector<std::string>{"own_1000001.bytes", OwnSongs::FILE_NAME}));
    // IDs are never reused, even after the newest song is deleted.
    EXPECT_TRUE(Songs().Remove("own_1000001"));
    const std::optional<OwnSongEntry> third = Songs().Add(SmallTileSet(), "Third", "", "x.mid");
    ASSERT_TRUE(third);
    EXPECT_EQ(third->ID, OWN_SONG_FIRST_ID + 2);
}

TEST_F(OwnSongsTest, ABadListIsSetAsideAndEntriesThatNameOtherFilesAreDropped) {
    Engine::LogCapture log;
    ASSERT_TRUE(Engine::Files::WriteAtomic(folder / OwnSongs::FILE_NAME, "{not json"));
    EXPECT_TRUE(Songs().List().empty());
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "Own songs list unreadable"));
    ASSERT_TRUE(Songs().Add(SmallTileSet(), "After", "", "a.mid"));

    // The list was lost, but the tile file of the song added after it is still there: its ID is not reused.
    Restart();
    Engine::Files::SetAside(folder / OwnSongs::FILE_NAME);
    const std::optional<OwnSongEntry> fresh = Songs().Add(SmallTileSet(), "Fresh", "", "f.mid");
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->ID, OWN_SONG_FIRST_ID + 1);

    Restart();
    OwnSongsData forged;
    forged.songs.push_back({.ID = 5, .storeID = "../settings", .name = "Bad", .fileName = "../settings.bytes"});
    forged.songs.push_back({.ID = 6, .storeID = "own_6", .name = "Bad too", .fileName = "/etc/passwd"});
    forged.songs.push_back({.ID = 7, .storeID = "own_7", .name = "Good", .fileName = "own_7.bytes"});
    ASSERT_TRUE(Engine::Files::WriteAtomic(folder / OwnSongs::FILE_NAME, Engine::Json::WriteRecord(forged)));
    ASSERT_EQ(Songs().List().size(), 1u);
    EXPECT_EQ(Songs().List()[0].name, "Good");
    EXPECT_FALSE(Songs().Remove("../settings"));
}

TEST_F(OwnSongsTest, ATileSetWithoutTilesIsRefusedAndLeavesNoFile) {
    SongTileData empty = SmallTileSet();
    empty.titledata->clear();
    EXPECT_FALSE(Songs().Add(empty, "Nothing", "", "n.mid"));
    EXPECT_TRUE(Files().empty());
}

TEST_F(OwnSongsTest, OwnSongsKeepTheirBestResultsButNeverCountTowardsTheStarTotals) {
    Kesto::Utils::MessageBus::Instance().Initialize();
    ProfileHelper::Instance().InitializeUserData();
    HighScoreManager& scores = HighScoreManager::Instance();
    scores.Initialize();
    const std::optional<OwnSongEntry> own = Songs().Add(SmallTileSet(), "Mine", "", "m.mid");
    ASSERT_TRUE(own);
    EXPECT_TRUE(scores.UpdateHighScore(own->storeID, 3, ScoreType::Star));
    EXPECT_TRUE(scores.UpdateHighScore(own->storeID, 2, ScoreType::Crown));
    EXPECT_TRUE(scores.UpdateHighScore("fur_elise", 2, ScoreType::Star));
    EXPECT_EQ(scores.GetHighScore(own->storeID, ScoreType::Star), 3);
    EXPECT_EQ(scores.TotalStars(), 2);
    EXPECT_EQ(scores.TotalCrowns(), 0);

    EXPECT_TRUE(Songs().Remove(own->storeID));
    EXPECT_EQ(scores.GetHighScore(own->storeID, ScoreType::Star), 0);
    EXPECT_EQ(scores.GetHighScore("fur_elise", ScoreType::Star), 2);
}

TEST_F(OwnSongsTest, TheSongLoaderReadsAnOwnSongFromItsTileFileOnALaterFrame) {
    const std::optional<OwnSongEntry> own = Songs().Add(SmallTileSet(), "Mine", "", "m.mid");
    ASSERT_TRUE(own);
    auto missing = std::make_shared<SongDataModel>(*OwnSongs::SongData(*own));
    missing->storeID = "own_999";
    struct Case {
        const char* name;
        std::shared_ptr<SongDataModel> song;
        bool parsed;
    };
    const Case cases[] = {{"own song", OwnSongs::SongData(*own), true}, {"no tile file", missing, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelLoader loader;
        int parsedCount = 0;
        std::vector<std::string> errors;
        std::shared_ptr<LevelDataModel> level;
        Engine::Subscription a = loader.OnSongParsed.Subscribe([&](bool ok, std::shared_ptr<LevelDataModel> l) {
            parsedCount += ok ? 1 : 100;
            level = std::move(l);
        });
        Engine::Subscription b =
            loader.OnDownloadSongError.Subscribe([&](const std::string& e) { errors.push_back(e); });
        loader.DownLoadAndCacheSongData(c.song);
        EXPECT_EQ(parsedCount, 0);
        EXPECT_TRUE(errors.empty());
        for (int i = 0; i < 3; ++i) world->Step();
        if (c.parsed) {
            EXPECT_EQ(parsedCount, 1);
            ASSERT_TRUE(level);
            EXPECT_EQ(level->songData, c.song);
            EXPECT_FLOAT_EQ(level->BPM, 150.0f);
            EXPECT_EQ(level->tickPerQuarterNote, 480);
            EXPECT_TRUE(errors.empty());
        } else {
            EXPECT_EQ(parsedCount, 0);
            EXPECT_EQ(errors.size(), 1u);
        }
    }
}

// A big own song is read a slice a frame: progress is reported on the way, the tiles handed on are the
// file's, and a song asked for meanwhile replaces it.
TEST_F(OwnSongsTest, ABigOwnSongIsReadAcrossFramesAndALaterChoiceReplacesIt) {
    TickingClock clock;
    Restart(&clock);
    SongTileData big = SmallTileSet();
    const TileList pattern = *big.titledata;
    big.titledata = std::make_shared<TileList>();
    for (int round = 0; big.titledata->size() < 3000; ++round)
        for (TileData tile : pattern) {
            tile.startTime += static_cast<float>(round) * 4.0f;
            big.titledata->push_back(std::move(tile));
        }
    const std::optional<OwnSongEntry> bigSong = Songs().Add(big, "Big", "", "big.mid");
    const std::optional<OwnSongEntry> smallSong = Songs().Add(SmallTileSet(), "Small", "", "small.mid");
    ASSERT_TRUE(bigSong && smallSong);

    LevelLoader loader;
    std::vector<float> progress;
    std::vector<std::shared_ptr<LevelDataModel>> parsed;
    Engine::Subscription a = loader.OnDownloadSongProgress.Subscribe([&](float p) { progress.push_back(p); });
    Engine::Subscription b = loader.OnSongParsed.Subscribe([&](bool ok, std::shared_ptr<LevelDataModel> l) {
        EXPECT_TRUE(ok);
        parsed.push_back(std::move(l));
    });
    const auto bigData = OwnSongs::SongData(*bigSong);
    loader.DownLoadAndCacheSongData(bigData);
    int frames = 0;
    for (; parsed.empty() && frames < 600; ++frames) world->Step();
    ASSERT_EQ(parsed.size(), 1u);
    EXPECT_GT(frames, 4);
    ASSERT_GE(progress.size(), 4u);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end())) << "progress goes back";
    EXPECT_GT(progress.front(), 0.0f);
    EXPECT_LT(progress[progress.size() - 2], 1.0f);
    EXPECT_EQ(progress.back(), 1.0f);
    EXPECT_EQ(parsed[0]->songData, bigData);
    ASSERT_TRUE(loader.ownTileSet);
    const auto inOnePiece = SaveBinarySongDataSystem::LoadTileData(folder, bigData->storeID);
    ASSERT_TRUE(inOnePiece);
    EXPECT_EQ(SaveBinarySongDataSystem::TileFileText(*loader.ownTileSet),
              SaveBinarySongDataSystem::TileFileText(*inOnePiece));
    EXPECT_EQ(loader.ownTileSet->titledata->size(), big.titledata->size());

    parsed.clear();
    loader.DownLoadAndCacheSongData(bigData);
    for (int i = 0; i < 2; ++i) world->Step();
    const auto smallData = OwnSongs::SongData(*smallSong);
    loader.DownLoadAndCacheSongData(smallData);
    for (int i = 0; i < 600 && parsed.empty(); ++i) world->Step();
    for (int i = 0; i < 60; ++i) world->Step();
    ASSERT_EQ(parsed.size(), 1u);
    EXPECT_EQ(parsed[0]->songData, smallData);
    EXPECT_EQ(loader.ownTileSet->titledata->size(), SmallTileSet().titledata->size());
}

}  // namespace
