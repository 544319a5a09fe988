#include "gameplay/orvane_game_play.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/clock.h"
#include "engine/log.h"
#include "engine/world.h"
#include "song/save_binary_song_data_system.h"
#include "song/tile_preparation.h"

namespace Kesto::Orvane {
namespace {

// Real time that moves 1 ms at every reading, as if each step of work took that long.
class BusyClock final : public Engine::IClock {
public:
    double Realtime() const override { return now += 0.001; }
    std::int64_t UnixSeconds() const override { return 1767225600; }

private:
    mutable double now = 0.0;
};

NoteData Note(std::int32_t tick, std::int32_t length, std::int32_t pitch = 60) {
    NoteData note;
    note.tickAppear = tick;
    note.durationInTick = length;
    note.timeAppear = 0.001f * static_cast<float>(tick);
    note.duration = 0.001f * static_cast<float>(length);
    note.nodeID = pitch;
    return note;
}

class OrvaneGamePlayTest : public testing::Test {
protected:
    OrvaneGamePlayTest() : world(Options()) {
        node = &world.Root().AddChild("MainGame");
        gameplay = &node->AddComponent<OrvaneGamePlay>();
    }

    Engine::WorldOptions Options() {
        Engine::WorldOptions options;
        options.clock = &clock;
        return options;
    }

    std::shared_ptr<LevelDataModel> Level(std::int32_t version, std::size_t groups) {
        auto song = std::make_shared<SongDataModel>();
        song->storeID = "song42";
        song->version = version;
        song->tickPerTile = 96;
        song->speedModifier = 1.5f;
        auto level = std::make_shared<LevelDataModel>();
        level->songData = song;
        level->denominator = 3;
        level->noteData = std::make_shared<NoteList>();
        level->playbackData = std::make_shared<NoteList>();
        for (std::size_t g = 0; g < groups; ++g) {
            const auto tick = static_cast<std::int32_t>(g * 96);
            level->noteData->push_back(Note(tick, g % 5 == 0 ? 200 : 96));
            if (g % 7 == 3) level->noteData->push_back(Note(tick, 96, 64));
            level->playbackData->push_back(Note(tick, 40, 48));
            level->playbackData->push_back(Note(tick + 48, 40, 50));
        }
        return level;
    }

    void Frame() { world.Step(1.0f / 60.0f); }

    BusyClock clock;
    Engine::World world;
    Engine::Node* node = nullptr;
    OrvaneGamePlay* gameplay = nullptr;
};

TEST_F(OrvaneGamePlayTest, SetLevelDataDerivesTheTileWindowAndInstanceFollowsTheActiveScreen) {
    EXPECT_EQ(OrvaneGamePlay::Instance(), gameplay);
    EXPECT_EQ(gameplay->ticksPerTile, 96);
    EXPECT_EQ(gameplay->denominator, 2);
    auto level = Level(1, 0);
    level->songData->tickPerTile = 480;
    gameplay->SetLevelData(level);
    EXPECT_EQ(gameplay->currentLevelData, level);
    EXPECT_EQ(gameplay->ticksPerTile, 480);
    EXPECT_EQ(gameplay->denominator, 3);
    EXPECT_EQ(gameplay->speedModifier, 1.5f);
    EXPECT_EQ(gameplay->minTickPerTile, 420);
    EXPECT_EQ(gameplay->maxTickPerTile, 540);
    node->SetActive(false);
    EXPECT_EQ(OrvaneGamePlay::Instance(), nullptr);
}

TEST_F(OrvaneGamePlayTest, SetTilesDataAppliesOnlyTheCurrentVersion) {
    gameplay->SetLevelData(Level(3, 0));
    SongTileData set;
    set.songDataModel = std::make_shared<SongDataModel>();
    set.songDataModel->version = 2;
    set.songDataModel->tickPerTile = 240;
    set.titledata = std::make_shared<TileList>(3);
    set.BPM = 138.0f;
    set.tickPerQuarterNote = 480;
    set.denominator = 1;

    gameplay->SetTilesData(nullptr);
    gameplay->SetTilesData(&set);
    EXPECT_EQ(gameplay->listTilesData, nullptr);
    EXPECT_EQ(gameplay->ticksPerTile, 96);
    EXPECT_EQ(gameplay->currentLevelData->BPM, 0.0f);

    set.songDataModel->version = 3;
    gameplay->SetTilesData(&set);
    EXPECT_EQ(gameplay->listTilesData, set.titledata);  // the list itself
    EXPECT_EQ(gameplay->ticksPerTile, 240);
    EXPECT_EQ(gameplay->denominator, 1);
    EXPECT_EQ(gameplay->currentLevelData->denominator, 1);
    EXPECT_EQ(gameplay->currentLevelData->BPM, 138.0f);
    EXPECT_EQ(gameplay->currentLevelData->tickPerQuarterNote, 480);
    EXPECT_EQ(gameplay->minTickPerTile, 84);  // not recomputed
}

TEST_F(OrvaneGamePlayTest, PreparationSpreadsOverFramesAndMatchesThePreparationInOneGo) {
    auto level = Level(5, 3000);
    gameplay->SetLevelData(level);
    const TileList expected = PrepareTiles(*level->noteData, *level->playbackData, TileWindowFor(96, 0.125f));

    std::vector<float> progress;
    int completed = 0;
    gameplay->PrepareTileData([&](float p) { progress.push_back(p); }, [&] { ++completed; },
                              [](const std::string&) { ADD_FAILURE() << "onError"; });
    int frames = 0;
    while (completed == 0 && frames < 10000) {
        Frame();
        ++frames;
    }
    ASSERT_EQ(completed, 1);
    EXPECT_GT(progress.size(), 10u);
    for (std::size_t n = 0; n < progress.size(); ++n) {
        EXPECT_GE(progress[n], 0.0f);
        EXPECT_LT(progress[n], 1.0f);
        if (n > 0) {
            EXPECT_GT(progress[n], progress[n - 1]);
        }
    }
    EXPECT_EQ(static_cast<std::size_t>(frames), progress.size() + 1);  // one frame after the save
    ASSERT_TRUE(gameplay->listTilesData);
    EXPECT_EQ(*gameplay->listTilesData, expected);

    const auto saved = SaveBinarySongDataSystem::LoadTileData(world.DataFolder(), "song42");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->songDataModel->version, 5);
    EXPECT_EQ(saved->BPM, 0.0f);
    EXPECT_EQ(*saved->titledata, expected);

