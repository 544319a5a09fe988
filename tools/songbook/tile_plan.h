#pragma once
// What the game's tile preparation will make of a song: the tiles, their kinds and the sounding notes
// each one plays, worked out from the source so that mistakes are reported in the source's own terms
// (a tap too short to make a tile, a note nobody plays). Also the figures of a tile set: tiles per
// second, kinds and length, measured from planned tiles or from a generated tile set.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/songbook/songbook.h"

namespace Kesto::Orvane::Songbook {

// Tile kinds as the tile data writes them.
constexpr int TILE_NORMAL = 1;
constexpr int TILE_LONG_NOTE = 7;
constexpr int TILE_DUAL = 9;
constexpr int TILE_BIG = 10;

// One tile the preparation makes.
struct PlannedTile {
    int64_t tick = 0;
    int64_t length = 0;
    int type = TILE_NORMAL;     // TILE_NORMAL or TILE_LONG_NOTE
    int subType = TILE_NORMAL;  // TILE_NORMAL, TILE_DUAL or TILE_BIG
    int64_t windowStart = 0;    // sounding window [windowStart, windowEnd) in ticks
    int64_t windowEnd = 0;
    std::vector<size_t> sound;  // indices into Song::sound
    size_t tap = 0;             // index into Song::taps
};

struct TilePlan {
    std::vector<PlannedTile> tiles;
    std::vector<Diagnostic> errors;  // empty when the tiles reproduce the whole piece
};

// Shortest and longest tap (in ticks) that makes a one-row tile, as the game computes them.
int64_t MinTickPerTile(int tickPerTile);
int64_t MaxTickPerTile(int tickPerTile);

// Runs the game's preparation rule over the song's taps and sound and checks that every tap makes
// the tile it is written as, sounds from the moment it is touched, and that every sounding note is
// played by exactly one tile.
TilePlan PlanTiles(const Song& song);

// One tile as the figures need it.
struct TileTiming {
    double startTime = 0;  // seconds
    double duration = 0;   // seconds
    int type = TILE_NORMAL;
    int subType = TILE_NORMAL;
};

// Figures of one tile set.
struct TileStats {
    int tiles = 0;
    int normal = 0;  // single one-row tiles
    int longTiles = 0;
    int dual = 0;  // tiles that are half of a dual pair
    int big = 0;
    double seconds = 0;           // length of the song
    double averagePerSecond = 0;  // tiles per second over the whole song
    double peakPerSecond = 0;     // most tiles in any 4-second window, per second
};

// Measures tiles; songEnd is the end of the last sounding note in seconds.
TileStats Measure(const std::vector<TileTiming>& tiles, double songEnd);

// The planned tiles of a song in seconds.
std::vector<TileTiming> Timings(const Song& song, const TilePlan& plan);

// One line of figures: "12 tiles, 1:02, 2.1 tiles/s (peak 3.0), 10 normal, ...".
std::string Describe(const TileStats& stats);

}  // namespace Kesto::Orvane::Songbook
