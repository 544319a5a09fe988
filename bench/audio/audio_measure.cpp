// audio_measure: the figures of the game's note audio on this machine.
//
//   audio_measure latency [--buffer 256] [--trials 2000]   tap-to-sound, real synthesizer rendering offline
//   audio_measure live [--buffer 256] [--trials 200]       tap-to-sound through the audio device
//   audio_measure tap [--buffer 128] [--trials 60]         from the touch itself, notes at the frame vs placed
//   audio_measure load --dynamic on|off                     SoundFont load time and resident memory
//   audio_measure render [--notes 32] [--buffer 256]        share of one core the synthesizer needs
//   audio_measure startup                                    how long the load call holds the frame
//   audio_measure pool FILE                                  decode time and memory of a key sample pack
//
// Tap to sound is counted from the moment the frame that processes a touch sounds its note to the
// moment the first non-silent sample of that note leaves the device: the wait for the next device
// buffer (uniform over one buffer period), the note's offset inside the buffer that carries it, and the
// one buffer the device plays ahead.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/native_audio_plugin.h"
#include "platform/audio/piano_key_pack.h"
#include "platform/audio/synth_engine.h"

namespace {

using Orvane::Audio::SynthEngine;
using Orvane::Audio::SynthOptions;

const std::string SOUND_FONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
constexpr float SILENCE = 1e-4f;

std::string Option(int argc, char** argv, const std::string& name, const std::string& fallback) {
    for (int i = 2; i + 1 < argc; ++i)
        if (argv[i] == name) return argv[i + 1];
    return fallback;
}

double Percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(std::clamp(p, 0.0, 1.0) * static_cast<double>(values.size() - 1));
    return values[index];
}

void PrintDistribution(const char* what, const std::vector<double>& ms, double budget) {
    std::printf("%s over %zu notes (ms): min %.2f  median %.2f  p95 %.2f  p99 %.2f  max %.2f   max/budget %.2f\n", what,
                ms.size(), Percentile(ms, 0.0), Percentile(ms, 0.5), Percentile(ms, 0.95), Percentile(ms, 0.99),
                Percentile(ms, 1.0), Percentile(ms, 1.0) / budget);
}

std::unique_ptr<SynthEngine> MakeSynth(const SynthOptions& options) {
    std::string error;
    auto synth = SynthEngine::Create(SOUND_FONT, options, error);
    if (!synth) {
        std::fprintf(stderr, "audio_measure: %s\n", error.c_str());
        std::exit(1);
    }
    return synth;
}

int FirstLoudFrame(const std::vector<float>& stereo, int frames) {
    for (int f = 0; f < frames; ++f)
        if (std::fabs(stereo[2 * f]) > SILENCE || std::fabs(stereo[2 * f + 1]) > SILENCE) return f;
    return -1;
}

int Latency(int argc, char** argv) {
    const int buffer = std::stoi(Option(argc, argv, "--buffer", "256"));
    const int trials = std::stoi(Option(argc, argv, "--trials", "2000"));
    SynthOptions options;
    auto synth = MakeSynth(options);
    const double rate = synth->SampleRate();
    const double period = buffer / rate;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> phase(0.0, period);
    std::uniform_int_distribution<int> keyOf(21, 108), velocityOf(30, 127), channelOf(0, 7);
    std::vector<float> stereo(static_cast<std::size_t>(buffer) * 2);
    std::vector<double> ms, offsets;
    for (int t = 0; t < trials; ++t) {
        // Some notes are already sounding, as in play.
        const int key = keyOf(random), channel = channelOf(random);
        synth->NoteOn(channel, key, velocityOf(random));
        int offset = -1;
        for (int block = 0; block < 8 && offset < 0; ++block) {
            synth->Render(stereo.data(), buffer);
            const int f = FirstLoudFrame(stereo, buffer);
            if (f >= 0) offset = block * buffer + f;
        }
        if (offset < 0) {
            std::fprintf(stderr, "key %d never sounded\n", key);
            return 1;
        }
        offsets.push_back(offset);
        ms.push_back(1000.0 * (phase(random) + offset / rate + period));
        synth->NoteOff(channel, key);
        for (int i = 0; i < 400 && synth->ActiveVoices() > 0; ++i) synth->Render(stereo.data(), buffer);
    }
    std::printf("buffer %d frames at %.0f Hz (%.2f ms); first loud sample after the note-on: median %.0f, max %.0f frames\n",
                buffer, rate, 1000.0 * period, Percentile(offsets, 0.5), Percentile(offsets, 1.0));
    PrintDistribution("tap to sound", ms, 10.0);
    return 0;
}

