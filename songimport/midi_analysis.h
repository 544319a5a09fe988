#pragma once
// What a MIDI file holds and how it becomes an own song, without any engine state.
//
// AnalyseMidi reads the file once: its parts (the notes of one channel of one track, so a single-track
// file splits by channel), each part's track name, General MIDI instrument, note count and range, the
// tempo map and the steady tempo the song plays at (the tempo that covers the most ticks of the piece:
// games scroll at one speed, and this is the tempo most of the music was written in; when no tempo
// covers half the piece, its mean tempo, so that it lasts as long as written).
//
// A file laid out like the game's own songs (format 1, pitched notes in tracks 0 and 1) is preselected
// with the game's rule: track 1 becomes the tiles, track 0 sounds. The player may pick any pitched part
// instead; then every note of the file sounds (the drums on the General MIDI kit unless switched off),
// and the tiles are laid out from the melody (MakePlan): one tile per melody onset at least a tile length
// after the previous tile, onsets of the other parts where the melody rests, each tile sounding every
// note up to the next tile, so no note is lost to the tile rule.
//
// The melody preselected comes from the parts with at least MELODY_SHARE of the busiest pitched part's
// onsets (notes starting together count once) that are neither drums nor pitched percussion nor sound
// effects. Held parts (pads, sustained chords: half the notes a half note or longer) and bass lines are
// taken only when nothing else qualifies. Among the rest the most tune-like wins: mostly one note at a
// time, moving by steps more than by leaps, high, not sparse, and a track name that says it is a melody
// (melody, lead, vocal, voice, solo, tune, theme, right hand; a name several parts of one track share is
// the piece's title and says nothing) counts for more than any one of those (ties: more notes, then file
// order).

// The tile length follows the difficulty: the note value whose tile rate at the song's tempo is nearest
// the difficulty's rate (dotted values count a little further), within PLAYABLE_MIN_RATE and
// FIRST_PASS_MAX_RATE tiles a second, so that a perfect first pass keeps the music's pace.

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
    NotMidi = 1,       // no Standard MIDI File header
    Damaged = 2,       // a MIDI file that is truncated or malformed
    NoNotes = 3,       // no pitched note to play
    NoTiles = 4,       // the melody gives no tile at this tile length
    TooLarge = 5,      // beyond MAX_MIDI_FILE_BYTES
    EmptyStretch = 6,  // the chosen bars hold no note of the melody
};
std::string_view ImportProblemKey(ImportProblem problem);

inline constexpr std::size_t MAX_MIDI_FILE_BYTES = 8u * 1024u * 1024u;
inline constexpr std::int32_t DRUM_CHANNEL = 9;  // channel 10 as players count
inline constexpr float IMPORT_TICK_TOLERANCE = 0.125f;
// A part with fewer onsets than this share of the busiest pitched part's is not preselected as the melody.
inline constexpr float MELODY_SHARE = 0.2f;
// Tile rates (rows a second at the start speed). Below the minimum a song drags; above the first-pass
// maximum the run's first pass cannot keep the music's pace, since a fresh run never starts faster, so
// the proposals stay below it.
inline constexpr float PLAYABLE_MIN_RATE = 0.8f;
inline constexpr float FIRST_PASS_MAX_RATE = 3.0f;
// The fastest rate an own song speeds up to, and the most it speeds up by.
inline constexpr float MAX_OWN_SONG_RATE = 5.0f;
inline constexpr float MAX_OWN_SONG_SPEED_UP = 1.8f;
// Files longer than this play a stretch the player chooses; the stretch proposed lasts about
// PROPOSED_STRETCH_SECONDS and ends at a bar line.
inline constexpr float LONG_FILE_SECONDS = 8.0f * 60.0f;
inline constexpr float PROPOSED_STRETCH_SECONDS = 3.0f * 60.0f;
// A long tile lasts at most this many rows.
inline constexpr std::int32_t MAX_LONG_TILE_ROWS = 16;

// The difficulty of a song: its tile length and so its tile rate.
enum class ImportDifficulty : std::int32_t { Easy = 0, Normal = 1, Hard = 2 };
std::string_view DifficultyName(ImportDifficulty difficulty);  // "easy", "normal", "hard"
float DifficultyRate(ImportDifficulty difficulty);             // the tile rate aimed at

// What a part plays, for the player's eyes.
enum class PartRole : std::int32_t {
    Melody = 0,
    RightHand = 1,
    LeftHand = 2,
    Bass = 3,
    Drums = 4,
    Accompaniment = 5,
    Percussion = 6
};
std::string_view PartRoleKey(PartRole role);  // localisation key, "import_role_melody" ...

// Pitched percussion and sound effects (woodblock, taiko, gunshot ...): never preselected as the melody.
bool IsPercussiveProgram(std::int32_t program);
bool IsBassProgram(std::int32_t program);

// Meta-event text as UTF-8: valid UTF-8 stays, other 8-bit text is read as Windows-1252 (Latin-1 with
// the printable 0x80..0x9F range); control characters become spaces, the ends are trimmed.
std::string TextAsUtf8(std::span<const std::uint8_t> data);
// True for names that say nothing of the piece: "", "Track 3", "control track", "Staff", "Untitled" ...
bool IsGenericName(std::string_view name);
// The song's name: the file's title unless it is generic, else the file name of `source` (a path or URL)
// without its folder and extension.
std::string SongName(std::string_view title, std::string_view source);

// The General MIDI name of program 0..127 ("Acoustic Grand Piano"); "Drums" for the drum channel.
std::string_view GeneralMidiProgramName(std::int32_t program);

