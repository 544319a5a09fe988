#pragma once
// What a MIDI file holds and how it becomes an own song, without any engine state.
//
// AnalyseMidi reads the file once: its parts (the notes of one channel of one track, so a single-track
// file splits by channel), each part's track name, General MIDI instrument, note count and range, the
// tempo map and the steady tempo the song plays at (the tempo that covers the most ticks of the piece:
// games scroll at one speed, and this is the tempo most of the music was written in).
//
// A file laid out like the game's own songs (format 1, pitched notes in tracks 0 and 1) keeps the game's
// rule: track 1 becomes the tiles, track 0 sounds. Any other file lets the player pick the melody part
// (drum parts, channel 10, are never offered and never sound) and every pitched note of the file sounds.
// The melody preselected is the first part whose track name says it is a melody (melody, lead, vocal,
// voice, solo, tune, theme, right hand); else, among the parts with at least a quarter of the busiest
// part's notes, the one with the highest mean pitch (ties: more notes, then file order).
// The tile length proposed is the melody's most common note length, rounded to a 32nd note.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "song/song_data_model.h"
#include "song/tile_preparation.h"

namespace Kesto::Orvane {

// Why a file cannot become a song; each has a localisation key (ImportProblemKey).
enum class ImportProblem : std::int32_t {
    None = 0,
    NotMidi = 1,      // no Standard MIDI File header
    Damaged = 2,      // a MIDI file that is truncated or malformed
    NoNotes = 3,      // no pitched note to play
    NoTiles = 4,      // the melody gives no tile at this tile length
    TooLarge = 5,     // beyond MAX_MIDI_FILE_BYTES
};
std::string_view ImportProblemKey(ImportProblem problem);

inline constexpr std::size_t MAX_MIDI_FILE_BYTES = 8u * 1024u * 1024u;
inline constexpr std::int32_t DRUM_CHANNEL = 9;  // channel 10 as players count
inline constexpr float IMPORT_TICK_TOLERANCE = 0.125f;

// The General MIDI name of program 0..127 ("Acoustic Grand Piano"); "Drums" for the drum channel.
std::string_view GeneralMidiProgramName(std::int32_t program);

// The notes of one channel of one track. Note times are in ticks only (timeAppear and duration 0) until
// a plan gives them the steady tempo.
struct MidiPart {
    std::int32_t track = 0;
    std::int32_t channel = 0;     // 0..15
    std::string name;             // the track's name, or empty
    std::int32_t program = 0;     // General MIDI program at the part's first note (0 when none is set)
    bool drums = false;           // channel 10
    std::int32_t lowest = 0;      // lowest and highest note number
    std::int32_t highest = 0;
    float meanPitch = 0.0f;
    NoteList notes;               // by start tick

    std::string_view Instrument() const;
};

struct TempoChange {
    std::uint64_t tick = 0;
    std::uint32_t mpqn = 500000;  // microseconds per quarter note
};

struct MidiAnalysis {
    std::int32_t format = 0;
    std::string title;                    // the first track's name, as most files name the piece
    std::string copyright;                // the first copyright notice
    std::int32_t trackCount = 0;
    std::int32_t emptyTracks = 0;         // tracks without a note
    std::int32_t ticksPerQuarterNote = 0;
    std::int32_t denominator = 2;         // the first time signature's, as a power of two
    std::vector<TempoChange> tempoMap;    // in tick order, as the file has them
    std::uint32_t steadyMpqn = 500000;    // the tempo the song plays at
    float BPM = 120.0f;                   // of steadyMpqn and denominator (MidiParser's rule)
    std::uint64_t lastTick = 0;           // end of the last note
    std::vector<MidiPart> parts;          // by track, then channel
    bool gameLayout = false;              // format 1, pitched notes in tracks 0 and 1 and no drums there
    std::int32_t suggestedMelody = -1;    // index into parts; -1 when no part can be the melody
    // gameLayout: the notes of tracks 1 and 0 as the game's note extraction reads them.
    NoteList layoutTileNotes;
    NoteList layoutPlaybackNotes;

    // Indices of the parts that may be the melody (pitched, with notes).
    std::vector<std::size_t> MelodyCandidates() const;
    std::size_t PitchedNoteCount() const;
};

// nullopt with `problem` set when the file cannot become a song (NotMidi, Damaged, NoNotes, TooLarge).
std::optional<MidiAnalysis> AnalyseMidi(std::span<const std::uint8_t> file, ImportProblem& problem,
                                        std::string* detail = nullptr);

// The player's choices on the review step.
struct ImportChoice {
    std::int32_t melody = -1;      // index into parts; ignored for a file in the game's layout
    std::int32_t tickPerTile = 0;  // above 0
};

// The preselected melody and the proposed tile length.
ImportChoice DefaultChoice(const MidiAnalysis& analysis);
// The most common length of `notes` rounded to a 32nd note (ties: the shorter); 0 without notes.
std::int32_t ProposeTickPerTile(const NoteList& notes, std::int32_t ticksPerQuarterNote);

// What the tile preparation gets: both note lists sorted by start, times in seconds at the steady tempo.
struct ImportPlan {
    NoteList tileNotes;
    NoteList playbackNotes;
    std::int32_t tickPerTile = 0;
    TileWindow window;
    float BPM = 0.0f;
    std::int32_t tickPerQuarterNote = 0;
    std::int32_t denominator = 0;
};

// nullopt with `problem` set when the choice names no melody part (NoNotes) or a drum part, or the
// tile length is not above 0.
std::optional<ImportPlan> MakePlan(const MidiAnalysis& analysis, const ImportChoice& choice, ImportProblem& problem);

// The tile set of a finished preparation (no song record yet: OwnSongs::Add sets it).
SongTileData TileSetOf(const ImportPlan& plan, TileList tiles);

} // namespace Kesto::Orvane
