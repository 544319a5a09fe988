#pragma once
// The software synthesizer: a SoundFont played with its acoustic grand piano preset (bank 0, program 0)
// on eight channels and with its drum kit (bank 128) on DRUM_CHANNEL. It renders on demand, so the same object serves the audio device's callback, the
// key-sample renderer and offline measurements. Note calls may come from another thread than Render.

#include <cstdint>
#include <memory>
#include <string>

namespace Orvane::Audio {

struct SynthOptions {
    double sampleRate = 48000.0;
    float gain = 1.6f;
    // Reads a sample from the file only when a selected preset uses it (lean memory, quick load).
    bool dynamicSampleLoading = true;
    // Selects the piano preset on the note channels only; off, every channel gets its General MIDI preset.
    bool pianoOnly = true;
    bool reverb = true;
    int polyphony = 128;
};

class SynthEngine {
public:
    static constexpr int NOTE_CHANNELS = 8;
    // The General MIDI drum kit (bank 128, program 0) plays on this channel.
    static constexpr int DRUM_CHANNEL = 9;
    // True for a channel the synthesizer plays: the piano channels and the drum channel.
    static constexpr bool PlaysChannel(int channel) {
        return (channel >= 0 && channel < NOTE_CHANNELS) || channel == DRUM_CHANNEL;
    }

    // Loads the SoundFont at `soundFontPath` (blocking). Null, with `error` set, when it cannot be used.
    static std::unique_ptr<SynthEngine> Create(const std::string& soundFontPath, const SynthOptions& options,
                                               std::string& error);
    ~SynthEngine();
    SynthEngine(const SynthEngine&) = delete;
    SynthEngine& operator=(const SynthEngine&) = delete;

    void NoteOn(int channel, int key, int velocity);
    void NoteOff(int channel, int key);
    void SetGain(float gain);
    // Writes `frames` interleaved stereo frames.
    void Render(float* stereo, int frames);
    // Voices sounding now (a piano note uses one or two).
    int ActiveVoices() const;
    double SampleRate() const { return sampleRate; }

    struct Parts;  // the library's objects, known to the .cpp only
    SynthEngine(std::unique_ptr<Parts> parts, double rate);

private:
    std::unique_ptr<Parts> parts;
    double sampleRate;
};

}  // namespace Orvane::Audio
