// audio_measure: the figures of the game's note audio on this machine.
//
//   audio_measure latency [--buffer 256] [--trials 2000]   tap-to-sound, real synthesizer rendering offline
//   audio_measure live [--buffer 256] [--trials 200]       tap-to-sound through the audio device
//   audio_measure tap [--buffer 128] [--trials 60]         from the touch itself: the game's own path (the
//                                                           "game:" line), and notes at the frame vs placed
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
#include <condition_variable>
#include <thread>
#include <vector>

#include <SDL.h>

#include <filesystem>
#include <mutex>

#include "app/game.h"
#include "engine/clock.h"
#include "engine/resources.h"
#include "gameplay/game_state.h"
#include "gameplay/in_game_ui_controller.h"
#include "gameplay/note_simple.h"
#include "gameplay/orvane_game_play.h"
#include "platform/audio/native_audio_plugin.h"
#include "platform/sdl/frame_loop.h"
#include "platform/sdl/sdl_platform.h"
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
    std::printf(
        "buffer %d frames at %.0f Hz (%.2f ms); first loud sample after the note-on: median %.0f, max %.0f frames\n",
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
    plugin.synth_load(reinterpret_cast<const std::uint8_t*>(SOUND_FONT.data()),
                      static_cast<std::int32_t>(SOUND_FONT.size()), true);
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
int GameTap(const char* argv0, int buffer, int trials);

int Tap(int argc, char** argv) {
    const int buffer = std::stoi(Option(argc, argv, "--buffer", "128"));
    const int trials = std::stoi(Option(argc, argv, "--trials", "60"));
    if (const int game = GameTap(argv[0], buffer, trials);
        game != 0 || Option(argc, argv, "--game-only", "no") == "yes")
        return game;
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
            const std::int64_t at =
                startNs + static_cast<std::int64_t>((f + frames) / rate * 1e9);  // plus the buffer played ahead
            lastLoud = at;
            if (armedAt.load() != 0 && heardAt.load() == 0) heardAt = at;
            return;
        }
    });
    plugin.synth_load(reinterpret_cast<const std::uint8_t*>(SOUND_FONT.data()),
                      static_cast<std::int32_t>(SOUND_FONT.size()), true);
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
        while (NativeAudioPlugin::NowNs() - lastLoud.load() < 60'000'000)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const std::int64_t touch = NativeAudioPlugin::NowNs();
        const std::int64_t frameAt = touch + static_cast<std::int64_t>(phase(random) * 1e9);
        while (NativeAudioPlugin::NowNs() < frameAt) {}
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
        std::printf(
            "%-30s over %zu touches (ms): min %.2f  median %.2f  p90 %.2f  p99 %.2f  max %.2f   spread %.2f = %.2f buffers\n",
            names[way], v.size(), Percentile(v, 0.0), Percentile(v, 0.5), Percentile(v, 0.9), Percentile(v, 0.99),
            Percentile(v, 1.0), spread, spread / budget);
    }
    return 0;
}

// The game's own path from a key press to its sound: the whole game (its software-drawn window on the
// offscreen video driver, the real synthesizer on the audio device) plays a packaged song with the
// column keys. Each press is pushed into SDL's event queue at a random moment of a frame, stamped then;
// the desktop frame loop takes it from there (the note field, the note audio, the device). A measured
// press counts from that stamp to the first non-silent sample of its note leaving the device. Presses
// that keep the run going between measured ones are played but not sounded, so each measured note
// starts from silence.
class MeasuringPlugin final : public Kesto::Utils::IAudioPlugin {
public:
    explicit MeasuringPlugin(Orvane::Audio::NativeAudioPlugin& plugin) : real(plugin) {}
    bool pass = false;                          // the notes of the press being measured reach the synthesizer
    std::vector<std::pair<int, int>> sounding;  // channel, key of those notes

    void synth_load(const std::uint8_t* bytes, std::int32_t size, bool parallel) override {
        real.synth_load(bytes, size, parallel);
    }
    bool synth_isLoaded() override { return real.synth_isLoaded(); }
    bool synth_hasFailed() override { return real.synth_hasFailed(); }
    void synth_start() override { real.synth_start(); }
    void synth_stop() override { real.synth_stop(); }
    void synth_pause() override { real.synth_pause(); }
    void synth_resume() override { real.synth_resume(); }
    void synth_noteOn(std::int32_t channel, std::int32_t key, std::int32_t velocity) override {
        synth_noteOnAt(channel, key, velocity, 0.0);
    }
    void synth_noteOnAt(std::int32_t channel, std::int32_t key, std::int32_t velocity, double secondsFromNow) override {
        // Only the notes a press sounds at its own moment; a tile's later notes come when the music has them.
        if (!pass || secondsFromNow > 0.0) return;
        sounding.emplace_back(channel, key);
        real.synth_noteOnAt(channel, key, velocity, secondsFromNow);
    }
    void synth_noteOff(std::int32_t channel, std::int32_t key) override { real.synth_noteOff(channel, key); }
    void synth_setGain(float gain) override { real.synth_setGain(gain); }
    void pool_loadMp3s(const std::uint8_t*, std::int32_t, bool) override {}
    bool pool_isLoaded() override { return false; }
    bool pool_hasFailed() override { return true; }
    bool pool_play(std::int32_t, float) override { return false; }
    bool pool_pause() override { return false; }
    bool pool_resume() override { return false; }
    std::int32_t android_nativeSampleRate() override { return real.android_nativeSampleRate(); }

private:
    Orvane::Audio::NativeAudioPlugin& real;
};