    // The tile file of this version is taken at once, without progress.
    progress.clear();
    completed = 0;
    gameplay->listTilesData = nullptr;
    gameplay->PrepareTileData([&](float p) { progress.push_back(p); }, [&] { ++completed; }, nullptr);
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(progress.empty());
    ASSERT_TRUE(gameplay->listTilesData);
    EXPECT_EQ(*gameplay->listTilesData, expected);
}

TEST_F(OrvaneGamePlayTest, TileFilesOfAnotherVersionOrNotValidArePreparedAfresh) {
    for (const char* stored : {"other version", "not json"}) {
        auto level = Level(7, 20);
        gameplay->SetLevelData(level);
        const std::filesystem::path path = SaveBinarySongDataSystem::GetSavePath(world.DataFolder(), "song42");
        if (std::string(stored) == "not json") {
            std::ofstream(path) << "{\"titledata\":[";
        } else {
            SongTileData old;
            old.songDataModel = std::make_shared<SongDataModel>();
            old.songDataModel->version = 6;
            old.titledata = std::make_shared<TileList>(1);
            ASSERT_TRUE(SaveBinarySongDataSystem::SaveTileData(world.DataFolder(), old, "song42"));
        }
        Engine::LogCapture log;
        int completed = 0;
        gameplay->PrepareTileData(
            nullptr, [&] { ++completed; }, nullptr);
        for (int n = 0; n < 100 && completed == 0; ++n) Frame();
        ASSERT_EQ(completed, 1) << stored;
        const auto saved = SaveBinarySongDataSystem::LoadTileData(world.DataFolder(), "song42");
        ASSERT_TRUE(saved) << stored;
        EXPECT_EQ(saved->songDataModel->version, 7) << stored;
        EXPECT_EQ(*saved->titledata, *gameplay->listTilesData) << stored;
        EXPECT_FALSE(saved->titledata->empty()) << stored;
    }
}

TEST_F(OrvaneGamePlayTest, EmptyNotesCompleteWithAnEmptySavedList) {
    gameplay->SetLevelData(Level(1, 0));
    int completed = 0;
    gameplay->PrepareTileData(
        nullptr, [&] { ++completed; }, nullptr);
    EXPECT_EQ(completed, 0);
    Frame();
    EXPECT_EQ(completed, 1);
    ASSERT_TRUE(gameplay->listTilesData);
    EXPECT_TRUE(gameplay->listTilesData->empty());
    EXPECT_TRUE(SaveBinarySongDataSystem::IsTileDataExist(world.DataFolder(), "song42"));
}

TEST_F(OrvaneGamePlayTest, PreparationStopsWithTheScreen) {
    gameplay->SetLevelData(Level(1, 3000));
    int completed = 0;
    gameplay->PrepareTileData(
        nullptr, [&] { ++completed; }, nullptr);
    Frame();
    node->SetActive(false);
    for (int n = 0; n < 2000; ++n) Frame();
    EXPECT_EQ(completed, 0);
    EXPECT_FALSE(SaveBinarySongDataSystem::IsTileDataExist(world.DataFolder(), "song42"));
}

TEST_F(OrvaneGamePlayTest, SpeedTableFromSongConfigurationOrBuiltIn) {
    EXPECT_TRUE(gameplay->speedTableNotes && gameplay->speedTableNotes->empty());
    auto level = Level(1, 0);
    gameplay->SetLevelData(level);
    gameplay->PrepareSpeedTableNotes();
    EXPECT_EQ(*gameplay->speedTableNotes, BuiltInSpeedTable());
    EXPECT_EQ(level->songData->speedPerStar, nullptr);

    gameplay->configuredSpeedTable = std::make_shared<std::vector<float>>(std::vector<float>{1.0f, 1.15f, 0.015f});
    gameplay->PrepareSpeedTableNotes();
    EXPECT_EQ(gameplay->speedTableNotes, gameplay->configuredSpeedTable);
    EXPECT_EQ(level->songData->speedPerStar, gameplay->configuredSpeedTable);

    level->songData->speedPerStar = std::make_shared<std::vector<float>>(std::vector<float>{2.0f});
    gameplay->PrepareSpeedTableNotes();
    EXPECT_EQ(gameplay->speedTableNotes, level->songData->speedPerStar);
}

}  // namespace
}  // namespace Kesto::Orvane
