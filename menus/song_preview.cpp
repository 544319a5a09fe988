#include "menus/song_preview.h"

#include <algorithm>

#include "audio/audio_manager.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "engine/scheduler.h"
#include "engine/world.h"
#include "song/save_binary_song_data_system.h"

namespace Kesto::Orvane {

NoteList SongPreview::OpeningNotes(const SongTileData& tiles, float seconds) {
    NoteList notes;
    if (!tiles.titledata) return notes;
    for (const TileData& tile : *tiles.titledata)
        for (const NoteData& note : tile.notes) notes.push_back(note);
    std::stable_sort(notes.begin(), notes.end(),
                     [](const NoteData& a, const NoteData& b) { return a.timeAppear < b.timeAppear; });
    if (notes.empty()) return notes;
    const float first = notes.front().timeAppear;
    NoteList opening;
    for (NoteData note : notes) {
        note.timeAppear -= first;
        if (note.timeAppear >= seconds) break;
        opening.push_back(note);
    }
    return opening;
}

bool SongPreview::Play(const SongDataModel& song) {
    Stop();
    if (Utils::AudioManager::Instance().MuteSFX()) return false;
    std::optional<SongTileData> tiles;
    if (loadTiles) {
        tiles = loadTiles(song);
    } else {
        const Engine::Resources& resources = GetWorld().GetResources();
        tiles = SaveBinarySongDataSystem::LoadTileDataFromResource(
            song.storeID, [&resources](const std::string& path) { return resources.LoadText(path); });
    }
    if (!tiles) {
        Engine::Log::Info("No tiles to preview for song " + song.storeID);
        return false;
    }
    NoteList notes = OpeningNotes(*tiles, PREVIEW_SECONDS);
    if (notes.empty()) return false;
    playing = song.storeID;
    routine = StartRoutine(C_Play(std::move(notes)));
    return true;
}

void SongPreview::Stop() {
    if (IsPlaying()) StopRoutine(routine);
    routine = {};
    playing.clear();
}

bool SongPreview::IsPlaying() const { return !playing.empty() && GetWorld().Routines().IsRunning(routine); }

Engine::Routine SongPreview::C_Play(NoteList notes) {
    float clock = 0.0f;
    for (const NoteData& note : notes) {
        if (note.timeAppear > clock) {
            Engine::Wait wait{note.timeAppear - clock};
            co_await wait;
            clock = note.timeAppear;
        }
        Utils::AudioManager* audio = Utils::AudioManager::TryInstance();
        if (!audio || audio->MuteSFX()) break;
        audio->PlaySound(note.nodeID, note.volume > 0.0f ? note.volume : VOLUME);
    }
    playing.clear();
}

}  // namespace Kesto::Orvane