// Pushes key presses from a thread of its own, each at a chosen delay, stamped when pushed.
class KeyPresser {
public:
    KeyPresser() : worker([this] { Run(); }) {}
    ~KeyPresser() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        worker.join();
    }
    // Presses `scancode` `delayNs` from now (and releases it 40 ms later).
    void Press(int scancode, std::int64_t delayNs) {
        std::lock_guard lock(mutex);
        job = {scancode, Orvane::Audio::NativeAudioPlugin::NowNs() + delayNs};
        pressedAt = 0;
        wake.notify_all();
    }
    // The moment of the last press, or 0 while it is still to come.
    std::int64_t PressedAt() const { return pressedAt.load(); }

private:
    struct Job {
        int scancode = 0;
        std::int64_t atNs = 0;
    };
    static void Push(int scancode, bool down) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.timestamp = SDL_GetTicks();
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
        SDL_PushEvent(&event);
    }
    void Run() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return stopping || job.atNs != 0; });
            if (stopping) return;
            const Job next = std::exchange(job, {});
            lock.unlock();
            while (Orvane::Audio::NativeAudioPlugin::NowNs() < next.atNs) {}
            pressedAt = Orvane::Audio::NativeAudioPlugin::NowNs();
            Push(next.scancode, true);
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            Push(next.scancode, false);
            lock.lock();
        }
    }
    std::mutex mutex;
    std::condition_variable wake;
    Job job;
    bool stopping = false;
    std::atomic<std::int64_t> pressedAt{0};
    std::thread worker;
};

