#include "platform/audio/click_voice.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Orvane::Audio {

ClickVoice::ClickVoice(double sampleRate) {
    const int frames = std::max(1, static_cast<int>(SECONDS * sampleRate));
    shape.resize(static_cast<std::size_t>(frames));
    double peak = 0.0;
    for (int i = 0; i < frames; ++i) {
        const double t = i / sampleRate;
        const double envelope = (1.0 - std::exp(-t / 0.0004)) * std::exp(-t / 0.005);
        const double tone =
            0.65 * std::sin(2.0 * std::numbers::pi * 1750.0 * t) + 0.35 * std::sin(2.0 * std::numbers::pi * 2900.0 * t);
        shape[static_cast<std::size_t>(i)] = static_cast<float>(envelope * tone);
        peak = std::max(peak, std::fabs(envelope * tone));
    }
    if (peak > 0.0)
        for (float& v : shape) v = static_cast<float>(v / peak);
}

void ClickVoice::Start(float volume, int frame) {
    gain = std::clamp(volume, 0.0f, 1.0f);
    position = 0;
    startFrame = std::max(0, frame);
}

void ClickVoice::MixInto(float* stereo, int frames) {
    if (position < 0) return;
    const int size = static_cast<int>(shape.size());
    for (int f = startFrame; f < frames && position < size; ++f, ++position) {
        const float v = shape[static_cast<std::size_t>(position)] * gain;
        stereo[2 * f] += v;
        stereo[2 * f + 1] += v;
    }
    startFrame = 0;
    if (position >= size) position = -1;
}

}  // namespace Orvane::Audio