int Live(int argc, char** argv) {
    const int buffer = std::stoi(Option(argc, argv, "--buffer", "256"));
    const int trials = std::stoi(Option(argc, argv, "--trials", "200"));
    Orvane::Audio::DeviceOptions options;
    options.bufferFrames = buffer;
    Orvane::Audio::NativeAudioPlugin plugin(options);
    if (!plugin.HasDevice()) return 1;
    using Clock = std::chrono::steady_clock;
    std::atomic<std::int64_t> noteAt{0}, heardAt{0};
    const double rate = plugin.android_nativeSampleRate();
    const int frames = plugin.BufferFrames();
    plugin.SetOutputObserver([&](const float* stereo, int n) {
        if (noteAt.load() == 0 || heardAt.load() != 0) return;
        for (int f = 0; f < n; ++f)
            if (std::fabs(stereo[2 * f]) > SILENCE || std::fabs(stereo[2 * f + 1]) > SILENCE) {
                const auto now = Clock::now().time_since_epoch().count();
                heardAt = now + static_cast<std::int64_t>((f + frames) / rate * 1e9);  // plus the buffer played ahead
                return;
            }
    });
    plugin.synth_load(reinterpret_cast<const std::uint8_t*>(SOUND_FONT.data()), static_cast<std::int32_t>(SOUND_FONT.size()), true);
    plugin.synth_start();
    while (!plugin.synth_isLoaded()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::mt19937 random(11);
    std::uniform_int_distribution<int> keyOf(36, 96), waitUs(0, 16667);
    std::vector<double> ms;
    for (int t = 0; t < trials; ++t) {
        std::this_thread::sleep_for(std::chrono::microseconds(waitUs(random)));
        const int key = keyOf(random);
        heardAt = 0;
        noteAt = Clock::now().time_since_epoch().count();
        plugin.synth_noteOn(t % 8, key, 100);
        while (heardAt.load() == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        ms.push_back((heardAt.load() - noteAt.load()) / 1e6);
        noteAt = 0;
        plugin.synth_noteOff(t % 8, key);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    std::printf("device buffer %d frames at %.0f Hz\n", frames, rate);
    PrintDistribution("tap to sound through the device", ms, 10.0);
    return 0;
}

// From the moment of the touch to its sound, through the audio device, for notes handed over the way a
// 60 fps game does: the touch comes at a random moment of a frame, the next frame handles it. Three
// ways are measured in turn on the same device: the note started when the frame asks for it (as the
// game did before), placed at the touch's own moment, and placed at the touch plus 20 ms of sound
// offset (more than a frame, so every touch lands at the same distance). The budget is one buffer of
// spread (max - min): how steady the distance from touch to sound is.
int Tap(int argc, char** argv) {
    const int buffer = std::stoi(Option(argc, argv, "--buffer", "128"));
    const int trials = std::stoi(Option(argc, argv, "--trials", "60"));
    Orvane::Audio::DeviceOptions options;
    options.bufferFrames = buffer;
    Orvane::Audio::NativeAudioPlugin plugin(options);
    if (!plugin.HasDevice()) return 1;
    using Orvane::Audio::NativeAudioPlugin;
    const double rate = plugin.android_nativeSampleRate();
    const int frames = plugin.BufferFrames();
    std::atomic<std::int64_t> armedAt{0}, heardAt{0}, lastLoud{0};
    plugin.SetTimedOutputObserver([&](const float* stereo, int n, std::int64_t startNs) {
        for (int f = 0; f < n; ++f) {
            if (std::fabs(stereo[2 * f]) <= SILENCE && std::fabs(stereo[2 * f + 1]) <= SILENCE) continue;
            const std::int64_t at = startNs + static_cast<std::int64_t>((f + frames) / rate * 1e9);  // plus the buffer played ahead
            lastLoud = at;
            if (armedAt.load() != 0 && heardAt.load() == 0) heardAt = at;
            return;
        }
    });
    plugin.synth_load(reinterpret_cast<const std::uint8_t*>(SOUND_FONT.data()), static_cast<std::int32_t>(SOUND_FONT.size()), true);
    plugin.synth_start();
    while (!plugin.synth_isLoaded()) std::this_thread::sleep_for(std::chrono::milliseconds(5));

    constexpr double FRAME = 1.0 / 60.0;
    const char* names[3] = {"sounded at the frame", "placed at the touch", "placed at the touch + 20 ms"};
    std::vector<double> ms[3];
    std::mt19937 random(5);
    std::uniform_real_distribution<double> phase(0.0, FRAME);
    std::uniform_int_distribution<int> keyOf(48, 84);
    for (int t = 0; t < 3 * trials; ++t) {
        const int way = t % 3;
        // Quiet first, so the first loud sample is this note's.
        while (NativeAudioPlugin::NowNs() - lastLoud.load() < 60'000'000) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const std::int64_t touch = NativeAudioPlugin::NowNs();
        const std::int64_t frameAt = touch + static_cast<std::int64_t>(phase(random) * 1e9);
        while (NativeAudioPlugin::NowNs() < frameAt) {
        }
        heardAt = 0;
        armedAt = touch;
        const int key = keyOf(random);
        const double sinceTouch = (NativeAudioPlugin::NowNs() - touch) / 1e9;
        if (way == 0)
            plugin.synth_noteOn(t % 8, key, 100);
        else
            plugin.synth_noteOnAt(t % 8, key, 100, -sinceTouch + (way == 2 ? 0.020 : 0.0));
        while (heardAt.load() == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        ms[way].push_back((heardAt.load() - touch) / 1e6);
        armedAt = 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        plugin.synth_noteOff(t % 8, key);
    }
    const double budget = 1000.0 * frames / rate;
    std::printf("device buffer %d frames at %.0f Hz (%.2f ms); touches at a random moment of a %.2f ms frame\n", frames,
                rate, budget, 1000.0 * FRAME);
    for (int way = 0; way < 3; ++way) {
        const auto& v = ms[way];
        const double spread = Percentile(v, 1.0) - Percentile(v, 0.0);
        std::printf("%-30s over %zu touches (ms): min %.2f  median %.2f  p90 %.2f  p99 %.2f  max %.2f   spread %.2f = %.2f buffers\n",
                    names[way], v.size(), Percentile(v, 0.0), Percentile(v, 0.5), Percentile(v, 0.9), Percentile(v, 0.99),
                    Percentile(v, 1.0), spread, spread / budget);
    }
    return 0;
}

double ResidentMb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0);
}

int Load(int argc, char** argv) {
    const bool dynamic = Option(argc, argv, "--dynamic", "on") == "on";
    SynthOptions options;
    options.dynamicSampleLoading = dynamic;
    options.pianoOnly = dynamic;
    const double before = ResidentMb();
    const auto start = std::chrono::steady_clock::now();
    auto synth = MakeSynth(options);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double after = ResidentMb();
    std::printf("dynamic sample loading %s%s: load %.3f s, resident %.1f MB (+%.1f MB for the synthesizer)\n",
                dynamic ? "on" : "off", dynamic ? ", piano preset only" : ", every preset", seconds, after, after - before);
    return 0;
}

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

int Render(int argc, char** argv) {
    const int notes = std::stoi(Option(argc, argv, "--notes", "32"));
    const int buffer = std::stoi(Option(argc, argv, "--buffer", "256"));
    auto synth = MakeSynth(SynthOptions{});
    const double rate = synth->SampleRate();
    std::vector<float> stereo(static_cast<std::size_t>(buffer) * 2);
    const double audioSeconds = 10.0;
    const int blocks = static_cast<int>(audioSeconds * rate / buffer);
    // Keep `notes` notes sounding: each is held 1.5 s, as the game holds them, then struck again.
    const int holdBlocks = static_cast<int>(1.5 * rate / buffer);
    std::vector<int> keyOf(static_cast<std::size_t>(notes));
    for (int n = 0; n < notes; ++n) keyOf[static_cast<std::size_t>(n)] = 36 + (n * 7) % 60;
    int minVoices = 1 << 30, maxVoices = 0;
    const double start = ThreadCpuSeconds();
    for (int b = 0; b < blocks; ++b) {
        for (int n = 0; n < notes; ++n) {
            const int phase = (b + n * holdBlocks / notes) % holdBlocks;
            if (phase == 0) {
                synth->NoteOff(n % 8, keyOf[static_cast<std::size_t>(n)]);
                synth->NoteOn(n % 8, keyOf[static_cast<std::size_t>(n)], 100);
            }
        }
        synth->Render(stereo.data(), buffer);
        if (b > holdBlocks) {
            minVoices = std::min(minVoices, synth->ActiveVoices());
            maxVoices = std::max(maxVoices, synth->ActiveVoices());
        }
    }
    const double cpu = ThreadCpuSeconds() - start;
    std::printf("%d notes (%d to %d voices), %.0f s of audio in %d-frame buffers: %.3f s of CPU = %.1f%% of one core, "
                "budget 10%%: ratio %.2f\n",
                notes, minVoices, maxVoices, audioSeconds, buffer, cpu, 100.0 * cpu / audioSeconds,
                (cpu / audioSeconds) / 0.10);
    return 0;
}

int Startup() {
    using Clock = std::chrono::steady_clock;
    const auto open = Clock::now();
    Orvane::Audio::NativeAudioPlugin plugin;
    const auto call = Clock::now();
    plugin.synth_setGain(1.6f);
    plugin.synth_load(reinterpret_cast<const std::uint8_t*>(SOUND_FONT.data()), static_cast<std::int32_t>(SOUND_FONT.size()), true);
    plugin.synth_start();
    const auto returned = Clock::now();
    while (!plugin.synth_isLoaded() && !plugin.synth_hasFailed()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    const auto loaded = Clock::now();
    const auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
    std::printf("device open %.2f ms; load call returns after %.3f ms (frame 16.67 ms: ratio %.3f); piano ready after %.1f ms\n",
                ms(open, call), ms(call, returned), ms(call, returned) / 16.667, ms(call, loaded));
    return 0;
}

int Pool(int argc, char** argv) {
    if (argc < 3) return 2;
    std::ifstream in(argv[2], std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Orvane::Audio::PianoKeyPack pack;
    std::string error;
    const double before = ResidentMb();
    const auto start = std::chrono::steady_clock::now();
    if (!Orvane::Audio::DecodePianoKeyPack(bytes, pack, error)) {
        std::fprintf(stderr, "audio_measure: %s\n", error.c_str());
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s: %.2f MB file, %zu keys at %u Hz decoded in %.3f s, +%.1f MB resident\n", argv[2],
                bytes.size() / 1048576.0, pack.keys.size(), pack.sampleRate, seconds, ResidentMb() - before);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "latency") return Latency(argc, argv);
    if (what == "live") return Live(argc, argv);
    if (what == "tap") return Tap(argc, argv);
    if (what == "load") return Load(argc, argv);
    if (what == "render") return Render(argc, argv);
    if (what == "startup") return Startup();
    if (what == "pool") return Pool(argc, argv);
    std::fprintf(stderr, "usage: audio_measure latency|live|tap|load|render|startup|pool [options]\n");
    return 2;
}
