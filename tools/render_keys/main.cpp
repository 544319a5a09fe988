// render_keys: renders every piano key with the synthesizer into the game's key sample packs.
//
//   render_keys [--soundfont FILE] [--out FOLDER] [--rates 44100,48000] [--first 21] [--last 108]
//               [--velocity 100] [--seconds 2.0] [--quality 0.3]
//
// Each key is held for 1.5 s (as long as the synthesizer mode holds a note), released, and recorded
// up to --seconds with a short fade at the end; the recording is mono. One pack per sample rate:
// <out>/PianoKeysMp3_<rate>Hz.bytes.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/audio/piano_key_pack.h"
#include "platform/audio/synth_engine.h"

namespace {

struct Options {
    std::string soundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
    std::filesystem::path out = "assets/Audio";
    std::vector<int> rates = {44100, 48000};
    int first = 21;
    int last = 108;
    int velocity = 100;
    double seconds = 2.0;
    float quality = 0.3f;
};

constexpr double HOLD_SECONDS = 1.5;
constexpr double FADE_SECONDS = 0.1;

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return false;
        const std::string value = argv[++i];
        if (arg == "--soundfont")
            options.soundFont = value;
        else if (arg == "--out")
            options.out = value;
        else if (arg == "--first")
            options.first = std::stoi(value);
        else if (arg == "--last")
            options.last = std::stoi(value);
        else if (arg == "--velocity")
            options.velocity = std::stoi(value);
        else if (arg == "--seconds")
            options.seconds = std::stod(value);
        else if (arg == "--quality")
            options.quality = std::stof(value);
        else if (arg == "--rates") {
            options.rates.clear();
            std::stringstream list(value);
            for (std::string rate; std::getline(list, rate, ',');) options.rates.push_back(std::stoi(rate));
        } else
            return false;
    }
    return options.first >= 0 && options.last <= 127 && options.first <= options.last && options.seconds > HOLD_SECONDS;
}

std::vector<float> RenderKey(Orvane::Audio::SynthEngine& synth, int key, int velocity, double seconds) {
    const int rate = static_cast<int>(synth.SampleRate());
    const int total = static_cast<int>(seconds * rate);
    const int hold = static_cast<int>(HOLD_SECONDS * rate);
    const int fade = static_cast<int>(FADE_SECONDS * rate);
    constexpr int BLOCK = 256;
    std::vector<float> stereo(BLOCK * 2);
    std::vector<float> mono;
    mono.reserve(static_cast<std::size_t>(total));
    synth.NoteOn(0, key, velocity);
    for (int done = 0; done < total; done += BLOCK) {
        if (done >= hold && done - BLOCK < hold) synth.NoteOff(0, key);
        const int n = std::min(BLOCK, total - done);
        synth.Render(stereo.data(), n);
        for (int f = 0; f < n; ++f) mono.push_back(std::clamp(0.5f * (stereo[2 * f] + stereo[2 * f + 1]), -1.0f, 1.0f));
    }
    for (int i = 0; i < fade; ++i) mono[mono.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
    // Let the next key start from silence.
    for (int i = 0; i < BLOCK * 64 && synth.ActiveVoices() > 0; i += BLOCK) synth.Render(stereo.data(), BLOCK);
    return mono;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: render_keys [--soundfont FILE] [--out FOLDER] [--rates 44100,48000] "
                     "[--first 21] [--last 108] [--velocity 100] [--seconds 2.0] [--quality 0.3]\n");
        return 2;
    }
    std::filesystem::create_directories(options.out);
    for (const int rate : options.rates) {
        Orvane::Audio::SynthOptions synthOptions;
        synthOptions.sampleRate = rate;
        synthOptions.reverb = false;  // dry keys: the pool adds nothing, and a tail only makes files longer
        std::string error;
        auto synth = Orvane::Audio::SynthEngine::Create(options.soundFont, synthOptions, error);
        if (!synth) {
            std::fprintf(stderr, "render_keys: %s\n", error.c_str());
            return 1;
        }
        std::map<int, std::vector<float>> keys;
        float peak = 0.0f;
        for (int key = options.first; key <= options.last; ++key) {
            keys[key] = RenderKey(*synth, key, options.velocity, options.seconds);
            for (float v : keys[key]) peak = std::max(peak, std::fabs(v));
        }
        const auto pack =
            Orvane::Audio::EncodePianoKeyPack(static_cast<std::uint32_t>(rate), keys, options.quality, error);
        if (pack.empty()) {
            std::fprintf(stderr, "render_keys: %s\n", error.c_str());
            return 1;
        }
        const auto file = options.out / ("PianoKeysMp3_" + std::to_string(rate) + "Hz.bytes");
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(pack.data()), static_cast<std::streamsize>(pack.size()));
        if (!out) {
            std::fprintf(stderr, "render_keys: cannot write %s\n", file.c_str());
            return 1;
        }
        std::printf("%s: %zu keys, %.2f MB, peak %.2f\n", file.c_str(), keys.size(), pack.size() / 1048576.0, peak);
    }
    return 0;
}
