#include "song/tile_preparation.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace Kesto::Orvane {
namespace {

constexpr float SECONDS_PER_TICK = 0.5f / 96.0f;

NoteData Note(std::int32_t tick, std::int32_t length, std::int32_t pitch = 60) {
    NoteData note;
    note.tickAppear = tick;
    note.durationInTick = length;
    note.timeAppear = SECONDS_PER_TICK * static_cast<float>(tick);
    note.duration = length > 0 ? SECONDS_PER_TICK * static_cast<float>(length) : 0.0f;
    note.nodeID = pitch;
    note.volume = 0.5f;
    return note;
}

std::vector<std::int32_t> Ticks(const NoteList& notes) {
    std::vector<std::int32_t> ticks;
    for (const NoteData& n : notes) ticks.push_back(n.tickAppear);
    return ticks;
}

const TileWindow WINDOW_96 = TileWindowFor(96, 0.125f);

TEST(TilePreparationTest, TileWindowFromTicksPerTile) {
    EXPECT_EQ(WINDOW_96.minTickPerTile, 84);
    EXPECT_EQ(WINDOW_96.maxTickPerTile, 108);
    const TileWindow window480 = TileWindowFor(480, 0.125f);
    EXPECT_EQ(window480.minTickPerTile, 420);
    EXPECT_EQ(window480.maxTickPerTile, 540);
    const TileWindow window100 = TileWindowFor(100, 0.125f);  // 87.5 and 112.5 round outward
    EXPECT_EQ(window100.minTickPerTile, 87);
    EXPECT_EQ(window100.maxTickPerTile, 113);
    const TileWindow huge = TileWindowFor(2000000000, 0.125f);  // 2.25e9 does not fit: clamped
    EXPECT_EQ(huge.minTickPerTile, 1750000000);
    EXPECT_EQ(huge.maxTickPerTile, std::numeric_limits<std::int32_t>::max());
}

TEST(TilePreparationTest, ASparserSoundTrackStillSoundsEveryTile) {
    // Eight one-row tiles; the sound track holds one chord every two tiles and one note under the last.
    NoteList tileNotes;
    for (int i = 0; i < 8; ++i) tileNotes.push_back(Note(96 * i, 96));
    const NoteList playback{Note(0, 192, 48), Note(192, 192, 50), Note(384, 192, 52), Note(672, 96, 55)};
    const TileList tiles = PrepareTiles(tileNotes, playback, WINDOW_96);
    ASSERT_EQ(tiles.size(), 8u);
    const std::vector<std::vector<std::int32_t>> expected{{0}, {}, {192}, {}, {384}, {}, {}, {672}};
    for (std::size_t i = 0; i < tiles.size(); ++i) EXPECT_EQ(Ticks(tiles[i].notes), expected[i]) << "tile " << i;
}

TEST(TilePreparationTest, LengthDecidesBetweenNoTileOneRowAndLongTile) {
    struct Case {
        std::int32_t length;
        bool made;
        TileType type;
    };
    const Case cases[] = {{0, false, TileType::Empty},    {83, false, TileType::Empty},
                          {84, true, TileType::Normal},   {96, true, TileType::Normal},
                          {108, true, TileType::Normal},  {109, true, TileType::LongNote},
                          {960, true, TileType::LongNote}};
    for (const Case& c : cases) {
        const NoteList notes{Note(0, c.length), Note(2000, 96)};
        const TileList tiles = PrepareTiles(notes, {}, WINDOW_96);
        ASSERT_EQ(tiles.size(), c.made ? 2u : 1u) << "length " << c.length;
        if (c.made) {
            EXPECT_EQ(tiles[0].type, c.type) << "length " << c.length;
            EXPECT_EQ(tiles[0].durationInTicks, c.length);
            EXPECT_EQ(tiles[0].duration, notes[0].duration);
            EXPECT_EQ(tiles[0].subType, TileType::Normal);
        }
    }
}

TEST(TilePreparationTest, SingleTilesSoundTheirWindowUpToTheNextGroup) {
    const NoteList notes{Note(0, 96), Note(96, 96), Note(192, 96)};
    // Playback: a chord at 0, a note at 48, two at 96, one at 150, one at 192 and one after the song.
    const NoteList playback{Note(0, 10, 40),  Note(0, 10, 44), Note(48, 10),  Note(96, 10),
                            Note(96, 10, 70), Note(150, 10),   Note(192, 10), Note(400, 10)};
    const TileList tiles = PrepareTiles(notes, playback, WINDOW_96);
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_EQ(Ticks(tiles[0].notes), (std::vector<std::int32_t>{0, 0, 48}));
    // Searches start at the tile note's index: playback index 1 (the second chord note) and on.
    EXPECT_EQ(Ticks(tiles[1].notes), (std::vector<std::int32_t>{96, 96, 150}));
    // The last note sounds up to its own end (192 + 96), so the note at 400 is not included.
    EXPECT_EQ(Ticks(tiles[2].notes), (std::vector<std::int32_t>{192}));
    EXPECT_EQ(tiles[1].startTime, notes[1].timeAppear);
    EXPECT_EQ(tiles[1].startTimeInTicks, 96.0f);
    EXPECT_EQ(tiles[1].soundDelay, 0.0f);
    EXPECT_EQ(tiles[1].score, 0);
}

TEST(TilePreparationTest, DualPairSplitsTheWindowInHalves) {
    NoteList notes;
    for (int n = 0; n < 6; ++n) notes.push_back(Note(n * 96, 96));
    notes.push_back(Note(576, 96, 60));  // index 6
    notes.push_back(Note(576, 96, 64));  // index 7
    notes.push_back(Note(672, 96));
    NoteList playback;
    for (int n = 0; n < 6; ++n) playback.push_back(Note(n * 96, 10));
    for (std::int32_t tick : {576, 600, 624, 650, 672}) playback.push_back(Note(tick, 10));

    const TileList tiles = PrepareTiles(notes, playback, WINDOW_96);
    ASSERT_EQ(tiles.size(), 9u);
    const TileData& even = tiles[6];
    const TileData& odd = tiles[7];
    EXPECT_EQ(even.subType, TileType::Dual);
    EXPECT_EQ(odd.subType, TileType::Dual);
    EXPECT_EQ(even.startTime, odd.startTime);
    EXPECT_EQ(even.soundDelay, 0.0f);
    EXPECT_EQ(odd.soundDelay, notes[6].duration * 0.5f);
    EXPECT_EQ(Ticks(even.notes), (std::vector<std::int32_t>{576, 600}));
    EXPECT_EQ(Ticks(odd.notes), (std::vector<std::int32_t>{624, 650}));
    EXPECT_EQ(tiles[8].subType, TileType::Normal);
}

TEST(TilePreparationTest, BigTileNeedsTwoEarlierTilesAndFourTogetherMakeNone) {
    const NoteList chordFirst{Note(0, 96, 60), Note(0, 96, 64), Note(0, 96, 67), Note(96, 96)};
    const TileList first = PrepareTiles(chordFirst, {}, WINDOW_96);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].subType, TileType::Normal);

    const NoteList chordThird{Note(0, 96),       Note(96, 96),      Note(192, 96, 60),
                              Note(192, 96, 64), Note(192, 96, 67), Note(288, 96)};
    const NoteList playback{Note(0, 5), Note(96, 5), Note(192, 5, 1), Note(192, 5, 2), Note(192, 5, 3), Note(288, 5)};
    const TileList third = PrepareTiles(chordThird, playback, WINDOW_96);
    ASSERT_EQ(third.size(), 4u);
    EXPECT_EQ(third[2].subType, TileType::Big);
    EXPECT_EQ(third[2].type, TileType::Normal);
    EXPECT_EQ(third[2].startTimeInTicks, 192.0f);
    EXPECT_EQ(Ticks(third[2].notes), (std::vector<std::int32_t>{192, 192, 192}));
    EXPECT_EQ(third[3].startTimeInTicks, 288.0f);

    const NoteList four{Note(0, 96),       Note(96, 96),      Note(192, 96, 60), Note(192, 96, 62),
                        Note(192, 96, 64), Note(192, 96, 67), Note(288, 96)};
    const TileList fourTogether = PrepareTiles(four, {}, WINDOW_96);
    ASSERT_EQ(fourTogether.size(), 3u);
    EXPECT_EQ(fourTogether[2].startTimeInTicks, 288.0f);
}

