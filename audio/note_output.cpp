#include "audio/note_output.h"

#include <algorithm>
#include <cmath>

namespace Kesto::Utils {

NoteOutput::NoteOutput(IAudioPlugin& plugin) : activePlugin(&plugin) { notes.reserve(20); }

void NoteOutput::PlaySound(std::int32_t id, float volume, double realtimeNow) {
    Sound(id, volume, realtimeNow, realtimeNow, false);
}

void NoteOutput::PlaySoundAt(std::int32_t id, float volume, double realtimeNow, double due) {
    Sound(id, volume, realtimeNow, std::isfinite(due) ? due : realtimeNow, true);
}

void NoteOutput::Sound(std::int32_t id, float volume, double realtimeNow, double due, bool placed) {
    const bool drum = id >= DRUM_NOTE_BASE;
    if (drum && (mode != AudioMode::SOUND_FONT || id - DRUM_NOTE_BASE > 127)) return;
    if (mode != AudioMode::SOUND_FONT) {
        if (placed)
            activePlugin->pool_playAt(id, volume, due - realtimeNow);
        else
            activePlugin->pool_play(id, volume);
        return;
    }
    // NaN or out-of-range volumes must not reach the synthesizer as a wild velocity.
    const float clamped = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    const auto key = static_cast<std::int16_t>(drum ? id - DRUM_NOTE_BASE : id);
    const auto velocity = static_cast<std::int32_t>(clamped * 127.0f);
    const std::int16_t on = drum ? DRUM_CHANNEL : channel;
    if (placed)
        activePlugin->synth_noteOnAt(on, key, velocity, due - realtimeNow);
    else
        activePlugin->synth_noteOn(on, key, velocity);
    // Held its full length from when it starts; a note placed in the past is not cut short for it.
    notes.push_back({key, on, static_cast<float>(std::max(due, realtimeNow)) + NOTE_LENGTH});
    if (!drum) channel = static_cast<std::int16_t>(channel + 1 >= CHANNEL_COUNT ? 0 : channel + 1);
}

void NoteOutput::Withdraw(std::int32_t id) {
    const bool drum = id >= DRUM_NOTE_BASE;
    activePlugin->withdrawPending(drum ? id - DRUM_NOTE_BASE : id);
}

void NoteOutput::ReleaseDueNotes(double realtimeNow) {
    if (mode != AudioMode::SOUND_FONT || notes.empty()) return;
    const auto now = static_cast<float>(realtimeNow);
    std::erase_if(notes, [&](const AudioNote& note) {
        if (note.time > now) return false;
        activePlugin->synth_noteOff(note.channel, note.key);
        return true;
    });
}

}  // namespace Kesto::Utils
