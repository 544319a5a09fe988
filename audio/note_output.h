#pragma once
// The synthesizer-facing core of the audio manager: sounds one note at a time through the plug-in,
// rotates the synthesizer channels and keeps the list of notes waiting for their release. Plain code
// without engine includes: the caller passes the real-time clock reading.

#include <cstdint>
#include <vector>

#include "audio/audio_plugin.h"
#include "song/song_data_model.h"

namespace Kesto::Utils {

enum class AudioMode : std::int32_t { SOUND_POOL = 0, SOUND_FONT = 1 };

// A synthesizer note waiting for its release.
struct AudioNote {
    std::int16_t key = 0;
    std::int16_t channel = 0;
    float time = 0.0f;  // real-time clock reading, in seconds, at which the note is released
};

class NoteOutput {
public:
    static constexpr std::int16_t CHANNEL_COUNT = 8;
    static constexpr std::int16_t DRUM_CHANNEL = 9;  // the percussion bank's channel, as in General MIDI
    static constexpr float NOTE_LENGTH = 1.5f;       // every synthesizer note sounds this long

    explicit NoteOutput(IAudioPlugin& plugin);

    // Sounds MIDI note `id` at `volume` 0..1 (velocity = volume x 127, truncated).
    // An id from DRUM_NOTE_BASE up is a drum of the General MIDI kit: it sounds on DRUM_CHANNEL with the
    // synthesizer, and not at all from the piano samples.
    void PlaySound(std::int32_t id, float volume, double realtimeNow);
    // As PlaySound, the note placed at real time `due` of the output (a past touch, or ahead of now);
    // it is released NOTE_LENGTH after `due`.
    void PlaySoundAt(std::int32_t id, float volume, double realtimeNow, double due);
    // Withdraws note `id` from the plug-in where it was handed over for a moment still to come and has
    // not sounded yet (PlaySoundAt ahead of now).
    void Withdraw(std::int32_t id);
    // Releases the synthesizer notes whose time is not later than `realtimeNow` (once per frame).
    void ReleaseDueNotes(double realtimeNow);

    IAudioPlugin& Plugin() const { return *activePlugin; }
    void SetPlugin(IAudioPlugin& newPlugin) { activePlugin = &newPlugin; }

    std::int16_t channel = 0;  // synthesizer channel of the next note, 0..7
    AudioMode mode = AudioMode::SOUND_FONT;
    std::vector<AudioNote> notes;  // synthesizer notes waiting for their release

private:
    void Sound(std::int32_t id, float volume, double realtimeNow, double due, bool placed);
    IAudioPlugin* activePlugin;
};

}  // namespace Kesto::Utils
