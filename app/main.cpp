// orvane: parses the command line, makes sure the data folder is usable, picks the platform (desktop
// window, offscreen screenshot or headless) and runs the frame loop until the game quits.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/command_line.h"
#include "app/game.h"
#include "audio/capturing_audio_plugin.h"
#include "data/content_server.h"
#include "engine/clock.h"
#include "engine/files.h"
#include "engine/json.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "platform/audio/native_audio_plugin.h"
#include "platform/headless/headless_graphics.h"
#include "platform/net/curl_web_client.h"
#include "platform/net/desktop_file_chooser.h"
#include "platform/net/tcp_reachability.h"
#include "platform/sdl/frame_loop.h"
#include "platform/sdl/sdl_platform.h"

namespace {

constexpr double FRAME_SECONDS = 1.0 / 60.0;

// Written by the signal handler and polled once a frame by the desktop and headless loops. A
// handler may do little more than store to such a flag, so the quitting itself, with its saves,
// happens in the loops.
std::atomic<bool> stopRequested{false};

// Serves both SIGINT and SIGTERM; the signal number makes no difference.
void OnStopSignal(int) { stopRequested.store(true); }

// The closing saves failed: said on stderr in one short line written straight to the descriptor, since
// a full disk may be failing the log as well.
int ReportUnsaved(const std::filesystem::path& dataFolder) {
    char line[512];
    const int length = std::snprintf(line, sizeof line, "orvane: could not save into %s; the last progress is lost\n",
                                     dataFolder.c_str());
    if (length > 0)
        (void)!::write(STDERR_FILENO, line, std::min<std::size_t>(static_cast<std::size_t>(length), sizeof line - 1));
    return Orvane::EXIT_DATA_FOLDER;
}

// Runs without a sound card record the notes instead of sounding them; their loading completes at once.
std::unique_ptr<Kesto::Utils::IAudioPlugin> CapturedAudio(const Engine::IClock& clock) {
    auto plugin = std::make_unique<Kesto::Utils::CapturingAudioPlugin>();
    plugin->loaded = true;
    // The lambda holds a reference to the caller's clock. The game owns the plug-in, so callers
    // declare the clock before the game and it is destroyed after it.
    plugin->clock = [&clock] { return clock.Realtime(); };
    return plugin;
}

// The real web back end; the content server is whatever ContentServer::Base() names (none: offline).
struct Network {
    Net::CurlWebClient web;
    Net::TcpReachability reachability{Kesto::Orvane::ContentServer::Base()};
    Net::DesktopFileChooser fileChooser;
};

// The value at fraction `q` (0 to 1) of sorted `values` (nearest rank).
double Quantile(const std::vector<double>& sorted, double q) {
    if (sorted.empty()) return 0.0;
    // Nearest rank picks a measured value and never interpolates: with 250 values and q = 0.99 the
    // product is 247.5, the rank 248 and the index 247. The clamp lifts the rank 0 that q = 0
    // gives to 1, so the subtraction below cannot wrap around.
    const auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(sorted.size())));
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

// The headless play run's result on stdout: the run (tiles played, score, stars, state and the logic
// time of its frames) and the time each whole frame took, drawing included.
void PrintRunSummary(const Orvane::Game& game, std::uint64_t frames, std::vector<double> stepMicros) {
    // The vector is passed by value, so sorting leaves the caller's order alone. Quantile and the
    // maximum taken from back() both depend on this sort.
    std::sort(stepMicros.begin(), stepMicros.end());
    Engine::Json::Value summary = game.RunSummary();
    // Null means that no play screen was open at the end. An object with a state of its own
    // replaces it, so a reader of stdout still finds a state and the frame figures.
    if (summary.is_null()) {
        summary = Engine::Json::Value::object();
        summary["state"] = "NoPlayScreen";
    }
    summary["gameFrames"] = frames;
    summary["frameMicros"] = {
        {"median", Quantile(stepMicros, 0.5)},
        {"p99", Quantile(stepMicros, 0.99)},
        {"max", stepMicros.empty() ? 0.0 : stepMicros.back()},
    };
    std::cout << Engine::Json::Dump(summary, true) << '\n';
}

