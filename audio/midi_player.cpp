#include "audio/midi_player.h"

#include <span>

#include "audio/audio_manager.h"
#include "song/midi_parser.h"

namespace Kesto::Utils {

MidiPlayer::MidiPlayer() {
    schedule.reserve(16);
    waiting.reserve(WAITING_ROOM);
    handed.reserve(WAITING_ROOM);
}

void MidiPlayer::PlayPianoNotes(const NoteList* listNotes, float timeRatio, bool respectTimeStampDifferent, float delay,
                                std::optional<double> touchTime, Engine::NodeId tile) {
    if (listNotes == nullptr || listNotes->empty()) return;
    AudioManager& audio = AudioManager::Instance();
    const double tap = audio.NoteTime(touchTime);
    const double gameNow = GetWorld().GetTime().GameTime();
    ScheduleTileNotes(*listNotes, timeRatio, respectTimeStampDifferent, delay, schedule);
    for (const ScheduledNote& note : schedule) {
        if (note.immediate)
            audio.PlaySound(note.id, note.volume, touchTime);
        else
            waiting.push_back({gameNow + note.delay - LOOKAHEAD_SECONDS, tap + note.delay, note.id, note.volume, tile});
    }
}

void MidiPlayer::Update(float) {
    const double realNow = GetWorld().GetTime().RealtimeSinceStartup();
    if (!handed.empty()) std::erase_if(handed, [realNow](const WaitingNote& note) { return note.realDue <= realNow; });
    if (waiting.empty()) return;
    const double gameNow = GetWorld().GetTime().GameTime();
    AudioManager* audio = nullptr;
    std::erase_if(waiting, [&](const WaitingNote& note) {
        if (note.gameDue > gameNow + 1e-9) return false;
        if (!audio) audio = &AudioManager::Instance();
        audio->PlaySoundAt(note.id, note.volume, note.realDue);
        if (note.realDue > realNow && note.tile.IsValid() && handed.size() < WAITING_ROOM) handed.push_back(note);
        return true;
    });
}

void MidiPlayer::CancelNotes(Engine::NodeId tile) {
    std::erase_if(waiting, [tile](const WaitingNote& note) { return note.tile == tile; });
    if (handed.empty()) return;
    const double realNow = GetWorld().GetTime().RealtimeSinceStartup();
    AudioManager* audio = nullptr;
    std::erase_if(handed, [&](const WaitingNote& note) {
        if (note.tile != tile) return false;
        if (note.realDue > realNow) {
            if (!audio) audio = &AudioManager::Instance();
            audio->Withdraw(note.id);
        }
        return true;
    });
}

void MidiPlayer::PlayPianoNote(std::int32_t noteID, float volume, std::optional<double> touchTime) {
    AudioManager::Instance().PlaySound(noteID, volume, touchTime);
}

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

}  // namespace Kesto::Utils
