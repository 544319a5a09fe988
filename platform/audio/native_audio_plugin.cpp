#include "platform/audio/native_audio_plugin.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/log.h"
#include "platform/audio/piano_key_pack.h"
#include "platform/audio/sample_mixer.h"

namespace Orvane::Audio {

NativeAudioPlugin::NativeAudioPlugin(DeviceOptions options_) : options(options_), gain(options_.synth.gain) {
    if (options.openDevice) OpenDevice();
    if (device == 0) deviceRate = options.sampleRate;
    click = std::make_unique<ClickVoice>(static_cast<double>(deviceRate));
}

NativeAudioPlugin::~NativeAudioPlugin() {
    JoinLoaders();
    if (device != 0) SDL_CloseAudioDevice(device);
    if (ownsAudioSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void NativeAudioPlugin::OpenDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Engine::Log::Error(std::string("No audio output: ") + SDL_GetError());
        return;
    }
    ownsAudioSubsystem = true;
    SDL_AudioSpec want{};
    want.freq = options.sampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(options.bufferFrames);
    want.callback = &NativeAudioPlugin::DeviceCallback;
    want.userdata = this;
    SDL_AudioSpec have{};
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device == 0) {
        Engine::Log::Error(std::string("No audio output: ") + SDL_GetError());
        return;
    }
    deviceRate = have.freq;
    deviceFrames = have.samples;
    placementLatencyNs = have.freq > 0 ? static_cast<std::int64_t>(1e9 * have.samples / have.freq) : 0;
}

std::int64_t NativeAudioPlugin::NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void NativeAudioPlugin::DeviceCallback(void* self, std::uint8_t* stream, int bytes) {
    static_cast<NativeAudioPlugin*>(self)->Render(reinterpret_cast<float*>(stream),
                                                  bytes / static_cast<int>(2 * sizeof(float)));
}

void NativeAudioPlugin::Render(float* stereo, int frames) {
    const std::int64_t startNs = NowNs();
    std::memset(stereo, 0, static_cast<std::size_t>(frames) * 2 * sizeof(float));
    SynthEngine* s = synth.load(std::memory_order_acquire);
    if (s && (!synthRunning || synthPaused)) s = nullptr;
    SampleMixer* m = mixer.load(std::memory_order_acquire);
    placement.Run(
        events, startNs, frames, static_cast<double>(deviceRate), placementLatencyNs,
        [&](int first, int count) {
            if (s) s->Render(stereo + 2 * first, count);
        },
        [&](const NoteEvent& event, int frame) { Apply(event, frame, s, m); });
    if (m) m->MixInto(stereo, frames);
    click->MixInto(stereo, frames);
    limiter.Process(stereo, frames, static_cast<double>(deviceRate));
    for (int i = 0; i < frames * 2; ++i) stereo[i] = std::clamp(stereo[i], -1.0f, 1.0f);
    if (observer) observer(stereo, frames, startNs);
}

void NativeAudioPlugin::Apply(const NoteEvent& event, int frame, SynthEngine* s, SampleMixer* m) {
    switch (event.kind) {
        case NoteEvent::NoteOn:
            if (s) s->NoteOn(event.channel, event.key, event.velocity);
            break;
        case NoteEvent::NoteOff:
            if (s) s->NoteOff(event.channel, event.key);
            break;
        case NoteEvent::Sample:
            if (m) m->Play(event.key, event.volume, frame);
            break;
        case NoteEvent::Click: click->Start(event.volume, frame); break;
        case NoteEvent::Withdraw: break;
    }
}

void NativeAudioPlugin::Enqueue(NoteEvent event, double secondsFromNow) {
    const double ahead = std::isfinite(secondsFromNow) ? std::clamp(secondsFromNow, -10.0, 10.0) : 0.0;
    event.queuedNs = NowNs();
    event.dueNs = event.queuedNs + static_cast<std::int64_t>(ahead * 1e9);
    event.sequence = nextSequence++;
    // A full ring means the audio thread has not run for a long while (a paused device): the note could
    // not sound in time anyway.
    if (!events.Push(event)) Engine::Log::Warning("Audio output is not keeping up; a note was dropped");
}

