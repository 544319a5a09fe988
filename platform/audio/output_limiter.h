#pragma once
// The last step of the mix: a peak limiter that keeps every output sample within `ceiling`, so a
// loud chord is turned down for a moment instead of clipping. Stereo-linked (both channels get the
// same gain, so the image does not move); the gain drops at once on a peak and comes back smoothly
// over `releaseSeconds`. Below the ceiling the signal passes untouched. Audio thread only; no
// allocation.

namespace Orvane::Audio {

class OutputLimiter {
public:
    static constexpr float CEILING = 0.944f;  // -0.5 dBFS
    static constexpr float RELEASE_SECONDS = 0.15f;

    explicit OutputLimiter(float ceilingLevel = CEILING, float release = RELEASE_SECONDS)
        : ceiling(ceilingLevel), releaseSeconds(release) {}

    // Limits `frames` interleaved stereo frames in place at `sampleRate`.
    void Process(float* stereo, int frames, double sampleRate);
    // The gain applied to the last frame (1: untouched).
    float Gain() const { return gain; }

private:
    float ceiling;
    float releaseSeconds;
    float gain = 1.0f;
};

}  // namespace Orvane::Audio
