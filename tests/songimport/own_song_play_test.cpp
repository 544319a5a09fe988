// An imported song on the play field: loaded the way the play screen loads an own song (the song
// loader, then the run controller's tile preparation finding the tile file), played by touch to its
// end, scoring and earning stars like any song.

#include <gtest/gtest.h>

#include "data/level_loader.h"
#include "gameplay/game_state.h"
#include "songimport/midi_analysis.h"
#include "songimport/own_songs.h"
#include "tests/gameplay/play_fixture.h"
#include "tests/songimport/midi_writer.h"

namespace Kesto::Orvane::Testing {
namespace {

using SongImportTest::Bytes;
using SongImportTest::MidiFile;
using SongImportTest::MidiTrack;

// At a common tempo and at one far beyond any catalogue song's top tempo.
class OwnSongPlayTest : public PlayFixture, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(OwnSongPlayTest, AnImportedSongPlaysToItsEndAndEarnsStars) {
    MidiTrack sound;
    sound.Tempo(0, GetParam()).Run(0, 24, 480, 480, 48);
    MidiTrack melody;
    melody.Run(0, 24, 480, 470, 72);
    const std::vector<std::uint8_t> bytes = Bytes(MidiFile(1, {sound, melody}));
    ImportProblem problem;
    const std::optional<MidiAnalysis> analysis = AnalyseMidi(bytes, problem);
    ASSERT_TRUE(analysis);
    const std::optional<ImportPlan> plan = MakePlan(*analysis, DefaultChoice(*analysis), problem);
    ASSERT_TRUE(plan);
    SongTileData set = TileSetOf(*plan, PrepareTiles(plan->tileNotes, plan->playbackNotes, plan->window));
    set.songDataModel = std::make_shared<SongDataModel>();
    set.songDataModel->tickPerTile = plan->tickPerTile;
    const std::optional<OwnSongEntry> own = OwnSongs::Instance().Add(set, "Played", "", "played.mid");
    ASSERT_TRUE(own);

    LevelLoader loader;
    std::shared_ptr<LevelDataModel> level;
    Engine::Subscription parsed = loader.OnSongParsed.Subscribe([&](bool ok, std::shared_ptr<LevelDataModel> l) {
        if (ok) level = std::move(l);
    });
    loader.DownLoadAndCacheSongData(OwnSongs::SongData(*own));
    ASSERT_TRUE(StepUntil([&] { return level != nullptr; }, 1.0));

    bool prepared = false;
    gameplay->Initialize();
    gameplay->SetLevelData(level);
    gameplay->PrepareTileData(
        nullptr, [&prepared] { prepared = true; }, nullptr);
    ASSERT_TRUE(prepared);  // straight from the tile file
    ASSERT_EQ(gameplay->GetTotalTitles(), 24);
    gameplay->PrepareNewGame();
    StartRun();
    ASSERT_EQ(gameplay->CurrentGameStage(), GameState::Playing);
    EXPECT_GE(gameplay->GetCurrentSpeed(), 1.5f);  // a playable scroll whatever the song's tempo
    EXPECT_LE(gameplay->GetCurrentSpeed(), 6.0f);
    // The third star comes once the whole song has been played (after a speed ramp at most).
    ASSERT_TRUE(PlayAlong(90 * 60, [&] { return Counter::GetQuantity(Counter::KeyStar) >= 3; }));
    EXPECT_GE(gameplay->numTileConsumed, gameplay->GetTotalTitles());
    EXPECT_EQ(gameOvers, 0);
    EXPECT_EQ(gameplay->CurrentGameStage(), GameState::Playing);
    EXPECT_GE(Counter::GetQuantity(Counter::KeyScore), 24);
    EXPECT_FALSE(SoundedKeys().empty());
}

INSTANTIATE_TEST_SUITE_P(Tempos, OwnSongPlayTest, ::testing::Values(500000u, 150000u),
                         [](const ::testing::TestParamInfo<std::uint32_t>& tempo) {
                             return std::to_string(60000000u / tempo.param) + "bpm";
                         });

}  // namespace
}  // namespace Kesto::Orvane::Testing
