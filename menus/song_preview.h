#pragma once
// The song list's preview: holding a row plays the opening bars of its song on the game's own piano
// (the notes of the song's first tiles, at the song's own pace), until the finger lifts or
// PREVIEW_SECONDS have sounded. Like the menu piano it is silent while the sound switch mutes it.
// Belongs to a screen; its routine dies with the screen.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/node.h"
#include "engine/routine.h"
#include "song/song_data_model.h"

namespace Kesto::Orvane {

class SongPreview final : public Engine::Component {
public:
    static constexpr float PREVIEW_SECONDS = 4.0f;
    static constexpr float VOLUME = 0.8f;

    // The tiles of a song by store id; null: the packaged tile set "songs/" + storeID.
    std::function<std::optional<SongTileData>(const SongDataModel&)> loadTiles;

    // Starts the opening of `song` (a preview already playing stops first). False, with nothing
    // playing, when the song has no tiles or the menu sound is muted.
    bool Play(const SongDataModel& song);
    void Stop();
    bool IsPlaying() const;
    // The store id of the song playing ("" when none).
    const std::string& PlayingSong() const { return playing; }

    // The notes of the first `seconds` of `tiles`, in time order, timed from the first note.
    static NoteList OpeningNotes(const SongTileData& tiles, float seconds);

    void OnDisable() override { Stop(); }

private:
    Engine::Routine C_Play(NoteList notes);
    Engine::RoutineHandle routine;
    std::string playing;
};

}  // namespace Kesto::Orvane