void NativeAudioPlugin::SetOutputObserver(std::function<void(const float*, int)> newObserver) {
    if (!newObserver) {
        SetTimedOutputObserver({});
        return;
    }
    SetTimedOutputObserver(
        [plain = std::move(newObserver)](const float* stereo, int frames, std::int64_t) { plain(stereo, frames); });
}

void NativeAudioPlugin::SetTimedOutputObserver(std::function<void(const float*, int, std::int64_t)> newObserver) {
    if (device != 0) SDL_LockAudioDevice(device);
    observer = std::move(newObserver);
    if (device != 0) SDL_UnlockAudioDevice(device);
}

void NativeAudioPlugin::UpdateDevicePause() {
    if (device == 0) return;
    const bool synthSounds = synthRunning && !synthPaused;
    const bool poolSounds = mixer.load() != nullptr && !poolPaused;
    SDL_PauseAudioDevice(device, (synthSounds || poolSounds) ? 0 : 1);
}

void NativeAudioPlugin::JoinLoaders() {
    if (synthLoader.joinable()) synthLoader.join();
    if (poolLoader.joinable()) poolLoader.join();
}

// ---- synthesizer ----

void NativeAudioPlugin::synth_load(const std::uint8_t* bytes, std::int32_t size, bool parallel) {
    std::string path = bytes && size > 0
                           ? std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size))
                           : std::string();
    if (synthLoader.joinable()) synthLoader.join();
    synthFailed = false;
    if (parallel)
        synthLoader = std::thread(&NativeAudioPlugin::LoadSynth, this, std::move(path));
    else
        LoadSynth(std::move(path));
}

void NativeAudioPlugin::LoadSynth(std::string path) {
    SynthOptions synthOptions = options.synth;
    synthOptions.sampleRate = deviceRate;
    synthOptions.gain = gain.load();
    std::string error;
    std::unique_ptr<SynthEngine> engine = path.empty() ? nullptr : SynthEngine::Create(path, synthOptions, error);
    if (!engine) {
        Engine::Log::Error("Cannot load the piano instrument (" + (path.empty() ? std::string("no file") : error) +
                           "); the game plays without sound");
        synthFailed = true;
        return;
    }
    engine->SetGain(gain.load());
    std::lock_guard lock(stateMutex);
    if (device != 0) SDL_LockAudioDevice(device);
    std::unique_ptr<SynthEngine> old = std::exchange(synthOwner, std::move(engine));
    synth.store(synthOwner.get(), std::memory_order_release);
    if (device != 0) SDL_UnlockAudioDevice(device);
}

bool NativeAudioPlugin::synth_isLoaded() { return synth.load(std::memory_order_acquire) != nullptr; }
bool NativeAudioPlugin::synth_hasFailed() { return synthFailed.load(); }

void NativeAudioPlugin::synth_start() {
    synthRunning = true;
    UpdateDevicePause();
}

void NativeAudioPlugin::synth_stop() {
    synthRunning = false;
    if (synthLoader.joinable()) synthLoader.join();
    std::lock_guard lock(stateMutex);
    if (device != 0) SDL_LockAudioDevice(device);
    synth.store(nullptr);
    std::unique_ptr<SynthEngine> old = std::move(synthOwner);
    if (device != 0) SDL_UnlockAudioDevice(device);
    UpdateDevicePause();
}

void NativeAudioPlugin::synth_pause() {
    synthPaused = true;
    UpdateDevicePause();
}

void NativeAudioPlugin::synth_resume() {
    synthPaused = false;
    UpdateDevicePause();
}

void NativeAudioPlugin::synth_noteOn(std::int32_t channel, std::int32_t key, std::int32_t velocity) {
    synth_noteOnAt(channel, key, velocity, 0.0);
}

void NativeAudioPlugin::synth_noteOnAt(std::int32_t channel, std::int32_t key, std::int32_t velocity,
                                       double secondsFromNow) {
    if (!SynthEngine::PlaysChannel(channel) || key < 0 || key > 127) return;
    velocity = std::clamp(velocity, 0, 127);
    if (device == 0) {
        if (SynthEngine* s = synth.load(std::memory_order_acquire)) s->NoteOn(channel, key, velocity);
        return;
    }
    NoteEvent event;
    event.kind = NoteEvent::NoteOn;
    event.channel = static_cast<std::int8_t>(channel);
    event.key = static_cast<std::int16_t>(key);
    event.velocity = static_cast<std::int16_t>(velocity);
    Enqueue(event, secondsFromNow);
}

