#pragma once
// MIDI note extraction: turns the bytes of a Standard MIDI File into tempo data and, per track, the list
// of its sounded notes (start and length in ticks and seconds). One synchronous call, no state kept.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "song/song_data_model.h"

namespace Kesto::Orvane {

class MidiParser {
public:
    // Fills `levelData` (created empty by the caller) from the whole file `midiData`: tempo, ticks per
    // quarter note, denominator, and the notes of each track in `tracksToParse` (null: every track), each
    // track's list in the order of the note-off events. Returns 0. A file the reader rejects returns -1,
    // logs one error line, sets `error` when given, and leaves `levelData` untouched. Note-offs without an
    // open note-on are skipped and reported in one warning.
    static std::int32_t ParseNotesData(std::span<const std::uint8_t> midiData, MidiData& levelData,
                                       const std::vector<std::int32_t>* tracksToParse = nullptr,
                                       std::string* error = nullptr);

    // Tempo rule: beats of the denominator per minute for a tempo of `mpqn` microseconds per quarter note
    // and a denominator of 2^`denominator`: round-half-even(2^denominator x 0.25 x (60,000,000 div mpqn)).
    static float BeatsPerMinute(std::uint32_t mpqn, std::int32_t denominator);
};

}  // namespace Kesto::Orvane
