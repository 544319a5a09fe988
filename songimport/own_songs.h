#pragma once
// The player's own songs: MIDI files the player imported, kept as tile files in the data folder and
// listed in the data folder file FILE_NAME (written atomically). Each song has an ID from
// OWN_SONG_FIRST_ID up and the store id "own_<ID>" (data/own_song_id.h); IDs are never reused, so a
// deleted song's best results can never pass to a later one. Own songs play, score and keep their best
// results like catalogue songs, never count towards the star totals that unlock catalogue songs and are
// never sent to the content server.
//
// A service of the current world (its data folder); the list is read on first use. A list file that
// does not read is logged, set aside and replaced by an empty list. Main thread only.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/own_song_id.h"
#include "engine/json.h"
#include "engine/service.h"
#include "engine/signal.h"
#include "song/song_data_model.h"

namespace Kesto::Orvane {

// One own song.
struct OwnSongEntry {
    std::int32_t ID = 0;  // OWN_SONG_FIRST_ID and up
    std::string storeID;  // "own_<ID>": names the tile file and the best results
    std::string name;
    std::string author;
    std::string fileName;      // the tile file, directly inside the data folder: storeID + ".bytes"
    std::string source;        // the file path or URL it was imported from (shown, never opened again)
    std::int32_t version = 1;  // the tile file's version
    std::int32_t tickPerTile = 0;
    float BPM = 0.0f;
    double dateAdded = 0.0;  // Unix time, UTC
    float maxBPM = 0.0f;     // the tempo the run speeds up to at most; 0 (songs added before): MAX_BPM
};
ORVANE_JSON_RECORD(OwnSongEntry, ID, storeID, name, author, fileName, source, version, tickPerTile, BPM, dateAdded,
                   maxBPM)

// The stored list.
struct OwnSongsData {
    std::int32_t nextID = OWN_SONG_FIRST_ID;
    std::vector<OwnSongEntry> songs;  // in the order they were added
};
ORVANE_JSON_RECORD(OwnSongsData, nextID, songs)

class OwnSongs final : public Engine::Service<OwnSongs> {
public:
    static constexpr const char* FILE_NAME = "own_songs.json";
    // Top tempo and speed factor of an own song's record, as the catalogue's songs have: the run speeds up
    // to at most the tile rate this tempo gives. A song keeps the top tempo its import chose (the tile set's
    // song record's maxBPM when Add is called); MAX_BPM serves the songs that have none.
    static constexpr float MAX_BPM = 228.0f;
    static constexpr float SPEED_MODIFIER = 1.0f;

    OwnSongs();
    ~OwnSongs() override;

    // Every own song, in the order added.
    const std::vector<OwnSongEntry>& List();
    const OwnSongEntry* Find(std::string_view storeID);

    // Writes `tiles` (their song record is replaced by the new song's) as the new song's tile file and
    // adds the song. nullopt, after one log line, when the tile set has no tiles or a file cannot be
    // written; nothing is then kept.
    std::optional<OwnSongEntry> Add(const SongTileData& tiles, std::string name, std::string author,
                                    std::string source);
    // A blank name (after trimming) is refused; false for an unknown song.
    bool Rename(std::string_view storeID, std::string name);
    // Deletes the song, its tile file and its best results; false for an unknown song.
    bool Remove(std::string_view storeID);

    // The song record of `entry` for the song list and the play screen (a new record on each call).
    static std::shared_ptr<SongDataModel> SongData(const OwnSongEntry& entry);
    // SongData of every own song, in the order added.
    std::vector<std::shared_ptr<SongDataModel>> Songs();
    // The song's tile set read from its tile file, or nullopt when it is missing or unreadable.
    std::optional<SongTileData> LoadTiles(std::string_view storeID);

    std::filesystem::path ListPath() const;
    // Announced after every Add, Rename and Remove.
    Engine::Signal<> OnChanged;

private:
    void Load();
    bool Save();

    OwnSongsData data;
    bool loaded = false;
};

}  // namespace Kesto::Orvane
