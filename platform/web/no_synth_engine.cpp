// The browser build links no synthesizer library: loading the SoundFont instrument fails with a
// message, and the game's piano-sample mode sounds the notes instead (the game chooses it there).

#include "platform/audio/synth_engine.h"

namespace Orvane::Audio {

struct SynthEngine::Parts {};

std::unique_ptr<SynthEngine> SynthEngine::Create(const std::string&, const SynthOptions&, std::string& error) {
    error = "this build has no synthesizer; the piano samples play the notes";
    return nullptr;
}

SynthEngine::SynthEngine(std::unique_ptr<Parts> p, double rate) : parts(std::move(p)), sampleRate(rate) {}
SynthEngine::~SynthEngine() = default;
// No engine is ever made, so nothing below runs.
void SynthEngine::NoteOn(int, int, int) {}
void SynthEngine::NoteOff(int, int) {}
void SynthEngine::SetGain(float) {}
void SynthEngine::Render(float*, int) {}
int SynthEngine::ActiveVoices() const { return 0; }

}  // namespace Orvane::Audio