// The notes of one channel of one track. Note times are in ticks only (timeAppear and duration 0) until
// a plan gives them the steady tempo.
struct MidiPart {
    std::int32_t track = 0;
    std::int32_t channel = 0;  // 0..15
    std::string name;          // the track's name, or empty
    std::int32_t program = 0;  // General MIDI program at the part's first note (0 when none is set)
    bool drums = false;        // channel 10
    std::int32_t lowest = 0;   // lowest and highest note number
    std::int32_t highest = 0;
    float meanPitch = 0.0f;
    bool sharedName = false;  // the track holds other parts too, so its name is the piece's, not the part's
    PartRole role = PartRole::Accompaniment;
    NoteList notes;  // by start tick

    std::string_view Instrument() const;
    bool Bass() const;
};

struct TempoChange {
    std::uint64_t tick = 0;
    std::uint32_t mpqn = 500000;  // microseconds per quarter note
};

struct MidiAnalysis {
    std::int32_t format = 0;
    std::string title;      // the first track's name, as most files name the piece
    std::string copyright;  // the first copyright notice
    std::int32_t trackCount = 0;
    std::int32_t emptyTracks = 0;  // tracks without a note
    std::int32_t ticksPerQuarterNote = 0;
    std::int32_t denominator = 2;       // the first time signature's, as a power of two
    std::int32_t numerator = 4;         // the first time signature's beats to the bar
    std::vector<TempoChange> tempoMap;  // in tick order, as the file has them
    std::uint32_t steadyMpqn = 500000;  // the tempo the song plays at
    float BPM = 120.0f;                 // of steadyMpqn and denominator (MidiParser's rule)
    std::uint64_t lastTick = 0;         // end of the last note
    std::vector<MidiPart> parts;        // by track, then channel
    bool gameLayout = false;            // format 1, pitched notes in tracks 0 and 1 and no drums there
    std::int32_t suggestedMelody = -1;  // index into parts; -1 when no part can be the melody
    // gameLayout: the notes of tracks 1 and 0 as the game's note extraction reads them.
    NoteList layoutTileNotes;
    NoteList layoutPlaybackNotes;

    // Indices of the parts that may be the melody (pitched, with notes).
    std::vector<std::size_t> MelodyCandidates() const;
    std::size_t PitchedNoteCount() const;
    std::size_t DrumNoteCount() const;
    // Ticks of one bar (the first time signature) and the bars the notes reach into.
    std::int32_t BarTicks() const;
    std::int32_t BarCount() const;
    double TicksPerSecond() const;  // at the steady tempo
    double Seconds(std::uint64_t ticks) const { return static_cast<double>(ticks) / TicksPerSecond(); }
    bool LongFile() const { return Seconds(lastTick) > LONG_FILE_SECONDS; }
};

// nullopt with `problem` set when the file cannot become a song (NotMidi, Damaged, NoNotes, TooLarge).
std::optional<MidiAnalysis> AnalyseMidi(std::span<const std::uint8_t> file, ImportProblem& problem,
                                        std::string* detail = nullptr);

// The player's choices on the review step.
struct ImportChoice {
    std::int32_t melody = -1;      // index into parts; ignored while `layout`
    std::int32_t tickPerTile = 0;  // above 0
    ImportDifficulty difficulty = ImportDifficulty::Normal;
    bool layout = false;       // the game's own layout: track 1 tiles, track 0 sounds
    bool drums = true;         // the drum parts sound
    std::int32_t fromBar = 0;  // the stretch played: bars fromBar .. toBar - 1 (toBar 0: to the end)
    std::int32_t toBar = 0;
};

// The preselected melody, the game's layout where the file has it, the tile length of the difficulty and,
// for a long file, the proposed stretch.
ImportChoice DefaultChoice(const MidiAnalysis& analysis, ImportDifficulty difficulty = ImportDifficulty::Normal);
// The tile length of `difficulty` for this file (see the header comment).
std::int32_t TickPerTileFor(const MidiAnalysis& analysis, ImportDifficulty difficulty);
// The most common length of `notes` rounded to a 32nd note (ties: the shorter); 0 without notes.
// The game's own layout keeps this rule: its tile notes were written for one tile length.
std::int32_t ProposeTickPerTile(const NoteList& notes, std::int32_t ticksPerQuarterNote);
// The tile rate (rows a second at the start speed) of `tickPerTile` at the file's steady tempo.
float TileRate(const MidiAnalysis& analysis, std::int32_t tickPerTile);

// What the tile preparation gets: both note lists sorted by start, times in seconds at the steady tempo.
struct ImportPlan {
    NoteList tileNotes;
    NoteList playbackNotes;
    std::int32_t tickPerTile = 0;
    TileWindow window;
    float BPM = 0.0f;
    float maxBPM = 0.0f;  // the song's top tempo: MAX_OWN_SONG_RATE, at most MAX_OWN_SONG_SPEED_UP
    std::int32_t tickPerQuarterNote = 0;
    std::int32_t denominator = 0;
    std::uint64_t fromTick = 0;  // the stretch in the file's ticks; the plan's ticks count from fromTick
    std::uint64_t toTick = 0;
};

// nullopt with `problem` set when the choice names no melody part (NoNotes) or a drum part, the tile
// length is not above 0, or the stretch holds no melody note (EmptyStretch).
std::optional<ImportPlan> MakePlan(const MidiAnalysis& analysis, const ImportChoice& choice, ImportProblem& problem);

// The tile set of a finished preparation (no song record yet: OwnSongs::Add sets it).
SongTileData TileSetOf(const ImportPlan& plan, TileList tiles);

}  // namespace Kesto::Orvane
