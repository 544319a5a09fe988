#include "platform/audio/synth_engine.h"

#include <fluidsynth.h>

#include "engine/log.h"

namespace Orvane::Audio {

struct SynthEngine::Parts {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    ~Parts() {
        if (synth) delete_fluid_synth(synth);
        if (settings) delete_fluid_settings(settings);
    }
};

namespace {

// The synthesizer reports through its own log; the game reports load failures itself, once.
void QuietLog(int, const char*, void*) {}

struct QuietFluidLog {
    QuietFluidLog() {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, QuietLog, nullptr);
    }
};

}  // namespace

std::unique_ptr<SynthEngine> SynthEngine::Create(const std::string& soundFontPath, const SynthOptions& options,
                                                 std::string& error) {
    static const QuietFluidLog quiet;  // process-wide log routing of the library, set once
    if (!fluid_is_soundfont(soundFontPath.c_str())) {
        error = "not a SoundFont file: " + soundFontPath;
        return nullptr;
    }
    auto parts = std::make_unique<Parts>();
    parts->settings = new_fluid_settings();
    if (!parts->settings) {
        error = "cannot create the synthesizer settings";
        return nullptr;
    }
    fluid_settings_setnum(parts->settings, "synth.sample-rate", options.sampleRate);
    fluid_settings_setint(parts->settings, "synth.dynamic-sample-loading", options.dynamicSampleLoading ? 1 : 0);
    fluid_settings_setint(parts->settings, "synth.polyphony", options.polyphony);
    fluid_settings_setint(parts->settings, "synth.reverb.active", options.reverb ? 1 : 0);
    fluid_settings_setint(parts->settings, "synth.chorus.active", 0);
    fluid_settings_setint(parts->settings, "synth.cpu-cores", 1);
    fluid_settings_setnum(parts->settings, "synth.gain", options.gain);
    parts->synth = new_fluid_synth(parts->settings);
    if (!parts->synth) {
        error = "cannot create the synthesizer";
        return nullptr;
    }
    const int sfont = fluid_synth_sfload(parts->synth, soundFontPath.c_str(), options.pianoOnly ? 0 : 1);
    if (sfont == FLUID_FAILED) {
        error = "cannot load the SoundFont " + soundFontPath;
        return nullptr;
    }
    if (options.pianoOnly) {
        for (int channel = 0; channel < NOTE_CHANNELS; ++channel) {
            if (fluid_synth_program_select(parts->synth, channel, sfont, 0, 0) != FLUID_OK) {
                error = "the SoundFont has no acoustic grand piano (bank 0, program 0): " + soundFontPath;
                return nullptr;
            }
        }
    }
    // Without a drum kit the drums of own songs stay silent; the piano plays on.
    if (fluid_synth_program_select(parts->synth, DRUM_CHANNEL, sfont, 128, 0) != FLUID_OK)
        Engine::Log::Warning("The SoundFont has no drum kit (bank 128, program 0): " + soundFontPath);
    fluid_synth_set_gain(parts->synth, options.gain);
    return std::make_unique<SynthEngine>(std::move(parts), options.sampleRate);
}

SynthEngine::SynthEngine(std::unique_ptr<Parts> parts_, double rate) : parts(std::move(parts_)), sampleRate(rate) {}
SynthEngine::~SynthEngine() = default;

void SynthEngine::NoteOn(int channel, int key, int velocity) {
    if (velocity <= 0)
        fluid_synth_noteoff(parts->synth, channel, key);
    else
        fluid_synth_noteon(parts->synth, channel, key, velocity > 127 ? 127 : velocity);
}
void SynthEngine::NoteOff(int channel, int key) { fluid_synth_noteoff(parts->synth, channel, key); }
void SynthEngine::SetGain(float gain) { fluid_synth_set_gain(parts->synth, gain); }
void SynthEngine::Render(float* stereo, int frames) {
    fluid_synth_write_float(parts->synth, frames, stereo, 0, 2, stereo, 1, 2);
}
int SynthEngine::ActiveVoices() const { return fluid_synth_get_active_voice_count(parts->synth); }

}  // namespace Orvane::Audio
