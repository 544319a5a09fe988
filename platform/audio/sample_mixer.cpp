#include "platform/audio/sample_mixer.h"

#include <algorithm>
#include <cmath>

namespace Orvane::Audio {

SampleMixer::SampleMixer(std::shared_ptr<const PianoKeyPack> pack_, double outputRate)
    : pack(std::move(pack_)), step(pack->sampleRate / outputRate) {
    voices.reserve(MAX_VOICES);
}

bool SampleMixer::HasKey(int key) const {
    const auto it = pack->keys.find(key);
    return it != pack->keys.end() && it->second.pcm.size() > 1;
}

bool SampleMixer::Play(int key, float volume, int startFrame) {
    const auto it = pack->keys.find(key);
    if (it == pack->keys.end() || it->second.pcm.size() < 2) return false;
    const float gain = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    if (static_cast<int>(voices.size()) >= MAX_VOICES) voices.erase(voices.begin());
    voices.push_back({&it->second, 0.0, gain, std::max(0, startFrame)});
    return true;
}

void SampleMixer::MixInto(float* stereo, int frames) {
    constexpr float SCALE = 1.0f / 32768.0f;
    for (Voice& voice : voices) {
        const auto& pcm = voice.sample->pcm;
        const double last = static_cast<double>(pcm.size() - 1);
        const float gain = voice.gain * SCALE;
        const int first = std::min(voice.wait, frames);
        voice.wait -= first;
        for (int f = first; f < frames && voice.position < last; ++f) {
            const auto i = static_cast<std::size_t>(voice.position);
            const float t = static_cast<float>(voice.position - static_cast<double>(i));
            const float value = (pcm[i] + (pcm[i + 1] - pcm[i]) * t) * gain;
            stereo[2 * f] += value;
            stereo[2 * f + 1] += value;
            voice.position += step;
        }
    }
    std::erase_if(voices, [](const Voice& v) { return v.position >= static_cast<double>(v.sample->pcm.size() - 1); });
}

}  // namespace Orvane::Audio
