#pragma once
// The audio manager: the one owner of the game's sound output. It drives the plug-in registered in the
// world's services as IAudioPlugin (the desktop's synthesizer and sample pool; a recording one in
// tests), or a silent one when none is registered. One instance, alive for the whole program.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "audio/audio_plugin.h"
#include "audio/note_output.h"
#include "engine/service.h"
#include "engine/signal.h"

namespace Kesto::Utils {

class AudioManager : public Engine::Service<AudioManager>, public NoteOutput {
public:
    using Mode = AudioMode;
    using Note = AudioNote;
    static constexpr float SYNTH_GAIN = 1.6f;

    AudioManager();

    // Loads the back end of `mode`; called once by the start-up sequence. The callbacks are not used.
    void Initialize(std::function<void(float)> onProgress = {}, std::function<void()> onCompleted = {});
    // True once the back end reports loaded, or once its data proved missing (the game then runs
    // silent, and start-up must not wait for it).
    bool Initialized();
    // Drops the loaded bytes the back end in use no longer needs.
    void FinishLoading();

    // Sounds MIDI note `id` at `volume` 0..1. With `touchTime` (the real time of the touch that plays
    // it), the note is placed at that moment of the output rather than at the frame that handles it.
    void PlaySound(std::int32_t id, float volume, std::optional<double> touchTime = std::nullopt);
    // Sounds the note at real time `when` (the touch that plays it, or a moment ahead of now) plus the
    // sound offset; the plug-in places it in its output, or as early as it can once that moment passed.
    void PlaySoundAt(std::int32_t id, float volume, double when);
    // The moment a note asked for now belongs to: the touch that plays it, else the clock now. A touch
    // stamp from the future or older than MAX_TAP_AGE (a source without stamps) counts as now.
    double NoteTime(std::optional<double> touchTime) const;
    static constexpr double MAX_TAP_AGE = 0.5;

    // Seconds by which notes sound later (positive) or earlier than asked: the run's sound offset,
    // set by the play screen while a run is on it and 0 elsewhere.
    float soundOffset = 0.0f;

    // The click of a menu button (CLICK_VOLUME); none while the sound switch is off.
    void PlayClick();
    // About 16 dB under full scale: a soft tick, near the music's average loudness, far under its peaks.
    static constexpr float CLICK_VOLUME = 0.16f;

    // Silences the menu piano and the menus' clicks; set by the settings screen's sound switch.
    bool MuteSFX() const { return muteSFX; }
    void SetMuteSFX(bool mute) { muteSFX = mute; }

    bool IsPaused() const { return paused; }

    std::optional<std::string> soundName;

    void Awake() override;
    void Update(float deltaTime) override;  // releases the synthesizer notes whose time has come

    // Engine events: application pause (true) and resume (false), and quit.
    void OnApplicationPause(bool pause);
    void OnApplicationQuit();

private:
    static IAudioPlugin& PluginOfWorld(SilentAudioPlugin& fallback);
    double Now() const;

    SilentAudioPlugin silent;
    bool muteSFX = false;
    bool paused = false;
    bool dataMissing = false;
    Engine::Subscription pauseSubscription;
    Engine::Subscription quitSubscription;
};

}  // namespace Kesto::Utils
