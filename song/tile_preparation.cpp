#include "song/tile_preparation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Kesto::Orvane {
namespace {

// Tick arithmetic wraps in 32 bits like the stored fields; a wrapped window is negative and makes no tile.
std::int32_t WrapToInt32(std::int64_t value) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(value)); }

// Tile lengths come from catalogue data: a window beyond 32 bits is clamped instead of overflowing.
std::int32_t SaturateToInt32(float value) {
    if (!(value > -2147483648.0f)) return std::numeric_limits<std::int32_t>::min();
    if (!(value < 2147483648.0f)) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

bool IsSortedByTick(const NoteList& notes) {
    return std::is_sorted(notes.begin(), notes.end(),
                          [](const NoteData& a, const NoteData& b) { return a.tickAppear < b.tickAppear; });
}

}  // namespace

bool Approximately(float a, float b) {
    const float tolerance =
        std::max(0.000001f * std::max(std::fabs(a), std::fabs(b)), std::numeric_limits<float>::denorm_min() * 8.0f);
    return std::fabs(b - a) < tolerance;
}

TileWindow TileWindowFor(std::int32_t ticksPerTile, float tickTolerance) {
    const float ticks = static_cast<float>(ticksPerTile);
    TileWindow window;
    window.minTickPerTile = SaturateToInt32(std::floor((1.0f - tickTolerance) * ticks));
    window.maxTickPerTile = SaturateToInt32(std::ceil((1.0f + tickTolerance) * ticks));
    return window;
}

void SortByTimeAppear(NoteList& notes) {
    std::stable_sort(notes.begin(), notes.end(),
                     [](const NoteData& a, const NoteData& b) { return a.timeAppear < b.timeAppear; });
}

std::int32_t AddConcurrentMidiDataByTick(TileData& tile, const NoteList& playbackData, std::int32_t tickAppear,
                                         std::int32_t tickEnd, std::int32_t startSearchIndex, bool sortedByTick) {
    if (playbackData.empty()) return 0;
    const std::size_t count = playbackData.size();
    std::size_t j = startSearchIndex < 0 ? 0 : static_cast<std::size_t>(startSearchIndex);
    if (j >= count) return -1;
    if (sortedByTick) {
        // Every note before the first one at or after tickAppear would be skipped one by one.
        j = static_cast<std::size_t>(
            std::lower_bound(playbackData.begin() + static_cast<std::ptrdiff_t>(j), playbackData.end(), tickAppear,
                             [](const NoteData& n, std::int32_t tick) { return n.tickAppear < tick; }) -
            playbackData.begin());
    }
    for (; j < count; ++j) {
        const NoteData& n = playbackData[j];
        if (n.tickAppear == tickAppear) {
            tile.notes.push_back(n);
        } else if (n.tickAppear > tickAppear) {
            if (n.tickAppear >= tickEnd) return static_cast<std::int32_t>(j);
            tile.notes.push_back(n);
        }
    }
    return -1;
}

TilePreparation::TilePreparation(const NoteList& tileNotes, const NoteList& playbackNotes, TileWindow tileWindow,
                                 TileList& output)
    : notes(tileNotes),
      playback(playbackNotes),
      window(tileWindow),
      tiles(output),
      playbackSortedByTick(IsSortedByTick(playbackNotes)) {}

void TilePreparation::PrepareNextGroup() {
    const std::size_t count = notes.size();
    if (index >= count) return;
    const std::size_t first = index;
    const NoteData& cur = notes[index];
    const NoteData* next = nullptr;

    // The group: every following note that starts (approximately) with `cur`. `next` ends as the note
    // after the group, or as the group's last note when the group closes the list.
    std::size_t i = index;
    for (;;) {
        ++i;
        if (i >= count) break;
        next = &notes[i];
        if (!Approximately(next->timeAppear, cur.timeAppear)) {
            --i;
            break;
        }
    }
    if (i >= count) i = count - 1;
    const std::size_t extra = i - first;

    if (extra <= 2) {
        const std::int64_t tick = cur.tickAppear;
        const std::int32_t half = static_cast<std::int32_t>(cur.durationInTick * 0.5);
        const std::int32_t end = next ? next->tickAppear : WrapToInt32(tick + cur.durationInTick);
        for (std::size_t k = first; k <= i; ++k) {
            TileData tile;
            tile.type = TileType::Normal;
            tile.startTime = cur.timeAppear;
            tile.startTimeInTicks = static_cast<float>(cur.tickAppear);
            tile.soundDelay = 0.0f;
            std::int32_t a;
            std::int32_t b;
            if (extra == 0) {
                tile.subType = TileType::Normal;
                a = cur.tickAppear;
                b = end;
            } else if (extra == 1) {
                tile.subType = TileType::Dual;
                if (k % 2 == 0) {
                    a = cur.tickAppear;
                    b = WrapToInt32(tick + half);
                } else {
                    tile.soundDelay = cur.duration * 0.5f;
                    a = WrapToInt32(tick + half);
                    b = end;
                }
            } else {
                tile.subType = TileType::Big;
                // The first attempt of the group makes the big tile; the next two find it last in the list.
                if (tiles.size() < 2 ||
                    Approximately(tiles.back().startTimeInTicks, static_cast<float>(cur.tickAppear)))
                    continue;
                a = cur.tickAppear;
                b = end;
            }
            if (a < 0 || b < 0) continue;
            // The search starts from the tile's own time, not from its index among the tile notes: a sound
            // track sparser than the tile track still gives every tile the notes of its window.
            AddConcurrentMidiDataByTick(tile, playback, a, b, 0, playbackSortedByTick);
            tile.durationInTicks = cur.durationInTick;
            tile.duration = cur.duration;
            if (tile.durationInTicks < window.minTickPerTile) continue;
            tile.type = tile.durationInTicks > window.maxTickPerTile ? TileType::LongNote : TileType::Normal;
            tiles.push_back(std::move(tile));
        }
    }
    index = i + 1;
}

void TilePreparation::PrepareAll() {
    while (!Done()) PrepareNextGroup();
}

bool TilePreparation::PrepareFor(double budgetSeconds, const std::function<double()>& now) {
    const double start = now();
    while (!Done()) {
        PrepareNextGroup();
        if (now() - start >= budgetSeconds) break;
    }
    return Done();
}

TileList PrepareTiles(const NoteList& tileNotes, const NoteList& playbackNotes, TileWindow window) {
    TileList tiles;
    tiles.reserve(std::max<std::size_t>(1000, tileNotes.size()));
    TilePreparation preparation(tileNotes, playbackNotes, window, tiles);
    preparation.PrepareAll();
    return tiles;
}

}  // namespace Kesto::Orvane

namespace Kesto::Orvane {

std::vector<float> BuiltInSpeedTable() { return {1.0f, 1.1f, 1.25f, 1.5f, 1.8f, 0.05f}; }

std::shared_ptr<std::vector<float>> SpeedTableFor(SongDataModel& song,
                                                  const std::shared_ptr<std::vector<float>>& configuredDefault) {
    if (song.speedPerStar) return song.speedPerStar;
    if (configuredDefault) {
        song.speedPerStar = configuredDefault;
        return configuredDefault;
    }
    return std::make_shared<std::vector<float>>(BuiltInSpeedTable());
}

}  // namespace Kesto::Orvane
