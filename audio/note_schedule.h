#pragma once
// Timing of the notes of a played tile and the chord queue of the menu piano's background song.
// Plain functions over the song records; the midi player turns their results into sounds and routines.

#include <cstdint>
#include <deque>
#include <vector>

#include "song/song_data_model.h"

namespace Kesto::Utils {

// One note of a tile: sounded at once when `immediate`, else after `delay` seconds of game time.
struct ScheduledNote {
    float delay = 0.0f;
    std::int32_t id = 0;
    float volume = 0.0f;
    bool immediate = true;
};

// Notes closer than this to the touch are sounded directly, not through a timed routine.
inline constexpr float DIRECT_NOTE_THRESHOLD = 0.02f;

// The notes of `listNotes` in list order. With `respectTimeStampDifferent`, each note keeps its distance
// to the first note, shifted by `delay` and divided by `timeRatio`; without it, all sound at once.
// A `timeRatio` that is not a positive number is taken as 1 (a zero ratio would hold notes forever).
std::vector<ScheduledNote> ScheduleTileNotes(const NoteList& listNotes, float timeRatio, bool respectTimeStampDifferent,
                                             float delay);
// The same into `out` (cleared first), which keeps its room between calls.
void ScheduleTileNotes(const NoteList& listNotes, float timeRatio, bool respectTimeStampDifferent, float delay,
                       std::vector<ScheduledNote>& out);

using ChordQueue = std::deque<std::vector<std::int32_t>>;

// The notes grouped by exactly equal timeAppear, in ascending time; each chord lists its note numbers in
// the order the notes occur in `notes`.
ChordQueue BuildChordQueue(const NoteList& notes);

}  // namespace Kesto::Utils
