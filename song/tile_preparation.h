#pragma once
// Tile preparation: the game's rule for turning a song's notes into tiles. Notes that start together
// become one row (a single tile, a dual pair or one big tile), the length of each tile note decides
// between a one-row tile and a long tile, and the sounding notes of the playback track are shared out
// among the tiles that trigger them. Plain code without engine state: the run controller drives it in
// slices across frames, the import tool in one go.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "song/song_data_model.h"

namespace Kesto::Orvane {

// Approximate equality of two floats: |b - a| < max(1e-6 x max(|a|, |b|), 8 x the smallest positive
// float), so two zeros are equal and large values compare with a relative tolerance of one millionth.
bool Approximately(float a, float b);

// The accepted lengths of a tile note, in ticks: shorter notes make no tile, longer ones a long tile.
struct TileWindow {
    std::int32_t minTickPerTile = 0;
    std::int32_t maxTickPerTile = 0;
};

// floor((1 - tolerance) x ticksPerTile) .. ceil((1 + tolerance) x ticksPerTile), in single precision.
TileWindow TileWindowFor(std::int32_t ticksPerTile, float tickTolerance);

// Sorts notes by ascending start time; notes that start together keep their order.
void SortByTimeAppear(NoteList& notes);

// Appends to `tile.notes` the notes of `playbackData` from `startSearchIndex` on that start at
// `tickAppear` or inside (tickAppear, tickEnd); notes that start earlier are skipped. Returns the index of
// the first note at or after `tickEnd` (the search stops there), -1 when the list ran out, 0 for an
// empty list. `sortedByTick` (the list's ticks never decrease) lets the earlier notes be skipped by
// binary search; the result is the same.
std::int32_t AddConcurrentMidiDataByTick(TileData& tile, const NoteList& playbackData, std::int32_t tickAppear,
                                         std::int32_t tickEnd, std::int32_t startSearchIndex,
                                         bool sortedByTick = false);

// One preparation over two note lists sorted by start time, advanced one note group at a time into
// `output`. The lists and the output must outlive the object and stay unchanged while it runs.
class TilePreparation {
public:
    TilePreparation(const NoteList& tileNotes, const NoteList& playbackNotes, TileWindow window, TileList& output);

    bool Done() const { return index >= notes.size(); }
    // Index of the first tile note not yet prepared; Position() / NoteCount() is the progress.
    std::size_t Position() const { return index; }
    std::size_t NoteCount() const { return notes.size(); }

    // Prepares the next group of notes that start together (0 to 3 tiles).
    void PrepareNextGroup();
    void PrepareAll();
    // Prepares groups until `budgetSeconds` have passed on `now` (seconds, read after each group), at
    // least one group per call. True when the preparation is done. The tiles are the same as PrepareAll's
    // however the work is sliced.
    bool PrepareFor(double budgetSeconds, const std::function<double()>& now);

private:
    const NoteList& notes;
    const NoteList& playback;
    TileWindow window;
    TileList& tiles;
    std::size_t index = 0;
    bool playbackSortedByTick;
};

// The whole preparation at once; the returned list has room for at least 1000 tiles.
TileList PrepareTiles(const NoteList& tileNotes, const NoteList& playbackNotes, TileWindow window);

// The speed table used when neither the song nor the configuration has one.
std::vector<float> BuiltInSpeedTable();

// The speed table of `song`: its own table when present; else the configured default, which then
// becomes the song's table (shared, not copied); else a new list with the built-in table, leaving the
// song's table absent.
std::shared_ptr<std::vector<float>> SpeedTableFor(SongDataModel& song,
                                                  const std::shared_ptr<std::vector<float>>& configuredDefault);

}  // namespace Kesto::Orvane
