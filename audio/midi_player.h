#pragma once
// The midi player: turns the notes of played tiles into timed calls of the audio manager, and plays the
// menu piano's background song chord by chord. One instance, alive for the whole program.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "audio/note_schedule.h"
#include "engine/routine.h"
#include "engine/service.h"
#include "song/song_data_model.h"

namespace Kesto::Utils {

class MidiPlayer : public Engine::Service<MidiPlayer> {
public:
    static constexpr float BG_SONG_VOLUME = 0.8f;
    // A waiting note is handed to the plug-in this long before its time (game seconds), so the
    // plug-in can place it at its exact moment whatever the frame's phase.
    static constexpr double LOOKAHEAD_SECONDS = 0.03;
    static constexpr std::size_t WAITING_ROOM = 64;

    MidiPlayer();

    // Sounds a played tile's notes: with `respectTimeStampDifferent` they keep their distance to the
    // first note, shifted by `delay` and divided by `timeRatio` (the run's speed ratio), counted from
    // `touchTime`, the touch that played the tile (AudioManager::NoteTime; none: now); notes due within
    // 0.02 s sound at once, the others wait in game time (stopping while the game is paused) and are
    // handed over LOOKAHEAD_SECONDS ahead of their time. `tile` is the tile's node: CancelNotes(tile)
    // withdraws its notes still waiting. An absent or empty list sounds nothing; steady play allocates
    // nothing.
    void PlayPianoNotes(const NoteList* listNotes, float timeRatio, bool respectTimeStampDifferent, float delay,
                        std::optional<double> touchTime = std::nullopt, Engine::NodeId tile = {});
    void PlayPianoNotes(const NoteList& listNotes, float timeRatio, bool respectTimeStampDifferent, float delay,
                        std::optional<double> touchTime = std::nullopt, Engine::NodeId tile = {}) {
        PlayPianoNotes(&listNotes, timeRatio, respectTimeStampDifferent, delay, touchTime, tile);
    }
    // Withdraws the notes of `tile` that are still waiting (a long tile let go before its end), and
    // those already handed to the plug-in for a moment still to come.
    void CancelNotes(Engine::NodeId tile);
    // One note at once, as AudioManager::PlaySound (the game-over note).
    void PlayPianoNote(std::int32_t noteID, float volume, std::optional<double> touchTime = std::nullopt);

    // Reads bgMidiFile into the chord queue; called by the start-up sequence.
    void LoadBgSong();
    // Sounds the next chord of the background song and puts it back at the end of the queue; nothing
    // while MuteSFX or before the audio is initialized. Bound to a control of the menu piano.
    void PlayNextNote();

    std::shared_ptr<const std::vector<std::uint8_t>> bgMidiFile;  // the background song, set by the scene
    MidiData data;
    NoteList notesData;        // track 1 of the background song
    ChordQueue queueNoteData;  // its chords in time order, played in an endless cycle

    // Notes waiting for their time.
    std::size_t WaitingNotes() const { return waiting.size(); }

    void Update(float deltaTime) override;  // hands over the waiting notes whose time has come

private:
    struct WaitingNote {
        double gameDue;  // game time at which it is handed over, LOOKAHEAD_SECONDS before its own
        double realDue;  // real time at which it sounds
        std::int32_t id;
        float volume;
        Engine::NodeId tile;  // the tile that played it
    };
    std::vector<ScheduledNote> schedule;  // reused for every tile
    std::vector<WaitingNote> waiting;
    std::vector<WaitingNote> handed;  // handed over ahead of their moment, until it has passed
};

}  // namespace Kesto::Utils
