#pragma once
// The midi player: turns the notes of played tiles into timed calls of the audio manager, and plays the
// menu piano's background song chord by chord. One instance, alive for the whole program.

#include <cstdint>
#include <memory>
#include <vector>

#include "audio/note_schedule.h"
#include "engine/routine.h"
#include "engine/service.h"
#include "song/song_data_model.h"

namespace Kesto::Utils {

class MidiPlayer : public Engine::Service<MidiPlayer> {
public:
    static constexpr float BG_SONG_VOLUME = 0.8f;

    // Sounds a played tile's notes: with `respectTimeStampDifferent` they keep their distance to the
    // first note, shifted by `delay` and divided by `timeRatio` (the run's speed ratio); notes due
    // within 0.02 s sound at once, the others from timed routines. An absent or empty list sounds nothing.
    void PlayPianoNotes(const NoteList* listNotes, float timeRatio, bool respectTimeStampDifferent, float delay);
    void PlayPianoNotes(const NoteList& listNotes, float timeRatio, bool respectTimeStampDifferent, float delay) {
        PlayPianoNotes(&listNotes, timeRatio, respectTimeStampDifferent, delay);
    }
    // One note at once, as AudioManager::PlaySound (the game-over note).
    void PlayPianoNote(std::int32_t noteID, float volume);

    // Reads bgMidiFile into the chord queue; called by the start-up sequence.
    void LoadBgSong();
    // Sounds the next chord of the background song and puts it back at the end of the queue; nothing
    // while MuteSFX or before the audio is initialized. Bound to a control of the menu piano.
    void PlayNextNote();

    std::shared_ptr<const std::vector<std::uint8_t>> bgMidiFile;  // the background song, set by the scene
    MidiData data;
    NoteList notesData;       // track 1 of the background song
    ChordQueue queueNoteData; // its chords in time order, played in an endless cycle

private:
    Engine::Routine PlayDelayed(float seconds, std::int32_t id, float volume);
};

} // namespace Kesto::Utils