int GameTap(const char* argv0, int buffer, int trials) {
    namespace fs = std::filesystem;
    using Kesto::Orvane::GameState;
    using Orvane::Audio::NativeAudioPlugin;
    constexpr int COLUMN_SCANCODES[4] = {SDL_SCANCODE_D, SDL_SCANCODE_F, SDL_SCANCODE_J, SDL_SCANCODE_K};
    constexpr double FRAME = 1.0 / 60.0;

    std::string error;
    std::unique_ptr<Sdl::Platform> platform = Sdl::Platform::Create(Sdl::PlatformOptions::Offscreen(540, 960), error);
    if (!platform) {
        std::fprintf(stderr, "audio_measure: %s\n", error.c_str());
        return 1;
    }
    Orvane::Audio::DeviceOptions options;
    options.bufferFrames = buffer;
    NativeAudioPlugin device(options);
    if (!device.HasDevice()) return 1;
    const double rate = device.android_nativeSampleRate();
    const int frames = device.BufferFrames();
    std::atomic<bool> armed{false};
    std::atomic<std::int64_t> heardAt{0}, lastLoud{0};
    device.SetTimedOutputObserver([&](const float* stereo, int n, std::int64_t startNs) {
        for (int f = 0; f < n; ++f) {
            if (std::fabs(stereo[2 * f]) <= SILENCE && std::fabs(stereo[2 * f + 1]) <= SILENCE) continue;
            const std::int64_t at =
                startNs + static_cast<std::int64_t>((f + frames) / rate * 1e9);  // plus the buffer played ahead
            lastLoud = at;
            if (armed.load() && heardAt.load() == 0) heardAt = at;
            return;
        }
    });

    char folder[] = "/tmp/audio_measure_game_XXXXXX";
    if (!mkdtemp(folder)) return 1;
    std::FILE* settings = std::fopen((fs::path(folder) / "settings.json").c_str(), "w");
    if (settings) {
        std::fputs("{\"Language\":\"English\",\"WelcomePanel\":1}", settings);
        std::fclose(settings);
    }
    auto gatePlugin = std::make_unique<MeasuringPlugin>(device);
    MeasuringPlugin& gate = *gatePlugin;
    std::vector<double> ms;
    int presses = 0, runs = 0, silentPresses = 0;
    {
        Engine::SteadyClock clock;
        Orvane::Game game({.clock = &clock,
                           .graphics = &platform->GetGraphics(),
                           .dataFolder = folder,
                           .assetsRoot = Engine::FindAssetsRoot(argv0),
                           .playStoreID = "jingle_bells",
                           .audio = std::move(gatePlugin)});
        Sdl::FrameLoop loop(*platform, game.GetWorld());
        KeyPresser presser;
        std::mt19937 random(3);
        std::uniform_real_distribution<double> phase(0.0, FRAME);
        const auto now = [&] { return clock.Realtime(); };
        double playScreenSince = -1.0, waitUntil = 0.0;
        const Kesto::Orvane::NoteSimple* pressedNote = nullptr;
        bool measuring = false;
        const double deadline = now() + 60.0 + trials * 3.0;
        while (static_cast<int>(ms.size()) < trials && now() < deadline && loop.RunFrame()) {
            Kesto::Orvane::OrvaneGamePlay* run = Kesto::Orvane::OrvaneGamePlay::Instance();
            if (!run || !device.synth_isLoaded()) {
                playScreenSince = -1.0;
                continue;
            }
            if (playScreenSince < 0.0) playScreenSince = now();
            Kesto::Orvane::InGameUIController& field = run->Field();
            if (measuring) {
                if (heardAt.load() != 0 && presser.PressedAt() != 0) {
                    ms.push_back((heardAt.load() - presser.PressedAt()) / 1e6);
                    measuring = false;
                    armed = false;
                    gate.pass = false;
                    // Cut the measured notes short, so the next measured press comes sooner.
                    for (const auto& [channel, key] : gate.sounding) device.synth_noteOff(channel, key);
                    gate.sounding.clear();
                } else if (presser.PressedAt() != 0 && gate.sounding.empty() &&
                           NativeAudioPlugin::NowNs() - presser.PressedAt() > 100'000'000) {
                    // A tile whose music starts after its press: nothing to measure.
                    ++silentPresses;
                    measuring = false;
                    armed = false;
                    gate.pass = false;
                } else if (now() > waitUntil + 0.5) {
                    std::fprintf(stderr, "audio_measure: a measured press was never heard\n");
                    measuring = false;
                    armed = false;
                    gate.pass = false;
                }
                continue;
            }
            if (now() < waitUntil) continue;
            if (run->CurrentGameStage() != GameState::Playing) {
                // The start tile after its loading second, or again after a run ended.
                if (now() - playScreenSince < 1.5) continue;
                if (run->CurrentGameStage() == GameState::GameOver) {
                    // The run has sped up past what the presses keep up with: the figures so far stand.
                    std::fprintf(stderr, "audio_measure: the run ended after %d presses\n", presses);
                    break;
                }
                presser.Press(COLUMN_SCANCODES[std::clamp(field.startColumn, 0, 3)], 0);
                ++runs;
                waitUntil = now() + 0.3;
                continue;
            }
            const Kesto::Orvane::NoteSimple* next = field.GetLastNoteCanTouch();
            if (!next || next == pressedNote) continue;
            // Play the tiles as they become playable; measure a press when the output is quiet.
            const bool quiet = NativeAudioPlugin::NowNs() - lastLoud.load() > 60'000'000;
            measuring = quiet;
            gate.pass = quiet;
            gate.sounding.clear();
            heardAt = 0;
            armed = quiet;
            pressedNote = next;
            presser.Press(COLUMN_SCANCODES[std::clamp(next->indexColumn, 0, 3)],
                          static_cast<std::int64_t>(phase(random) * 1e9));
            ++presses;
            waitUntil = now() + 3 * FRAME;
        }
        game.RequestQuit();
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    if (ms.empty()) {
        std::fprintf(stderr, "audio_measure: no press was measured (%d presses, %d runs)\n", presses, runs);
        return 1;
    }
    std::printf(
        "game: median %.2f p95 %.2f p99 %.2f max %.2f ms over %zu presses (of %d played; %d on tiles whose music "
        "starts later), %d-frame buffers at %.0f Hz, p95/budget %.2f\n",
        Percentile(ms, 0.5), Percentile(ms, 0.95), Percentile(ms, 0.99), Percentile(ms, 1.0), ms.size(), presses,
        silentPresses, frames, rate, Percentile(ms, 0.95) / 10.0);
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
                dynamic ? "on" : "off", dynamic ? ", piano preset only" : ", every preset", seconds, after,
                after - before);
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
    std::printf(
        "%d notes (%d to %d voices), %.0f s of audio in %d-frame buffers: %.3f s of CPU = %.1f%% of one core, "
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
    plugin.synth_load(reinterpret_cast<const std::uint8_t*>(SOUND_FONT.data()),
                      static_cast<std::int32_t>(SOUND_FONT.size()), true);
    plugin.synth_start();
    const auto returned = Clock::now();
    while (!plugin.synth_isLoaded() && !plugin.synth_hasFailed())
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    const auto loaded = Clock::now();
    const auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
    std::printf(
        "device open %.2f ms; load call returns after %.3f ms (frame 16.67 ms: ratio %.3f); piano ready after %.1f ms\n",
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

}  // namespace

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
