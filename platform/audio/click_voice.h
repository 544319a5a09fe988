#pragma once
// The menus' click: a short soft tick made on the audio thread, two high partials under a quick swell
// and a fast decay (about 30 ms, no low end, so it never muddies a note that is ringing). One voice: a
// new click restarts it. Used by the plug-in's output callback only.

#include <vector>

namespace Orvane::Audio {

class ClickVoice {
public:
    static constexpr double SECONDS = 0.03;

    explicit ClickVoice(double sampleRate);

    // Starts a click at `volume` (its peak, 0..1) at frame `frame` of the next buffer mixed.
    void Start(float volume, int frame);
    // Adds what sounds of the click to `frames` interleaved stereo frames.
    void MixInto(float* stereo, int frames);
    bool IsSounding() const { return position >= 0; }
    // The click at full volume, one value a frame.
    const std::vector<float>& Shape() const { return shape; }

private:
    std::vector<float> shape;
    int position = -1;  // next frame of the shape; -1: silent
    int startFrame = 0;
    float gain = 0.0f;
};

}  // namespace Orvane::Audio
