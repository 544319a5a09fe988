#pragma once
// The desktop's audio plug-in: the software synthesizer and the sample pool, both rendered into one
// audio device (48 kHz, 128-frame buffers, stereo float). Loading runs on a background thread, so no
// call blocks a frame; a missing or unreadable SoundFont or pack logs one error line and the plug-in
// stays silent (synth_hasFailed / pool_hasFailed turn true). Without an audio device it still loads and
// accepts notes, making no sound. The app registers one instance in the world's services.
//
// Notes travel to the audio thread through a lock-free ring with the moment they are due, and the
// callback places each at its own frame of the buffer (NotePlacement): a note due now starts one
// buffer period after the call at the latest, at a steady distance from its touch rather than at
// whatever moment the next buffer happens to begin. Without a device, notes go to the synthesizer at once.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "audio/audio_plugin.h"
#include "platform/audio/note_event_queue.h"
#include "platform/audio/click_voice.h"
#include "platform/audio/note_placement.h"
#include "platform/audio/output_limiter.h"
#include "platform/audio/synth_engine.h"

namespace Orvane::Audio {

class SampleMixer;

struct DeviceOptions {
    int sampleRate = 48000;
    int bufferFrames = 128;  // 2.7 ms: a touch sounds within 10 ms even when it just missed a buffer
    bool openDevice = true;  // false: no device at all (tools that only need loading)
    SynthOptions synth;
};

class NativeAudioPlugin final : public Kesto::Utils::IAudioPlugin {
public:
    explicit NativeAudioPlugin(DeviceOptions options = {});
    ~NativeAudioPlugin() override;
    NativeAudioPlugin(const NativeAudioPlugin&) = delete;
    NativeAudioPlugin& operator=(const NativeAudioPlugin&) = delete;

    void synth_load(const std::uint8_t* bytes, std::int32_t size, bool parallel) override;
    bool synth_isLoaded() override;
    bool synth_hasFailed() override;
    void synth_start() override;
    void synth_stop() override;
    void synth_pause() override;
    void synth_resume() override;
    void synth_noteOn(std::int32_t channel, std::int32_t key, std::int32_t velocity) override;
    void synth_noteOnAt(std::int32_t channel, std::int32_t key, std::int32_t velocity, double secondsFromNow) override;
    void synth_noteOff(std::int32_t channel, std::int32_t key) override;
    void withdrawPending(std::int32_t key) override;
    void synth_setGain(float gain) override;

    void pool_loadMp3s(const std::uint8_t* bytes, std::int32_t size, bool parallel) override;
    bool pool_isLoaded() override;
    bool pool_hasFailed() override;
    bool pool_play(std::int32_t id, float volume) override;
    bool pool_playAt(std::int32_t id, float volume, double secondsFromNow) override;
    bool pool_pause() override;
    bool pool_resume() override;

    std::int32_t android_nativeSampleRate() override;
    void ui_click(float volume) override;

    // The device's buffer size in frames (0 without a device).
    int BufferFrames() const { return deviceFrames; }
    bool HasDevice() const { return device != 0; }
    // Called on the audio thread with every buffer written to the device (measurements and tests), with
    // the steady-clock time at which the callback began.
    void SetOutputObserver(std::function<void(const float* stereo, int frames)> observer);
    void SetTimedOutputObserver(std::function<void(const float* stereo, int frames, std::int64_t startNs)> observer);
    // Distance from a note's due moment to its place in the output buffer: one buffer period.
    std::int64_t PlacementLatencyNs() const { return placementLatencyNs; }
    // Steady-clock nanoseconds, the time base of note placement.
    static std::int64_t NowNs();

private:
    static void DeviceCallback(void* self, std::uint8_t* stream, int bytes);
    void Render(float* stereo, int frames);
    void OpenDevice();
    void LoadSynth(std::string path);
    void LoadPool(std::vector<std::uint8_t> pack);
    void JoinLoaders();
    void UpdateDevicePause();
    void Enqueue(NoteEvent event, double secondsFromNow);
    void Apply(const NoteEvent& event, int frame, SynthEngine* s, SampleMixer* m);

    DeviceOptions options;
    std::uint32_t device = 0;
    int deviceRate = 0;
    OutputLimiter limiter;  // the mix's last step: no sample reaches full scale
    int deviceFrames = 0;
    bool ownsAudioSubsystem = false;

    std::mutex stateMutex;  // guards the owners below and the observer against the loaders
    std::unique_ptr<SynthEngine> synthOwner;
    std::unique_ptr<SampleMixer> mixerOwner;
    std::atomic<SynthEngine*> synth{nullptr};
    std::atomic<SampleMixer*> mixer{nullptr};
    std::atomic<bool> synthFailed{false};
    std::atomic<bool> poolFailed{false};
    std::atomic<float> gain;
    std::function<void(const float*, int, std::int64_t)> observer;
    NoteEventRing<1024> events;
    NotePlacement placement;            // audio thread only
    std::unique_ptr<ClickVoice> click;  // audio thread only, made with the device
    std::uint32_t nextSequence = 0;
    std::int64_t placementLatencyNs = 0;

    std::atomic<bool> synthRunning{false};
    std::atomic<bool> synthPaused{false};
    std::atomic<bool> poolPaused{false};
    std::thread synthLoader;
    std::thread poolLoader;
};

}  // namespace Orvane::Audio