TEST(TilePreparationTest, GroupLengthIsTheFirstNotesAndEmptyListGivesNoTiles) {
    // The group's first note decides the length of every tile of the group.
    const NoteList notes{Note(0, 200, 60), Note(0, 50, 64), Note(96, 96)};
    const TileList tiles = PrepareTiles(notes, {}, WINDOW_96);
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_EQ(tiles[0].type, TileType::LongNote);
    EXPECT_EQ(tiles[1].type, TileType::LongNote);
    EXPECT_EQ(tiles[1].durationInTicks, 200);
    EXPECT_TRUE(PrepareTiles({}, {}, WINDOW_96).empty());
}

TEST(TilePreparationTest, ApproximatelyEqual) {
    const float tiny = std::numeric_limits<float>::denorm_min();
    struct Case {
        float a;
        float b;
        bool equal;
    };
    const Case cases[] = {{0.0f, 0.0f, true},
                          {0.0f, -0.0f, true},
                          {0.0f, tiny * 7.0f, true},
                          {0.0f, tiny * 8.0f, false},
                          {1.0f, std::nextafter(1.0f, 2.0f), true},
                          {1.0f, 1.00001f, false},
                          {1000000.0f, 1000000.5f, true},
                          {1000000.0f, 1000002.0f, false},
                          {-3.0f, 3.0f, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(Approximately(c.a, c.b), c.equal) << c.a << " vs " << c.b;
        EXPECT_EQ(Approximately(c.b, c.a), c.equal) << c.b << " vs " << c.a;
    }
}

TEST(TilePreparationTest, NotesStartingApproximatelyTogetherFormOneGroup) {
    NoteData a = Note(9600, 96, 60);
    NoteData b = Note(9600, 96, 64);
    b.timeAppear = std::nextafter(a.timeAppear, 100.0f);  // a rounding step later: still the same row
    const TileList tiles = PrepareTiles({Note(0, 96), Note(96, 96), a, b}, {}, WINDOW_96);
    ASSERT_EQ(tiles.size(), 4u);
    EXPECT_EQ(tiles[2].subType, TileType::Dual);
    EXPECT_EQ(tiles[3].subType, TileType::Dual);
}

TEST(AddConcurrentMidiDataByTickTest, WindowAndResult) {
    const NoteList playback{Note(0, 5), Note(10, 5), Note(20, 5), Note(20, 5), Note(30, 5), Note(40, 5)};
    struct Case {
        std::int32_t from;
        std::int32_t to;
        std::int32_t startIndex;
        std::vector<std::int32_t> ticks;
        std::int32_t result;
    };
    const Case cases[] = {
        {10, 30, 0, {10, 20, 20}, 4},  // earlier notes skipped, stops at the first note at or after the end
        {20, 21, 3, {20}, 4},          // the search starts at the given index
        {25, 100, 0, {30, 40}, -1},    // ran out of notes
        {40, 40, 0, {40}, -1},         // a note at the start is taken even in an empty window
        {50, 60, 0, {}, -1},          {0, 5, 6, {}, -1},
    };
    for (const Case& c : cases) {
        for (bool sorted : {false, true}) {
            TileData tile;
            EXPECT_EQ(AddConcurrentMidiDataByTick(tile, playback, c.from, c.to, c.startIndex, sorted), c.result)
                << c.from << ".." << c.to;
            EXPECT_EQ(Ticks(tile.notes), c.ticks) << c.from << ".." << c.to << " sorted " << sorted;
        }
    }
    TileData tile;
    EXPECT_EQ(AddConcurrentMidiDataByTick(tile, {}, 0, 10, 0), 0);
}

// A song-like pair of lists: tile notes in groups of one to four, playback notes around them.
void RandomSong(std::uint32_t seed, std::size_t groups, NoteList& tileNotes, NoteList& playback) {
    std::mt19937 random(seed);
    std::int32_t tick = 0;
    const std::int32_t lengths[] = {48, 84, 96, 108, 120, 192, 384};
    for (std::size_t g = 0; g < groups; ++g) {
        const int size = std::uniform_int_distribution<int>(1, 10)(random) <= 7
                             ? 1
                             : std::uniform_int_distribution<int>(2, 4)(random);
        const std::int32_t length = lengths[std::uniform_int_distribution<int>(0, 6)(random)];
        for (int n = 0; n < size; ++n) tileNotes.push_back(Note(tick, length, 60 + n));
        for (int p = 0; p < 3; ++p) playback.push_back(Note(tick + p * 32, 30, 40 + p));
        tick += std::uniform_int_distribution<int>(1, 4)(random) * 48;
    }
}

TEST(TilePreparationTest, SlicedPreparationMatchesThePreparationInOneGo) {
    NoteList tileNotes;
    NoteList playback;
    RandomSong(7, 3000, tileNotes, playback);
    const TileList whole = PrepareTiles(tileNotes, playback, WINDOW_96);
    ASSERT_GT(whole.size(), 1000u);

    // A clock that moves 1 ms at every reading, so each 4 ms slice holds a few groups.
    double clock = 0.0;
    const std::function<double()> now = [&clock] { return clock += 0.001; };
    TileList sliced;
    TilePreparation preparation(tileNotes, playback, WINDOW_96, sliced);
    int slices = 0;
    std::size_t lastPosition = 0;
    while (!preparation.PrepareFor(0.004, now)) {
        ++slices;
        EXPECT_GT(preparation.Position(), lastPosition);
        EXPECT_LT(preparation.Position(), preparation.NoteCount());
        lastPosition = preparation.Position();
    }
    EXPECT_GT(slices, 100);
    EXPECT_EQ(sliced, whole);
}

TEST(AddConcurrentMidiDataByTickTest, SortedSearchTakesTheSameNotesOverASong) {
    NoteList tileNotes;
    NoteList playback;
    RandomSong(11, 2000, tileNotes, playback);
    for (std::size_t k = 0; k < tileNotes.size(); ++k) {
        TileData a;
        TileData b;
        AddConcurrentMidiDataByTick(a, playback, tileNotes[k].tickAppear, tileNotes[k].tickAppear + 100,
                                    static_cast<std::int32_t>(k), false);
        AddConcurrentMidiDataByTick(b, playback, tileNotes[k].tickAppear, tileNotes[k].tickAppear + 100,
                                    static_cast<std::int32_t>(k), true);
        ASSERT_EQ(a.notes, b.notes) << k;
    }
}

TEST(TilePreparationTest, SpeedTableComesFromTheSongTheConfigurationOrTheBuiltInTable) {
    SongDataModel song;
    const auto built = SpeedTableFor(song, nullptr);
    EXPECT_EQ(*built, (std::vector<float>{1.0f, 1.1f, 1.25f, 1.5f, 1.8f, 0.05f}));
    EXPECT_EQ(song.speedPerStar, nullptr);

    const auto configured =
        std::make_shared<std::vector<float>>(std::vector<float>{1.0f, 1.15f, 1.25f, 1.5f, 1.7f, 0.015f});
    EXPECT_EQ(SpeedTableFor(song, configured), configured);
    EXPECT_EQ(song.speedPerStar, configured);

    SongDataModel own;
    own.speedPerStar = std::make_shared<std::vector<float>>(std::vector<float>{2.0f});
    EXPECT_EQ(SpeedTableFor(own, configured), own.speedPerStar);
}

}  // namespace
}  // namespace Kesto::Orvane
