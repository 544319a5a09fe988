#include "tools/songbook/tile_plan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace Kesto::Orvane::Songbook {

namespace {

constexpr float TICK_TOLERANCE = 0.125f;
constexpr size_t MAX_UNHEARD_REPORTS = 8;

// One tap note of the tile-note list: a dual tap is two of them, a big tap three.
struct TapNote {
    int64_t tick;
    int64_t length;
    size_t tap;
};

}  // namespace

int64_t MinTickPerTile(int tickPerTile) {
    return static_cast<int64_t>(std::floor((1.0f - TICK_TOLERANCE) * static_cast<float>(tickPerTile)));
}

int64_t MaxTickPerTile(int tickPerTile) {
    return static_cast<int64_t>(std::ceil((1.0f + TICK_TOLERANCE) * static_cast<float>(tickPerTile)));
}

TilePlan PlanTiles(const Song& song) {
    TilePlan plan;
    const auto& sound = song.sound;
    const int64_t minTick = MinTickPerTile(song.header.tickPerTile);
    const int64_t maxTick = MaxTickPerTile(song.header.tickPerTile);
    std::vector<TapNote> notes;
    for (size_t t = 0; t < song.taps.size(); ++t) {
        for (size_t p = 0; p < song.taps[t].pitches.size(); ++p)
            notes.push_back({song.taps[t].tick, song.taps[t].length, t});
    }
    auto error = [&](size_t tap, std::string message) {
        plan.errors.push_back({song.taps[tap].at, std::move(message)});
    };
    auto soundStartsAt = [&](int64_t tick) {
        auto it = std::lower_bound(sound.begin(), sound.end(), tick,
                                   [](const SoundNote& n, int64_t value) { return n.tick < value; });
        return it != sound.end() && it->tick == tick;
    };
    std::vector<int> heard(sound.size(), 0);
    std::vector<bool> madeNoTile(song.taps.size(), false);

    size_t i = 0;
    while (i < notes.size()) {
        const size_t first = i;
        const TapNote cur = notes[i];
        std::optional<TapNote> next;
        while (true) {
            ++i;
            if (i >= notes.size()) break;
            next = notes[i];
            if (next->tick != cur.tick) {
                --i;
                break;
            }
        }
        if (i >= notes.size()) i = notes.size() - 1;
        const size_t extra = i - first;
        if (extra > 0 && i == notes.size() - 1 && next && next->tick == cur.tick) {
            error(cur.tap,
                  "the last tap of the song must be a single tile: a dual or big tile at the end has "
                  "nothing after it to bound what it sounds");
        }
        for (size_t k = first; k <= i; ++k) {
            PlannedTile tile;
            tile.tick = cur.tick;
            tile.length = cur.length;
            tile.tap = cur.tap;
            const int64_t half = cur.length / 2;
            const int64_t end = next ? next->tick : cur.tick + cur.length;
            bool secondHalf = false;
            if (extra == 0) {
                tile.windowStart = cur.tick;
                tile.windowEnd = end;
            } else if (extra == 1) {
                tile.subType = TILE_DUAL;
                if (k % 2 == 0) {
                    tile.windowStart = cur.tick;
                    tile.windowEnd = cur.tick + half;
                } else {
                    tile.windowStart = cur.tick + half;
                    tile.windowEnd = end;
                    secondHalf = true;
                }
            } else if (extra == 2) {
                tile.subType = TILE_BIG;
                if (plan.tiles.size() < 2 || plan.tiles.back().tick == cur.tick) {
                    if (k == first)
                        error(cur.tap, "a big tile needs two tiles before it; here it makes no tile at all");
                    madeNoTile[cur.tap] = true;
                    continue;
                }
                tile.windowStart = cur.tick;
                tile.windowEnd = end;
            } else {
                continue;
            }
            for (size_t j = k; j < sound.size(); ++j) {
                const SoundNote& n = sound[j];
                if (n.tick == tile.windowStart) {
                    tile.sound.push_back(j);
                } else if (n.tick > tile.windowStart) {
                    if (n.tick >= tile.windowEnd) break;
                    tile.sound.push_back(j);
                }
            }
            if (cur.length < minTick) {
                madeNoTile[cur.tap] = true;
                if (k == first) {
                    error(cur.tap, "this tap lasts " + std::to_string(cur.length) + " ticks, shorter than a tile (" +
                                       std::to_string(minTick) + " ticks at least): it would make no tile");
                }
                continue;
            }
            tile.type = cur.length > maxTick ? TILE_LONG_NOTE : TILE_NORMAL;
            if (!soundStartsAt(tile.windowStart)) {
                error(cur.tap, secondHalf
                                   ? "the second tile of this dual pair sounds from " + song.Where(tile.windowStart) +
                                         ", half way through the tap, but no note starts there"
                                   : "nothing sounds when this tap is touched: no note starts at " +
                                         song.Where(tile.windowStart));
            }
            for (size_t j : tile.sound) ++heard[j];
            plan.tiles.push_back(std::move(tile));
        }
        ++i;
    }

    size_t unheard = 0;
    for (size_t j = 0; j < sound.size(); ++j) {
        if (heard[j] == 1) continue;
        if (++unheard > MAX_UNHEARD_REPORTS) continue;
        const SoundNote& n = sound[j];
        std::string why;
        auto owner = std::upper_bound(song.taps.begin(), song.taps.end(), n.tick,
                                      [](int64_t value, const TapEvent& t) { return value < t.tick; });
        const bool ownerMadeNoTile =
            owner != song.taps.begin() && madeNoTile[static_cast<size_t>(owner - song.taps.begin()) - 1];
        if (heard[j] > 1) {
            why = "this note would be played by two tiles";
        } else if (ownerMadeNoTile) {
            why = "this note is never heard: the tap it falls under makes no tile";
        } else if (notes.empty() || n.tick < notes.front().tick) {
            why = "this note starts before the first tap and is never heard";
        } else if (!plan.tiles.empty() && n.tick >= plan.tiles.back().windowEnd) {
            why = "this note starts after the last tile has stopped sounding (" +
                  song.Where(plan.tiles.back().windowEnd) + "): let the last tap last to the end";
        } else {
            why =
                "this note is never heard: a tile takes only the sounding notes from its own place in the tap "
                "list on, so up to here the song needs at least as many sounding notes as tap notes";
        }
        plan.errors.push_back({n.at, why + " (" + n.voice + ", " + song.Where(n.tick) + ")"});
    }
    if (unheard > MAX_UNHEARD_REPORTS) {
        plan.errors.push_back({sound.front().at, std::to_string(unheard - MAX_UNHEARD_REPORTS) +
                                                     " more sounding notes are not played exactly once"});
    }
    return plan;
}

