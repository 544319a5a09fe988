#include "platform/audio/output_limiter.h"

#include <algorithm>
#include <cmath>

namespace Orvane::Audio {

void OutputLimiter::Process(float* stereo, int frames, double sampleRate) {
    const double rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    const float release = static_cast<float>(1.0 - std::exp(-1.0 / (std::max(releaseSeconds, 1e-3f) * rate)));
    for (int i = 0; i < frames; ++i) {
        float& left = stereo[2 * i];
        float& right = stereo[2 * i + 1];
        const float peak = std::max(std::fabs(left), std::fabs(right));
        const float wanted = peak > ceiling ? ceiling / peak : 1.0f;
        // Down at once, so no sample passes the ceiling; back up slowly, so the turn-down is not heard.
        gain = wanted < gain ? wanted : gain + (wanted - gain) * release;
        left *= gain;
        right *= gain;
    }
}

}  // namespace Orvane::Audio
