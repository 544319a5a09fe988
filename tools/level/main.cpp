// orvane-level: renders songs through the game's synthesizer, offline, and checks that they sound
// equally loud and never clip.
//
//   orvane-level [--soundfont FILE] [--spread DB] [--target DB] SONG.song...
//
// Every sounding note of each source is played as the game plays it (the piano preset, the game's
// gain and reverb, 48 kHz) and the recording measured: its peak sample, and its loudest moment, the
// highest level of any 400 ms stretch (RMS of both channels, in dB of full scale). The run fails
// when a song clips (a sample reaches full scale) or when the loudest moments of the songs lie more
// than DB apart (3 by default). One line a song: id, peak, loudest moment, and, for a song more than
// 1 dB from the target loudest moment (-16 dB by default), the `level` header that brings it there.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/synth_engine.h"
#include "tools/songbook/songbook.h"

namespace {

using namespace Kesto::Orvane::Songbook;

constexpr double SAMPLE_RATE = 48000.0;
constexpr double WINDOW_SECONDS = 0.4;
constexpr double STEP_SECONDS = 0.1;
constexpr double TAIL_SECONDS = 2.0;
constexpr int BLOCK = 64;

struct Level {
    std::string file;
    std::string id;
    std::string error;
    double peakDb = -200;
    double loudestDb = -200;
    double peak = 0;
    int level = 100;           // the source's own
    int suggestedLevel = 100;  // the one that meets the target
};

double Db(double amplitude) { return amplitude > 0 ? 20.0 * std::log10(amplitude) : -200.0; }

struct Event {
    int64_t frame;
    bool on;
    int pitch;
    int velocity;
};

// Plays the song's sounding notes into a stereo recording.
// `scale` multiplies every velocity, to try another level.
std::vector<float> Render(const Song& song, Orvane::Audio::SynthEngine& synth, double scale) {
    const double secondsPerTick = song.SecondsPerTick();
    std::vector<Event> events;
    for (const SoundNote& n : song.sound) {
        const auto start = static_cast<int64_t>(std::llround(n.tick * secondsPerTick * SAMPLE_RATE));
        const auto end = static_cast<int64_t>(std::llround((n.tick + n.length) * secondsPerTick * SAMPLE_RATE));
        const int velocity = std::clamp(static_cast<int>(std::lround(n.velocity * scale)), 1, 127);
        events.push_back({start, true, n.pitch, velocity});
        events.push_back({std::max(end, start + 1), false, n.pitch, 0});
    }
    // Offs before ons at the same frame, so a repeated key sounds again.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return a.frame != b.frame ? a.frame < b.frame : (!a.on && b.on);
    });
    const int64_t total = (events.empty() ? 0 : events.back().frame) + static_cast<int64_t>(TAIL_SECONDS * SAMPLE_RATE);
    std::vector<float> out(static_cast<std::size_t>(total) * 2);
    std::size_t next = 0;
    for (int64_t frame = 0; frame < total; frame += BLOCK) {
        while (next < events.size() && events[next].frame < frame + BLOCK) {
            const Event& e = events[next++];
            if (e.on)
                synth.NoteOn(0, e.pitch, e.velocity);
            else
                synth.NoteOff(0, e.pitch);
        }
        const int n = static_cast<int>(std::min<int64_t>(BLOCK, total - frame));
        synth.Render(out.data() + frame * 2, n);
    }
    return out;
}

void Measure(const std::vector<float>& stereo, Level& level) {
    const std::size_t frames = stereo.size() / 2;
    double peak = 0;
    for (float v : stereo) peak = std::max(peak, static_cast<double>(std::fabs(v)));
    // Running sums of squares make every window's level cheap.
    std::vector<double> sums(frames + 1, 0.0);
    for (std::size_t f = 0; f < frames; ++f) {
        const double l = stereo[2 * f], r = stereo[2 * f + 1];
        sums[f + 1] = sums[f] + 0.5 * (l * l + r * r);
    }
    const auto window = static_cast<std::size_t>(WINDOW_SECONDS * SAMPLE_RATE);
    const auto step = static_cast<std::size_t>(STEP_SECONDS * SAMPLE_RATE);
    double loudest = 0;
    for (std::size_t start = 0; start + window <= frames; start += step)
        loudest = std::max(loudest, (sums[start + window] - sums[start]) / static_cast<double>(window));
    level.peak = peak;
    level.peakDb = Db(peak);
    level.loudestDb = loudest > 0 ? 10.0 * std::log10(loudest) : -200.0;
}

