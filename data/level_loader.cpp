#include "data/level_loader.h"

#include <span>
#include <utility>

#include "data/asset_downloader.h"
#include "engine/log.h"
#include "song/midi_parser.h"

namespace Kesto::Orvane {

LevelLoader::LevelLoader() : self(std::make_shared<LevelLoader*>(this)) {}

LevelLoader::~LevelLoader() = default;

void LevelLoader::DownLoadAndCacheSongData(std::shared_ptr<SongDataModel> songData)
{
    if (!songData) {
        Engine::Log::Error("LevelLoader: no song to load");
        return;
    }
    auto levelData = std::make_shared<LevelDataModel>();
    levelData->songData = songData;
    m_levelData = levelData;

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
    AssetDownloader::Instance().DownloadAndCacheAsset(songData->songURL, songData->version, std::move(progress),
                                                      std::move(fail), std::move(finished), true, TIMEOUT,
                                                      std::move(check));
}

} // namespace Kesto::Orvane
