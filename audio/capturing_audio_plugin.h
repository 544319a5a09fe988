#pragma once
// A plug-in that captures every call instead of sounding it: the headless runs' audio sink, through
// which tests see which notes the game sounds and when. Loading completes when the test says so.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio/audio_plugin.h"

namespace Kesto::Utils {

struct PluginCall {
    std::string name;  // the plug-in function, e.g. "synth_noteOn"
    std::int32_t channel = -1;
    std::int32_t key = -1;  // note number (pool_play: id)
    std::int32_t velocity = -1;
    float value = 0.0f;  // gain or pool volume
    double at = 0.0;     // the clock when the call came
    double due = 0.0;    // when the note is to sound: `at` plus the call's seconds from now
    // Calls compare by what was asked and when it was asked; `due` is checked on its own.
    bool operator==(const PluginCall& other) const {
        return name == other.name && channel == other.channel && key == other.key && velocity == other.velocity &&
               value == other.value && at == other.at;
    }
};

class CapturingAudioPlugin final : public IAudioPlugin {
public:
    std::function<double()> clock = [] { return 0.0; };  // stamps each call (PluginCall::at)
    std::vector<PluginCall> calls;
    std::vector<std::uint8_t> loadedBytes;
    bool loaded = false;  // what *_isLoaded answers
    bool failed = false;  // what *_hasFailed answers
    std::int32_t sampleRate = 48000;
    bool throwOnStop = false;  // synth_stop throws, as a failing device may

    std::vector<PluginCall> Named(const std::string& name) const {
        std::vector<PluginCall> out;
        for (const auto& call : calls)
            if (call.name == name) out.push_back(call);
        return out;
    }

    void synth_load(const std::uint8_t* bytes, std::int32_t size, bool) override {
        loadedBytes.assign(bytes, bytes + size);
        Add({"synth_load"});
    }
    bool synth_isLoaded() override { return loaded; }
    bool synth_hasFailed() override { return failed; }
    void synth_start() override { Add({"synth_start"}); }
    void synth_stop() override {
        Add({"synth_stop"});
        if (throwOnStop) throw std::runtime_error("device lost");
    }
    void synth_pause() override { Add({"synth_pause"}); }
    void synth_resume() override { Add({"synth_resume"}); }
    void synth_noteOn(std::int32_t channel, std::int32_t key, std::int32_t velocity) override {
        Add({"synth_noteOn", channel, key, velocity});
    }
    void synth_noteOnAt(std::int32_t channel, std::int32_t key, std::int32_t velocity, double secondsFromNow) override {
        Add({"synth_noteOn", channel, key, velocity}, secondsFromNow);
    }
    void synth_noteOff(std::int32_t channel, std::int32_t key) override { Add({"synth_noteOff", channel, key}); }
    void withdrawPending(std::int32_t key) override { Add({"withdrawPending", -1, key}); }
    // Whether the note of `call` sounds: not when a later withdrawal of its key came before its moment.
    bool Sounds(const PluginCall& call) const {
        for (const PluginCall& other : calls)
            if (other.name == "withdrawPending" && other.key == call.key && other.at >= call.at && other.at < call.due)
                return false;
        return true;
    }
    void synth_setGain(float gain) override { Add({"synth_setGain", -1, -1, -1, gain}); }
    void pool_loadMp3s(const std::uint8_t* bytes, std::int32_t size, bool) override {
        loadedBytes.assign(bytes, bytes + size);
        Add({"pool_loadMp3s"});
    }
    bool pool_isLoaded() override { return loaded; }
    bool pool_hasFailed() override { return failed; }
    bool pool_play(std::int32_t id, float volume) override {
        Add({"pool_play", -1, id, -1, volume});
        return loaded;
    }
    bool pool_playAt(std::int32_t id, float volume, double secondsFromNow) override {
        Add({"pool_play", -1, id, -1, volume}, secondsFromNow);
        return loaded;
    }
    bool pool_pause() override {
        Add({"pool_pause"});
        return true;
    }
    bool pool_resume() override {
        Add({"pool_resume"});
        return true;
    }
    std::int32_t android_nativeSampleRate() override { return sampleRate; }
    void ui_click(float volume) override { Add({"ui_click", -1, -1, -1, volume}); }

private:
    void Add(PluginCall call, double secondsFromNow = 0.0) {
        call.at = clock();
        call.due = call.at + secondsFromNow;
        calls.push_back(std::move(call));
    }
};

}  // namespace Kesto::Utils
