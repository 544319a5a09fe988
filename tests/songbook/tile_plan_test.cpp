#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tools/songbook/songbook.h"
#include "tools/songbook/tile_plan.h"

namespace {

using namespace Kesto::Orvane::Songbook;

Song Compile(const std::string& tile, const std::string& body) {
    ParseResult result = Parse("title: T\ncomposer: C\nid: t\ntempo: 120\nmetre: 4/4\ntile: " + tile + "\n" + body);
    EXPECT_TRUE(result.Ok()) << FormatDiagnostics(result.errors, "song");
    return result.song;
}

std::string Messages(const TilePlan& plan) { return FormatDiagnostics(plan.errors, "song"); }

std::vector<int> PitchesOf(const Song& song, const PlannedTile& tile) {
    std::vector<int> out;
    for (size_t i : tile.sound) out.push_back(song.sound[i].pitch);
    std::sort(out.begin(), out.end());
    return out;
}

TEST(SongbookTilePlan, TheLengthOfATapChoosesNoTileANormalOrALongTile) {
    struct Case {
        const char* tile;
        const char* tap;  // the middle tap, with rests to fill its bar
        int type;         // 0: the tap makes no tile, which is an error
    };
    // One tile is normal from 7/8 to 9/8 of its length (rounded outwards) and long above.
    const std::vector<Case> cases = {
        {"480", "n:4 r:2.", TILE_NORMAL},
        {"480", "n:2 r:2", TILE_LONG_NOTE},
        {"480", "n:8 r:8 r:4 r:2", 0},
        {"548", "n:4 r:2.", TILE_NORMAL},
        {"550", "n:4 r:2.", 0},
        {"426", "n:4 r:2.", TILE_NORMAL},
        {"425", "n:4 r:2.", TILE_LONG_NOTE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("tile ") + c.tile + ", tap " + c.tap);
        const Song song =
            Compile(c.tile, std::string("[A]\ntap | n:1 | ") + c.tap + " | n:1 |\nrh | C4:1 | E4:1 | D4:1 |\n");
        const TilePlan plan = PlanTiles(song);
        if (c.type == 0) {
            ASSERT_EQ(plan.tiles.size(), 2u);
            EXPECT_NE(Messages(plan).find("shorter than a tile"), std::string::npos) << Messages(plan);
            EXPECT_NE(Messages(plan).find("the tap it falls under makes no tile"), std::string::npos) << Messages(plan);
        } else {
            ASSERT_EQ(plan.tiles.size(), 3u) << Messages(plan);
            EXPECT_TRUE(plan.errors.empty()) << Messages(plan);
            EXPECT_EQ(plan.tiles[1].type, c.type);
            EXPECT_EQ(PitchesOf(song, plan.tiles[1]), (std::vector<int>{64}));
        }
    }
}

TEST(SongbookTilePlan, ADualPairSplitsItsTapIntoTwoHalves) {
    const Song song = Compile("480", "[A]\ntap | n:4 d:4 n:2 |\nrh | C4:4 D4:8 E4 F4:2 |\nlh | C3:1 |\n");
    const TilePlan plan = PlanTiles(song);
    ASSERT_TRUE(plan.errors.empty()) << Messages(plan);
    ASSERT_EQ(plan.tiles.size(), 4u);
    EXPECT_EQ(PitchesOf(song, plan.tiles[0]), (std::vector<int>{48, 60}));
    std::vector<std::pair<int64_t, std::vector<int>>> halves;
    for (size_t i : {1u, 2u}) {
        EXPECT_EQ(plan.tiles[i].subType, TILE_DUAL);
        EXPECT_EQ(plan.tiles[i].tick, 480);
        halves.push_back({plan.tiles[i].windowStart, PitchesOf(song, plan.tiles[i])});
    }
    std::sort(halves.begin(), halves.end());
    EXPECT_EQ(halves, (std::vector<std::pair<int64_t, std::vector<int>>>{{480, {62}}, {720, {64}}}));
    EXPECT_EQ(PitchesOf(song, plan.tiles[3]), (std::vector<int>{65}));
}

TEST(SongbookTilePlan, MistakesAreReportedAtTheTapOrNoteThatCausesThem) {
    struct Case {
        const char* what;
        const char* body;
        int line;
        const char* message;
    };
    // The body starts on line 7: the section, then the taps on line 8 and the notes on line 9.
    const std::vector<Case> cases = {
        {"nothing starts half way through a dual", "[A]\ntap | n:4 d:4 n:2 |\nrh | C4:4 D4 F4:2 |\n", 8,
         "half way through the tap, but no note starts there"},
        {"a tap with nothing under it", "[A]\ntap | n:4 n n:2 |\nrh | C4:2 D4:2 |\n", 8,
         "nothing sounds when this tap"},
        {"a big tile opening the song", "[A]\ntap | b:4 n n:2 |\nrh | C4:4 D4 E4:2 |\n", 8,
         "a big tile needs two tiles before it"},
        {"a dual pair ending the song", "[A]\ntap | n:4 n d:2 |\nrh | C4:4 D4 E4:4 F4 |\n", 8,
         "the last tap of the song must be a single tile"},
        {"a note after the last tile", "[A]\ntap | n:4 n r:2 |\nrh | C4:4 D4 E4:2 |\n", 9,
         "after the last tile has stopped sounding"},
        {"a note before the first tap", "[A]\ntap | r:4 n n:2 |\nrh | C4:4 D4 E4:2 |\n", 9,
         "starts before the first tap"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TilePlan plan = PlanTiles(Compile("480", c.body));
        bool found = false;
        for (const Diagnostic& d : plan.errors) {
            if (d.message.find(c.message) == std::string::npos) continue;
            found = true;
            EXPECT_EQ(d.at.line, c.line) << d.message;
        }
        EXPECT_TRUE(found) << Messages(plan);
    }
}

TEST(SongbookTilePlan, ABigTileSoundsItsWholeChordOnce) {
    const Song song = Compile("480", "[A]\ntap | n:4 n b:2 | n:1 |\nrh | C4:4 D4 C4+E4+G4:2 | F4:1 |\n");
    const TilePlan plan = PlanTiles(song);
    ASSERT_TRUE(plan.errors.empty()) << Messages(plan);
    ASSERT_EQ(plan.tiles.size(), 4u);
    EXPECT_EQ(plan.tiles[2].subType, TILE_BIG);
    EXPECT_EQ(plan.tiles[2].type, TILE_LONG_NOTE);
    EXPECT_EQ(PitchesOf(song, plan.tiles[2]), (std::vector<int>{60, 64, 67}));
}

TEST(SongbookTilePlan, FiguresCountTilesPerSecondOverTheSongAndItsBusiestStretch) {
    // Eight tiles in the first second, then one every second up to 10 s.
    std::vector<TileTiming> tiles;
    for (int i = 0; i < 8; ++i) tiles.push_back({i * 0.125, 0.125, TILE_NORMAL, i < 2 ? TILE_DUAL : TILE_NORMAL});
    for (int s = 1; s < 10; ++s)
        tiles.push_back(
            {static_cast<double>(s), s == 9 ? 1.0 : 0.5, s == 9 ? TILE_LONG_NOTE : TILE_NORMAL, TILE_NORMAL});
    const TileStats stats = Measure(tiles, 9.5);
    EXPECT_EQ(stats.tiles, 17);
    EXPECT_EQ(stats.dual, 2);
    EXPECT_EQ(stats.longTiles, 1);
    EXPECT_EQ(stats.normal, 14);
    EXPECT_DOUBLE_EQ(stats.seconds, 10.0);
    EXPECT_DOUBLE_EQ(stats.averagePerSecond, 1.7);
    EXPECT_DOUBLE_EQ(stats.peakPerSecond, 11.0 / 4.0);
    EXPECT_EQ(Describe(stats), "17 tiles, 0:10, 1.70 tiles/s (peak 2.75 over 4 s), 14 normal, 1 long, 2 dual, 0 big");
}

}  // namespace
