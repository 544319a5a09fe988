#pragma once
// The sample pool's mixer: plays piano key samples as voices into a stereo float buffer, resampling
// when the pack's rate differs from the device's. At most MAX_VOICES sound at once; a new note beyond
// that replaces the oldest. Played and mixed on the audio thread only; HasKey reads the immutable pack.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/piano_key_pack.h"

namespace Orvane::Audio {

class SampleMixer {
public:
    static constexpr int MAX_VOICES = 24;

    SampleMixer(std::shared_ptr<const PianoKeyPack> pack, double outputRate);

    // Starts the sample of MIDI note `key` at `volume` 0..1, `startFrame` frames into the next mixed
    // buffer; false when the pack has no such key.
    bool Play(int key, float volume, int startFrame = 0);
    bool HasKey(int key) const;
    // Adds the sounding voices to `frames` interleaved stereo frames.
    void MixInto(float* stereo, int frames);
    int ActiveVoices() const { return static_cast<int>(voices.size()); }

private:
    struct Voice {
        const KeySample* sample;
        double position;
        float gain;
        int wait;  // frames of silence before the sample starts
    };
    std::shared_ptr<const PianoKeyPack> pack;
    double step;  // pack frames per output frame
    std::vector<Voice> voices;
};

}  // namespace Orvane::Audio