std::vector<TileTiming> Timings(const Song& song, const TilePlan& plan) {
    const double s = song.SecondsPerTick();
    std::vector<TileTiming> out;
    for (const PlannedTile& t : plan.tiles) {
        out.push_back({s * static_cast<double>(t.tick), s * static_cast<double>(t.length), t.type, t.subType});
    }
    return out;
}

TileStats Measure(const std::vector<TileTiming>& tiles, double songEnd) {
    TileStats stats;
    stats.tiles = static_cast<int>(tiles.size());
    std::vector<double> starts;
    double end = songEnd;
    for (const TileTiming& t : tiles) {
        if (t.subType == TILE_DUAL)
            ++stats.dual;
        else if (t.subType == TILE_BIG)
            ++stats.big;
        else if (t.type == TILE_LONG_NOTE)
            ++stats.longTiles;
        else
            ++stats.normal;
        starts.push_back(t.startTime);
        end = std::max(end, t.startTime + t.duration);
    }
    std::sort(starts.begin(), starts.end());
    stats.seconds = end;
    stats.averagePerSecond = end > 0 ? static_cast<double>(tiles.size()) / end : 0;
    constexpr double WINDOW = 4.0;
    size_t last = 0;
    for (size_t first = 0; first < starts.size(); ++first) {
        while (last < starts.size() && starts[last] < starts[first] + WINDOW - 1e-9) ++last;
        stats.peakPerSecond = std::max(stats.peakPerSecond, static_cast<double>(last - first) / WINDOW);
    }
    return stats;
}

std::string Describe(const TileStats& stats) {
    char buffer[256];
    const int total = static_cast<int>(std::lround(stats.seconds));
    std::snprintf(buffer, sizeof buffer,
                  "%d tiles, %d:%02d, %.2f tiles/s (peak %.2f over 4 s), %d normal, %d long, %d dual, %d big",
                  stats.tiles, total / 60, total % 60, stats.averagePerSecond, stats.peakPerSecond, stats.normal,
                  stats.longTiles, stats.dual, stats.big);
    return buffer;
}

}  // namespace Kesto::Orvane::Songbook
