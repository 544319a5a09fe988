#pragma once
// The song loader of the song import: downloads a song's MIDI file through AssetDownloader (cached by
// the song's version), extracts its notes and announces the filled LevelDataModel. A song of the
// player's own (data/own_song_id.h) is read from its tile file in the data folder instead, a slice a
// frame so that a big song keeps the screen drawing: its tempo is announced with empty note lists, and
// its tiles, prepared already, are kept in ownTileSet. The play screen owns one and subscribes to its
// events while it is shown; events of a loader that is gone are dropped.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/signal.h"
#include "song/save_binary_song_data_system.h"
#include "song/song_data_model.h"

namespace Kesto::Orvane {

class LevelLoader {
public:
    static constexpr std::int32_t NoteTrack = 1;           // MIDI track whose notes become tiles
    static constexpr std::int32_t PlaybackTrack = 0;       // MIDI track whose notes sound
    static constexpr float TIMEOUT = 15.0f;                // seconds without progress before a download fails
    static constexpr double SLICE_BUDGET_SECONDS = 0.004;  // reading an own song's tile file, per frame

    LevelLoader();
    ~LevelLoader();
    LevelLoader(const LevelLoader&) = delete;
    LevelLoader& operator=(const LevelLoader&) = delete;

    void Initialize() {}

    // The address a songURL names: one that starts with '/' is a path on the content server
    // (data/content_server.h), anything else is used as it stands.
    static std::string SongFileUrl(const std::string& songURL);

    // Starts loading `songData` (its songURL at its version). Exactly one of OnDownloadSongError and
    // OnSongParsed follows, on a later frame; OnDownloadSongProgress reports on the way.
    void DownLoadAndCacheSongData(std::shared_ptr<SongDataModel> songData);

    // The download failed, or the file is not a MIDI file (nothing is then kept on the device).
    Engine::Signal<const std::string&> OnDownloadSongError;
    // The file was read: true with the song's tempo and the notes of both tracks, or false with null
    // when the file lacks one of the two tracks.
    Engine::Signal<bool, std::shared_ptr<LevelDataModel>> OnSongParsed;
    // Download progress 0..1.
    Engine::Signal<float> OnDownloadSongProgress;

    // The song being loaded (the latest one asked for).
    std::shared_ptr<LevelDataModel> m_levelData;
    // The tiles of the own song last announced by OnSongParsed (null for any other song).
    std::shared_ptr<SongTileData> ownTileSet;

private:
    void LoadOwnSong(std::shared_ptr<LevelDataModel> levelData);
    void ReadOwnSongSlice(std::shared_ptr<TileSetLoad> load, std::shared_ptr<LevelDataModel> levelData);
    void RefuseOwnSong(const std::string& storeID);
    void ApplyOwnSong(std::optional<SongTileData> tiles, std::shared_ptr<LevelDataModel> levelData);

    std::shared_ptr<LevelLoader*> self;  // callbacks hold it weakly
};

}  // namespace Kesto::Orvane
