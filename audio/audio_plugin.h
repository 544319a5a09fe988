#pragma once
// The native audio plug-in boundary: the functions through which the game drives its sound output.
// The desktop build registers the real plug-in (platform/audio, a software synthesizer and a sample
// pool on the audio device); tests register a plug-in that records the calls. All calls come from the
// main thread; loading may go on in the background (the `parallel` flag), and the caller keeps the bytes
// it passed alive until the matching *_isLoaded reports true.

#include <cstdint>

namespace Kesto::Utils {

class IAudioPlugin {
public:
    virtual ~IAudioPlugin() = default;

    // Software synthesizer. `bytes` names the packaged instrument: the UTF-8 path of its SoundFont file.
    virtual void synth_load(const std::uint8_t* bytes, std::int32_t size, bool parallel) = 0;
    virtual bool synth_isLoaded() = 0;
    // True when loading ended without an instrument (missing or unreadable); the reason is logged.
    virtual bool synth_hasFailed() = 0;
    virtual void synth_start() = 0;
    virtual void synth_stop() = 0;
    virtual void synth_pause() = 0;
    virtual void synth_resume() = 0;
    virtual void synth_noteOn(std::int32_t channel, std::int32_t key, std::int32_t velocity) = 0;
    // The note starts `secondsFromNow` after this call (negative: it was due that long ago, as for a
    // touch the frame handles after it happened); the plug-in places it at that moment of its output,
    // or as early as it can when that moment has passed. The default sounds it at once.
    virtual void synth_noteOnAt(std::int32_t channel, std::int32_t key, std::int32_t velocity,
                                double /*secondsFromNow*/) {
        synth_noteOn(channel, key, velocity);
    }
    virtual void synth_noteOff(std::int32_t channel, std::int32_t key) = 0;
    // Drops the notes of `key` (a synthesizer key or a sample id) asked for with a moment still to come
    // (synth_noteOnAt, pool_playAt) that have not sounded yet; sounding notes and releases are left
    // alone. The default has none waiting.
    virtual void withdrawPending(std::int32_t /*key*/) {}
    virtual void synth_setGain(float gain) = 0;

    // Pool of pre-rendered piano key samples.
    virtual void pool_loadMp3s(const std::uint8_t* bytes, std::int32_t size, bool parallel) = 0;
    virtual bool pool_isLoaded() = 0;
    // True when loading ended without samples (an unreadable pack); the reason is logged.
    virtual bool pool_hasFailed() = 0;
    virtual bool pool_play(std::int32_t id, float volume) = 0;
    // As synth_noteOnAt, for a sample.
    virtual bool pool_playAt(std::int32_t id, float volume, double /*secondsFromNow*/) { return pool_play(id, volume); }
    virtual bool pool_pause() = 0;
    virtual bool pool_resume() = 0;

    // The output device's sample rate in Hz.
    virtual std::int32_t android_nativeSampleRate() = 0;

    // The menus' click: a short soft tick the plug-in makes itself, at `volume` 0..1, whichever back end
    // plays the notes. The default makes none.
    virtual void ui_click(float /*volume*/) {}
};

// A plug-in that makes no sound and never finishes loading; used when none is registered.
class SilentAudioPlugin final : public IAudioPlugin {
public:
    void synth_load(const std::uint8_t*, std::int32_t, bool) override {}
    bool synth_isLoaded() override { return false; }
    bool synth_hasFailed() override { return false; }
    void synth_start() override {}
    void synth_stop() override {}
    void synth_pause() override {}
    void synth_resume() override {}
    void synth_noteOn(std::int32_t, std::int32_t, std::int32_t) override {}
    void synth_noteOff(std::int32_t, std::int32_t) override {}
    void synth_setGain(float) override {}
    void pool_loadMp3s(const std::uint8_t*, std::int32_t, bool) override {}
    bool pool_isLoaded() override { return false; }
    bool pool_hasFailed() override { return false; }
    bool pool_play(std::int32_t, float) override { return false; }
    bool pool_pause() override { return false; }
    bool pool_resume() override { return false; }
    std::int32_t android_nativeSampleRate() override { return 48000; }
};

}  // namespace Kesto::Utils