bool ReadFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

void MeasureFile(const std::string& soundFont, double target, Level& level) {
    std::string text;
    if (!ReadFile(level.file, text)) {
        level.error = "cannot read " + level.file;
        return;
    }
    const ParseResult parsed = Parse(text);
    if (!parsed.Ok()) {
        level.error = FormatDiagnostics(parsed.errors, level.file);
        return;
    }
    level.id = parsed.song.header.storeId;
    Orvane::Audio::SynthOptions options;
    options.sampleRate = SAMPLE_RATE;
    std::string error;
    auto synth = Orvane::Audio::SynthEngine::Create(soundFont, options, error);
    if (!synth) {
        level.error = error;
        return;
    }
    Measure(Render(parsed.song, *synth, 1.0), level);
    level.level = parsed.song.header.level;
    level.suggestedLevel = level.level;
    if (std::fabs(level.loudestDb - target) <= 1.0) return;
    // A piano note's level grows about as the square of its velocity; a few rounds settle the rest.
    double scale = 1.0;
    Level trial = level;
    for (int round = 0; round < 4; ++round) {
        scale *= std::pow(10.0, (target - trial.loudestDb) / 40.0);
        auto again = Orvane::Audio::SynthEngine::Create(soundFont, options, error);
        if (!again) break;
        Measure(Render(parsed.song, *again, scale), trial);
    }
    level.suggestedLevel = static_cast<int>(std::lround(level.level * scale));
}

}  // namespace

int main(int argc, char** argv) {
    std::string soundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
    double spread = 3.0;
    double target = -16.0;
    std::vector<Level> levels;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--soundfont" || arg == "--spread" || arg == "--target") && i + 1 < argc) {
            if (arg == "--soundfont")
                soundFont = argv[++i];
            else if (arg == "--spread")
                spread = std::stod(argv[++i]);
            else
                target = std::stod(argv[++i]);
        } else if (!arg.empty() && arg[0] == '-') {
            levels.clear();
            break;
        } else {
            levels.push_back({arg});
        }
    }
    if (levels.empty()) {
        std::fprintf(stderr, "usage: orvane-level [--soundfont FILE] [--spread DB] [--target DB] SONG.song...\n");
        return 2;
    }
    // Songs are measured side by side, each with a synthesizer of its own.
    std::size_t next = 0;
    std::mutex lock;
    const unsigned workers = std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u);
    std::vector<std::thread> threads;
    for (unsigned w = 0; w < workers; ++w) {
        threads.emplace_back([&] {
            for (;;) {
                std::size_t index;
                {
                    std::lock_guard<std::mutex> guard(lock);
                    if (next == levels.size()) return;
                    index = next++;
                }
                MeasureFile(soundFont, target, levels[index]);
            }
        });
    }
    for (auto& t : threads) t.join();

    bool ok = true;
    std::vector<double> loudest;
    for (const Level& l : levels) {
        if (!l.error.empty()) {
            std::fprintf(stderr, "orvane-level: %s\n", l.error.c_str());
            ok = false;
        } else {
            loudest.push_back(l.loudestDb);
        }
    }
    if (!ok) return 1;
    std::vector<double> sorted = loudest;
    std::sort(sorted.begin(), sorted.end());
    for (const Level& l : levels) {
        const bool clips = l.peak >= 1.0;
        std::printf("%-20s peak %6.1f dB  loudest %6.1f dB%s", l.id.c_str(), l.peakDb, l.loudestDb,
                    clips ? "  clips" : "");
        if (l.suggestedLevel != l.level) std::printf("  (level %d: write 'level: %d')", l.level, l.suggestedLevel);
        std::printf("\n");
        if (clips) ok = false;
    }
    const double range = sorted.back() - sorted.front();
    std::printf("loudest moments lie within %.1f dB (allowed %.1f)\n", range, spread);
    std::fflush(stdout);
    if (range > spread) {
        std::fprintf(stderr, "orvane-level: the loudest moments of the songs lie %.1f dB apart, more than %.1f\n",
                     range, spread);
        ok = false;
    }
    return ok ? 0 : 1;
}