// Nobody reads the notes a headless run records: drop them now and then, so a long run's memory stays
// flat (and its frame times are not those of a growing list).
void ForgetRecordedNotes(Orvane::Game& game, std::uint64_t frame) {
    if (frame % 600 != 0) return;
    if (auto* recorder = dynamic_cast<Kesto::Utils::CapturingAudioPlugin*>(&game.Audio())) recorder->calls.clear();
}

struct Paths {
    std::filesystem::path dataFolder;
    std::filesystem::path assetsRoot;
};

int RunDesktop(const Orvane::CommandLine& options, const Paths& paths) {
    Sdl::PlatformOptions platformOptions;
    platformOptions.width = options.windowWidth;
    platformOptions.height = options.windowHeight;
    std::string error;
    std::unique_ptr<Sdl::Platform> platform = Sdl::Platform::Create(platformOptions, error);
    if (!platform) {
        std::cerr << "orvane: " << error << " (without a display, try --headless)\n";
        return 1;
    }
    Engine::Log::Info("Renderer: " + platform->RendererName());

    Engine::SteadyClock clock;
    Network network;
    // The game, and with it the audio plug-in and its device, ends before the platform shuts SDL down.
    Orvane::Game game({.clock = &clock,
                       .graphics = &platform->GetGraphics(),
                       .dataFolder = paths.dataFolder,
                       .assetsRoot = paths.assetsRoot,
                       .web = &network.web,
                       .reachability = &network.reachability,
                       .fileChooser = &network.fileChooser,
                       .playStoreID = options.play,
                       .autoplay = options.autoplay,
                       .bot = options.bot,
                       .botMissAfter = options.botMissAfter,
                       .audio = std::make_unique<Orvane::Audio::NativeAudioPlugin>()});
    const double started = clock.Realtime();
    Sdl::FrameLoop loop(*platform, game.GetWorld());
    while (loop.RunFrame(&stopRequested)) {}
    const std::uint64_t frames = loop.Frames();
    const double seconds = clock.Realtime() - started;
    char summary[120];
    std::snprintf(summary, sizeof summary, "Played %llu frames in %.1f s (%.1f frames a second)",
                  static_cast<unsigned long long>(frames), seconds,
                  seconds > 0.0 ? static_cast<double>(frames) / seconds : 0.0);
    Engine::Log::Info(summary);
    return game.HasUnsavedData() ? ReportUnsaved(paths.dataFolder) : 0;
}

int RunScreenshot(const Orvane::CommandLine& options, const Paths& paths) {
    Sdl::PlatformOptions platformOptions;
    platformOptions.width = options.windowWidth;
    platformOptions.height = options.windowHeight;
    platformOptions.offscreen = true;
    platformOptions.vsync = false;
    platformOptions.software = true;
    std::string error;
    std::unique_ptr<Sdl::Platform> platform = Sdl::Platform::Create(platformOptions, error);
    if (!platform) {
        std::cerr << "orvane: " << error << '\n';
        return 1;
    }
    // A fixed step, so the same options always give the same picture.
    Engine::FakeClock clock;
    Sdl::Graphics& graphics = platform->GetGraphics();
    Orvane::Game game({.clock = &clock,
                       .graphics = &graphics,
                       .dataFolder = paths.dataFolder,
                       .assetsRoot = paths.assetsRoot,
                       .playStoreID = options.play,
                       .autoplay = options.autoplay,
                       .bot = options.bot,
                       .botMissAfter = options.botMissAfter,
                       .audio = CapturedAudio(clock)});
    for (int frame = 0; frame < options.frames && !game.QuitRequested(); ++frame) {
        platform->PumpEvents(game.GetWorld());
        if (frame == options.frames - 1) graphics.CaptureNextFrame();
        clock.Advance(FRAME_SECONDS);
        game.Step(static_cast<float>(FRAME_SECONDS));
    }
    if (!game.QuitRequested()) game.RequestQuit();
    const Sdl::Image* image = graphics.CapturedFrame();
    if (!image || !Sdl::Platform::SavePng(*image, options.screenshot, error)) {
        std::cerr << "orvane: the screenshot could not be written to " << options.screenshot << ": "
                  << (image ? error : std::string("no frame was rendered")) << '\n';
        return 1;
    }
    std::cout << "Wrote " << options.screenshot.string() << " (" << image->width << "x" << image->height << ", frame "
              << options.frames << ")\n";
    return game.HasUnsavedData() ? ReportUnsaved(paths.dataFolder) : 0;
}

