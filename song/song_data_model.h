#pragma once
// The song, note and tile records through which a song travels from the catalogue to the play screen,
// and their enumerations. Plain records: public fields, constructor defaults, no behaviour.
//
// Sharing: a song record and the lists handed between records are shared, never copied, so they are
// held by shared_ptr; a null pointer is an absent record or list. The stored form (tile files and the
// packaged tile sets) is plain-record JSON, keys = field names in declaration order; see
// song/song_json.h.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A note of the General MIDI drum kit in a note list: its percussion key plus this (an own song's drums),
// so it never passes for a piano key.
inline constexpr std::int32_t DRUM_NOTE_BASE = 128;

// One sounded note, made by MIDI note extraction. All fields zero after construction.
struct NoteData {
    float timeAppear = 0.0f;  // seconds from the start of the song
    std::int32_t nodeID = 0;  // MIDI note number 0..127, the piano sound; DRUM_NOTE_BASE + key, a drum
    float duration = 0.0f;    // seconds; 0 when the length in ticks is not positive
    std::int32_t durationInTick = 0;
    std::int32_t tickAppear = 0;  // ticks from the start of the note's track
    float volume = 0.0f;          // note-on velocity / 127

    bool operator==(const NoteData&) const = default;
};

using NoteList = std::vector<NoteData>;

// Result of reading one MIDI file (never stored).
struct MidiData {
    float beatsPerMinute = 0.0f;                 // beats of the time signature's denominator per minute
    float deltaTickPerQuarterNote = 0.0f;        // from the file header
    std::int32_t denominator = 0;                // time-signature denominator as a power of two
    std::map<std::int32_t, NoteList> notesData;  // the notes of each extracted track, by track index
};

namespace Kesto::Orvane {

enum class TileType : std::int32_t {
    Empty = 0,
    Normal = 1,
    Tapped = 2,
    Bonus = 3,
    Heart = 4,
    Error = 5,
    LongNoteHead = 6,
    LongNote = 7,
    LongNoteTapped = 8,
    Dual = 9,
    Big = 10,
};

// Label of a song in the lists (the catalogue's "type" column).
enum class SongItemType : std::int32_t { Normal = 0, Hot = 1, New = 2 };

// Kind of a stored best result.
enum class ScoreType : std::int32_t { Score = 0, Star = 1, Crown = 2 };

// One song of the catalogue; shared by the catalogue, the menus and the current level.
struct SongDataModel {
    std::int32_t ID = 0;
    std::string name;
    std::string author;
    std::string songURL;
    std::string storeID;       // names the packaged tile set "songs/" + storeID and the tile file
    std::int32_t version = 0;  // a stored tile set is used only when its copy of this number is equal
    std::int32_t pricePrimary = 0;
    std::int32_t starsToUnlock = 0;
    float maxBPM = 0.0f;
    std::int32_t tickPerTile = 0;  // MIDI ticks of one normal tile
    float speedModifier = 0.0f;
    std::shared_ptr<std::vector<float>> speedPerStar;  // absent: the configured default table applies
    SongItemType type = SongItemType::Normal;
};

// The song chosen for play: the catalogue entry plus, once known, its tempo and note lists.
struct LevelDataModel {
    std::shared_ptr<SongDataModel> songData;
    std::shared_ptr<NoteList> playbackData;  // every note that sounds (track 0)
    std::shared_ptr<NoteList> noteData;      // the notes that become tiles (track 1)
    float BPM = 0.0f;
    std::int32_t tickPerQuarterNote = 0;
    std::int32_t denominator = 0;
};

// One tile of the play screen.
struct TileData {
    NoteList notes;                       // sounded when the tile is played, in playback order
    TileType type = TileType::Empty;      // Normal (one row) or LongNote after preparation
    TileType subType = TileType::Normal;  // Normal, Dual or Big
    float soundDelay = 0.0f;              // seconds between the touch and the notes
    float startTime = 0.0f;               // seconds from the start of the song
    float startTimeInTicks = 0.0f;
    std::int32_t durationInTicks = 0;  // length of the source note in ticks
    float duration = 0.0f;             // length of the source note in seconds
    std::int32_t score = 0;            // written when the run generates the tile

    bool operator==(const TileData&) const = default;
};

using TileList = std::vector<TileData>;

// The prepared tiles of one song: the unit of a tile file and of a packaged tile set.
struct SongTileData {
    std::shared_ptr<SongDataModel> songDataModel;  // the catalogue entry as it was when prepared
    std::shared_ptr<TileList> titledata;           // the tiles in play order
    float BPM = 0.0f;
    std::int32_t tickPerQuarterNote = 0;
    std::int32_t denominator = 0;
};

}  // namespace Kesto::Orvane
