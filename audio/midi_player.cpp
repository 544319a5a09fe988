#include "audio/midi_player.h"

#include <span>

#include "audio/audio_manager.h"
#include "song/midi_parser.h"

namespace Kesto::Utils {

void MidiPlayer::PlayPianoNotes(const NoteList* listNotes, float timeRatio, bool respectTimeStampDifferent,
                                float delay) {
    if (listNotes == nullptr || listNotes->empty()) return;
    AudioManager& audio = AudioManager::Instance();
    for (const ScheduledNote& note : ScheduleTileNotes(*listNotes, timeRatio, respectTimeStampDifferent, delay)) {
        if (note.immediate)
            audio.PlaySound(note.id, note.volume);
        else
            StartRoutine(PlayDelayed(note.delay, note.id, note.volume));
    }
}

Engine::Routine MidiPlayer::PlayDelayed(float seconds, std::int32_t id, float volume) {
    const Engine::Wait wait{seconds};
    co_await wait;
    AudioManager::Instance().PlaySound(id, volume);
}

void MidiPlayer::PlayPianoNote(std::int32_t noteID, float volume) { AudioManager::Instance().PlaySound(noteID, volume); }

void MidiPlayer::LoadBgSong() {
    data = MidiData{};
    if (!bgMidiFile) return;
    Kesto::Orvane::MidiParser::ParseNotesData(std::span<const std::uint8_t>(*bgMidiFile), data);
    const auto track = data.notesData.find(1);
    notesData = track == data.notesData.end() ? NoteList{} : track->second;
    queueNoteData = BuildChordQueue(notesData);
}

void MidiPlayer::PlayNextNote() {
    AudioManager& audio = AudioManager::Instance();
    if (audio.MuteSFX()) return;
    if (!audio.Initialized() || queueNoteData.empty()) return;
    std::vector<std::int32_t> chord = std::move(queueNoteData.front());
    queueNoteData.pop_front();
    queueNoteData.push_back(chord);
    for (const std::int32_t id : chord) audio.PlaySound(id, BG_SONG_VOLUME);
}

} // namespace Kesto::Utils