int RunHeadless(const Orvane::CommandLine& options, const Paths& paths) {
    Engine::FakeClock clock;
    Headless::Graphics graphics;
    Network network;
    Orvane::Game game({.clock = &clock,
                       .graphics = &graphics,
                       .dataFolder = paths.dataFolder,
                       .assetsRoot = paths.assetsRoot,
                       .web = &network.web,
                       .reachability = &network.reachability,
                       .playStoreID = options.play,
                       .autoplay = options.autoplay,
                       .bot = options.bot,
                       .botMissAfter = options.botMissAfter,
                       .audio = CapturedAudio(clock)});
    std::vector<double> stepMicros;
    const auto started = std::chrono::steady_clock::now();
    std::uint64_t frames = 0;
    if (options.seconds) {
        // As fast as the machine allows: game time only moves with the steps.
        const auto total = static_cast<std::uint64_t>(std::llround(*options.seconds / FRAME_SECONDS));
        stepMicros.reserve(total);
        for (; frames < total && !game.QuitRequested() && !stopRequested.load(); ++frames) {
            clock.Advance(FRAME_SECONDS);
            const auto before = std::chrono::steady_clock::now();
            game.Step(static_cast<float>(FRAME_SECONDS));
            stepMicros.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - before).count());
            ForgetRecordedNotes(game, frames);
        }
    } else {
        // No end given: keep the real-time pace until the game or a signal stops it.
        auto next = std::chrono::steady_clock::now();
        while (!game.QuitRequested() && !stopRequested.load()) {
            clock.Advance(FRAME_SECONDS);
            game.Step(static_cast<float>(FRAME_SECONDS));
            ++frames;
            ForgetRecordedNotes(game, frames);
            next += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(next);
        }
    }
    if (!game.QuitRequested()) game.RequestQuit();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    char summary[160];
    std::snprintf(summary, sizeof summary, "Headless run: %llu frames, %.3f s of game time, %.3f s of real time",
                  static_cast<unsigned long long>(frames), static_cast<double>(frames) * FRAME_SECONDS, wall);
    Engine::Log::Info(summary);
    if (!options.play.empty() && options.seconds) PrintRunSummary(game, frames, std::move(stepMicros));
    return game.HasUnsavedData() ? ReportUnsaved(paths.dataFolder) : 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const Orvane::ParsedCommandLine parsed = Orvane::ParseCommandLine(arguments);
    if (!parsed.error.empty()) {
        std::cerr << "orvane: " << parsed.error << "\nTry 'orvane --help' for the options.\n";
        return Orvane::EXIT_USAGE;
    }
    const Orvane::CommandLine& options = parsed.options;
    if (options.help) {
        std::cout << Orvane::UsageText();
        return 0;
    }

    Paths paths;
    paths.assetsRoot = Engine::FindAssetsRoot(argc > 0 ? argv[0] : "");
    if (!options.play.empty() && !Engine::Resources(paths.assetsRoot).Exists("songs/" + options.play)) {
        std::cerr << "orvane: there is no packaged song with the store id '" << options.play << "' (the songs are in "
                  << (paths.assetsRoot / "songs").string() << ")\n";
        return Orvane::EXIT_USAGE;
    }
    // The content server is read from the environment when the services start.
    if (!options.contentServer.empty()) ::setenv("ORVANE_CONTENT_SERVER", options.contentServer.c_str(), 1);

    paths.dataFolder = options.dataDir.empty() ? Engine::Files::DefaultDataFolder() : options.dataDir;
    if (!Engine::Files::EnsureFolder(paths.dataFolder)) {
        std::cerr << "orvane: the data folder " << paths.dataFolder
                  << " cannot be created or written; the game does not run without a place to save.\n";
        return Orvane::EXIT_DATA_FOLDER;
    }

    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    std::signal(SIGHUP, OnStopSignal);  // the terminal was closed: save and leave as for SIGTERM

    if (options.headless) return RunHeadless(options, paths);
    if (!options.screenshot.empty()) return RunScreenshot(options, paths);
    return RunDesktop(options, paths);
}
