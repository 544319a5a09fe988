#include "data/level_loader.h"

#include <functional>
#include <span>
#include <utility>

#include "data/asset_downloader.h"
#include "data/content_server.h"
#include "data/own_song_id.h"
#include "engine/main_thread_queue.h"
#include "engine/world.h"
#include "engine/log.h"
#include "song/midi_parser.h"
#include "song/save_binary_song_data_system.h"

namespace Kesto::Orvane {

std::string LevelLoader::SongFileUrl(const std::string& songURL) {
    return !songURL.empty() && songURL.front() == '/' ? ContentServer::Url(songURL) : songURL;
}

LevelLoader::LevelLoader() : self(std::make_shared<LevelLoader*>(this)) {}

LevelLoader::~LevelLoader() = default;

void LevelLoader::DownLoadAndCacheSongData(std::shared_ptr<SongDataModel> songData) {
    if (!songData) {
        Engine::Log::Error("LevelLoader: no song to load");
        return;
    }
    auto levelData = std::make_shared<LevelDataModel>();
    levelData->songData = songData;
    m_levelData = levelData;
    ownTileSet = nullptr;
    if (IsOwnSongStoreID(songData->storeID)) {
        LoadOwnSong(levelData);
        return;
    }

    // The file is read once, before it is kept: a file that is not MIDI is refused and never stored.
    auto midi = std::make_shared<MidiData>();
    std::weak_ptr<LevelLoader*> owner = self;
    DownloadCheck check = [midi](const std::string& bytes) -> std::optional<std::string> {
        *midi = MidiData{};
        std::string error;
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        if (MidiParser::ParseNotesData(std::span<const std::uint8_t>(data, bytes.size()), *midi, nullptr, &error) != 0)
            return "Song file cannot be read: " + error;
        return std::nullopt;
    };
    DownloadProgress progress = [owner](float fraction) {
        if (auto loader = owner.lock()) (*loader)->OnDownloadSongProgress.Emit(fraction);
    };
    DownloadFail fail = [owner](const std::string& error) {
        if (auto loader = owner.lock()) (*loader)->OnDownloadSongError.Emit(error);
    };
    DownloadFinished finished = [owner, midi, levelData](const DownloadResult&) {
        auto loader = owner.lock();
        if (!loader) return;
        levelData->BPM = midi->beatsPerMinute;
        levelData->denominator = midi->denominator;
        levelData->tickPerQuarterNote = static_cast<std::int32_t>(midi->deltaTickPerQuarterNote);
        auto notes = midi->notesData.find(NoteTrack);
        auto playback = midi->notesData.find(PlaybackTrack);
        if (notes == midi->notesData.end() || playback == midi->notesData.end()) {
            Engine::Log::Warning("Song file lacks its note or playback track: " + levelData->songData->songURL);
            (*loader)->OnSongParsed.Emit(false, nullptr);
            return;
        }
        levelData->noteData = std::make_shared<NoteList>(std::move(notes->second));
        levelData->playbackData = std::make_shared<NoteList>(std::move(playback->second));
        (*loader)->OnSongParsed.Emit(true, levelData);
    };
    AssetDownloader::Instance().DownloadAndCacheAsset(SongFileUrl(songData->songURL), songData->version,
                                                      std::move(progress), std::move(fail), std::move(finished), true,
                                                      TIMEOUT, std::move(check));
}

void LevelLoader::LoadOwnSong(std::shared_ptr<LevelDataModel> levelData) {
    Engine::World& world = Engine::World::Current();
    const std::string storeID = levelData->songData->storeID;
    std::optional<TileSetLoad> load = SaveBinarySongDataSystem::StartLoadTileData(world.DataFolder(), storeID);
    if (!load) {
        RefuseOwnSong(storeID);
        return;
    }
    ReadOwnSongSlice(std::make_shared<TileSetLoad>(std::move(*load)), std::move(levelData));
}

void LevelLoader::ReadOwnSongSlice(std::shared_ptr<TileSetLoad> load, std::shared_ptr<LevelDataModel> levelData) {
    // One slice a frame, from the next frame on; a loader that is gone, or that was asked for another
    // song meanwhile, stops reading.
    std::weak_ptr<LevelLoader*> owner = self;
    Engine::World::Current().MainThread().Post([owner, load, levelData] {
        auto loader = owner.lock();
        if (!loader || (*loader)->m_levelData != levelData) return;
        const Engine::Time& time = Engine::World::Current().GetTime();
        const std::function<double()> now = [&time] { return time.RealtimeSinceStartup(); };
        if (!load->ReadFor(SLICE_BUDGET_SECONDS, now)) {
            (*loader)->OnDownloadSongProgress.Emit(load->Progress());
            (*loader)->ReadOwnSongSlice(load, levelData);
            return;
        }
        (*loader)->ApplyOwnSong(load->Finish(), levelData);
    });
}

void LevelLoader::RefuseOwnSong(const std::string& storeID) {
    Engine::Log::Warning("Own song has no usable tile file: " + storeID);
    std::weak_ptr<LevelLoader*> owner = self;
    Engine::World::Current().MainThread().Post([owner, storeID] {
        if (auto loader = owner.lock()) (*loader)->OnDownloadSongError.Emit("No tile file for " + storeID);
    });
}

void LevelLoader::ApplyOwnSong(std::optional<SongTileData> tiles, std::shared_ptr<LevelDataModel> levelData) {
    const std::string& storeID = levelData->songData->storeID;
    if (!tiles || !tiles->titledata || tiles->titledata->empty() || !tiles->songDataModel ||
        tiles->songDataModel->version != levelData->songData->version) {
        Engine::Log::Warning("Own song has no usable tile file: " + storeID);
        OnDownloadSongError.Emit("No tile file for " + storeID);
        return;
    }
    levelData->BPM = tiles->BPM;
    levelData->tickPerQuarterNote = tiles->tickPerQuarterNote;
    levelData->denominator = tiles->denominator;
    if (levelData->songData->tickPerTile <= 0) levelData->songData->tickPerTile = tiles->songDataModel->tickPerTile;
    // The tiles are already prepared: they are handed on as read, with empty note lists.
    levelData->noteData = std::make_shared<NoteList>();
    levelData->playbackData = std::make_shared<NoteList>();
    ownTileSet = std::make_shared<SongTileData>(std::move(*tiles));
    OnDownloadSongProgress.Emit(1.0f);
    OnSongParsed.Emit(true, levelData);
}

}  // namespace Kesto::Orvane