void NativeAudioPlugin::synth_noteOff(std::int32_t channel, std::int32_t key) {
    if (!SynthEngine::PlaysChannel(channel) || key < 0 || key > 127) return;
    if (device == 0) {
        if (SynthEngine* s = synth.load(std::memory_order_acquire)) s->NoteOff(channel, key);
        return;
    }
    NoteEvent event;
    event.kind = NoteEvent::NoteOff;
    event.channel = static_cast<std::int8_t>(channel);
    event.key = static_cast<std::int16_t>(key);
    Enqueue(event, 0.0);
}

void NativeAudioPlugin::synth_setGain(float newGain) {
    gain = newGain;
    if (SynthEngine* s = synth.load(std::memory_order_acquire)) s->SetGain(newGain);
}

// ---- sample pool ----

void NativeAudioPlugin::pool_loadMp3s(const std::uint8_t* bytes, std::int32_t size, bool parallel) {
    std::vector<std::uint8_t> pack;
    if (bytes && size > 0) pack.assign(bytes, bytes + size);
    if (poolLoader.joinable()) poolLoader.join();
    poolFailed = false;
    if (parallel)
        poolLoader = std::thread(&NativeAudioPlugin::LoadPool, this, std::move(pack));
    else
        LoadPool(std::move(pack));
}

void NativeAudioPlugin::LoadPool(std::vector<std::uint8_t> bytes) {
    auto pack = std::make_shared<PianoKeyPack>();
    std::string error;
    if (!DecodePianoKeyPack(bytes, *pack, error)) {
        Engine::Log::Error("Cannot load sound pool data (" + error + "); the game plays without sound");
        poolFailed = true;
        return;
    }
    auto newMixer = std::make_unique<SampleMixer>(std::move(pack), deviceRate);
    std::lock_guard lock(stateMutex);
    if (device != 0) SDL_LockAudioDevice(device);
    std::unique_ptr<SampleMixer> old = std::exchange(mixerOwner, std::move(newMixer));
    mixer.store(mixerOwner.get(), std::memory_order_release);
    if (device != 0) SDL_UnlockAudioDevice(device);
}

bool NativeAudioPlugin::pool_isLoaded() { return mixer.load(std::memory_order_acquire) != nullptr; }
bool NativeAudioPlugin::pool_hasFailed() { return poolFailed.load(); }

void NativeAudioPlugin::withdrawPending(std::int32_t key) {
    if (device == 0 || key < 0 || key > 32767) return;  // without a device every note sounds at once
    NoteEvent event;
    event.kind = NoteEvent::Withdraw;
    event.key = static_cast<std::int16_t>(key);
    Enqueue(event, 0.0);
}

bool NativeAudioPlugin::pool_play(std::int32_t id, float volume) { return pool_playAt(id, volume, 0.0); }

bool NativeAudioPlugin::pool_playAt(std::int32_t id, float volume, double secondsFromNow) {
    SampleMixer* m = mixer.load(std::memory_order_acquire);
    if (!m || !m->HasKey(id)) return false;
    if (device == 0) return m->Play(id, volume, 0);
    NoteEvent event;
    event.kind = NoteEvent::Sample;
    event.key = static_cast<std::int16_t>(id);
    event.volume = volume;
    Enqueue(event, secondsFromNow);
    UpdateDevicePause();
    return true;
}

bool NativeAudioPlugin::pool_pause() {
    poolPaused = true;
    UpdateDevicePause();
    return true;
}

bool NativeAudioPlugin::pool_resume() {
    poolPaused = false;
    UpdateDevicePause();
    return true;
}

std::int32_t NativeAudioPlugin::android_nativeSampleRate() { return deviceRate; }

void NativeAudioPlugin::ui_click(float volume) {
    if (device == 0) return;  // nothing to hear it on
    NoteEvent event;
    event.kind = NoteEvent::Click;
    event.key = -1;  // no key a withdrawal could name
    event.volume = volume;
    Enqueue(event, 0.0);
}

}  // namespace Orvane::Audio
