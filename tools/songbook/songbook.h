#pragma once
// The songbook notation: a piano arrangement as plain text (header, sections, voices written bar by
// bar), parsed into the two note lists of a song file: the tap rhythm and everything that sounds.
// The language is described in tools/songbook/README.md.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Kesto::Orvane::Songbook {

// Where something was written in the source, counted from 1.
struct SourcePosition {
    int line = 0;
    int column = 0;
};

// One problem found in a source, with the place it was found.
struct Diagnostic {
    SourcePosition at;
    std::string message;
};

// The header of a source: what the catalogue and the importer need, and the musical frame.
struct SongHeader {
    std::string title;
    std::string composer;
    std::string storeId;
    int version = 1;
    int tempo = 0;       // beats per minute, the beat being the metre's lower number
    int metreBeats = 4;  // upper number of the metre
    int metreUnit = 4;   // lower number of the metre: 1, 2, 4, 8 or 16
    int ticksPerQuarter = 480;
    int tickPerTile = 0;  // ticks of one normal tile
    std::string key;      // as written, e.g. "D major"; empty for no key signature
    bool tiles = true;    // false: a chord sequence for the menu piano, never made into tiles
    int level = 100;      // percent applied to every written loudness, to even songs out
};

// One tap of the rhythm voice: one, two (dual) or three (big) notes starting together.
struct TapEvent {
    int64_t tick = 0;
    int64_t length = 0;
    std::vector<int> pitches;
    SourcePosition at;
};

// One sounding note.
struct SoundNote {
    int64_t tick = 0;
    int64_t length = 0;
    int pitch = 60;
    int velocity = 80;
    std::string voice;
    SourcePosition at;
};

// A parsed source: the header and both voices laid out in time, ties merged, rests dropped.
struct Song {
    SongHeader header;
    std::vector<TapEvent> taps;    // in time order
    std::vector<SoundNote> sound;  // in time order (stable for notes starting together)
    int64_t barTicks = 0;
    int64_t totalTicks = 0;

    // Microseconds per quarter note written to the file.
    int64_t MicrosecondsPerQuarter() const;
    // Seconds of one tick, as the game computes it (single precision).
    double SecondsPerTick() const;
    // Bar and beat (both from 1) of a tick, for messages: "bar 12 beat 3".
    std::string Where(int64_t tick) const;
};

// Result of parsing: a song when there are no diagnostics.
struct ParseResult {
    Song song;
    std::vector<Diagnostic> errors;
    bool Ok() const { return errors.empty(); }
};

// Parses a whole source text. Every problem is reported with its line and column; parsing goes on
// after a bad bar so that one run shows as many problems as possible.
ParseResult Parse(std::string_view text);

// "file:line:column: error: message" lines for a list of diagnostics.
std::string FormatDiagnostics(const std::vector<Diagnostic>& errors, std::string_view fileName);

}  // namespace Kesto::Orvane::Songbook
