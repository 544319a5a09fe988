#include "audio/audio_manager.h"

#include <exception>

#include "audio/audio_loaders.h"
#include "engine/log.h"
#include "engine/world.h"

namespace Kesto::Utils {

IAudioPlugin& AudioManager::PluginOfWorld(SilentAudioPlugin& fallback) {
    if (auto* plugin = Engine::World::Current().Services().Find<IAudioPlugin>()) return *plugin;
    Engine::Log::Warning("No audio plug-in is registered; the game plays without sound");
    return fallback;
}

AudioManager::AudioManager() : NoteOutput(silent) { SetPlugin(PluginOfWorld(silent)); }

void AudioManager::Awake() {
    Engine::World& world = GetWorld();
    pauseSubscription = world.applicationPause.Subscribe([this](bool pause) { OnApplicationPause(pause); });
    quitSubscription = world.quitting.Subscribe([this] { OnApplicationQuit(); });
}

double AudioManager::Now() const { return GetWorld().GetTime().RealtimeSinceStartup(); }

void AudioManager::Initialize(std::function<void(float)>, std::function<void()>) {
    IAudioPlugin& plugin = Plugin();
    if (mode == Mode::SOUND_FONT) {
        soundName = "GrandPiano";
        plugin.synth_setGain(SYNTH_GAIN);
        dataMissing = !Synthesizer::Load(plugin, GetWorld().GetResources(), *soundName, true);
        plugin.synth_start();
    } else {
        dataMissing = !AndroidNativeAudio::Load(plugin, GetWorld().GetResources(), true);
        soundName = "Default";
    }
}

bool AudioManager::Initialized() {
    IAudioPlugin& plugin = Plugin();
    if (plugin.pool_isLoaded() || plugin.synth_isLoaded()) return true;
    return dataMissing || (mode == Mode::SOUND_FONT ? plugin.synth_hasFailed() : plugin.pool_hasFailed());
}

void AudioManager::FinishLoading() {
    if (mode == Mode::SOUND_FONT)
        Synthesizer::FinishLoading();
    else
        AndroidNativeAudio::FinishLoading();
}

void AudioManager::PlaySound(std::int32_t id, float volume, std::optional<double> touchTime) {
    if (touchTime || soundOffset != 0.0f)
        PlaySoundAt(id, volume, NoteTime(touchTime));
    else
        NoteOutput::PlaySound(id, volume, Now());
}

double AudioManager::NoteTime(std::optional<double> touchTime) const {
    const double now = Now();
    if (!touchTime || !(*touchTime <= now) || now - *touchTime > MAX_TAP_AGE) return now;
    return *touchTime;
}

void AudioManager::PlaySoundAt(std::int32_t id, float volume, double when) {
    NoteOutput::PlaySoundAt(id, volume, Now(), when + static_cast<double>(soundOffset));
}

void AudioManager::PlayClick() {
    if (muteSFX || paused) return;
    Plugin().ui_click(CLICK_VOLUME);
}

void AudioManager::Update(float) { ReleaseDueNotes(Now()); }

void AudioManager::OnApplicationPause(bool pause) {
    if (pause == paused) return;
    paused = pause;
    IAudioPlugin& plugin = Plugin();
    if (mode == Mode::SOUND_FONT) {
        if (pause)
            plugin.synth_pause();
        else
            plugin.synth_resume();
    } else {
        if (pause)
            plugin.pool_pause();
        else
            plugin.pool_resume();
    }
}

void AudioManager::OnApplicationQuit() {
    if (mode != Mode::SOUND_FONT) return;
    try {
        Plugin().synth_stop();
    } catch (const std::exception& error) {
        Engine::Log::Error(std::string("synth_stop ex: ") + error.what());
    } catch (...) {
        Engine::Log::Error("synth_stop ex");
    }
}

}  // namespace Kesto::Utils
