// Cost of one frame of the start-up screen and of the home screen: the world's step with its draw list,
// and the same frame rendered by the desktop renderer offscreen (software, as on a machine without a
// GPU) at 540 x 960 and 1080 x 1920. Every measured frame is drawn in full (the renderer is told the
// picture was lost), so a still screen costs what drawing it costs. The frame budget is 1/60 s; the
// home frame's own budget is 4 ms at 540 x 960 and 16 ms at 1080 x 1920. The home screen is measured
// twice: as a returning player sits on it (today's daily reward taken), and with the daily reward
// popup open over it, as on the first visit of a day. The home frame is also measured in a real window
// (the game's own choice of renderer, the picture shown on the display each frame) when there is a
// display; without one that benchmark is skipped.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "app/game.h"
#include "app/startup_screen.h"
#include "engine/clock.h"
#include "platform/headless/headless_graphics.h"
#include "platform/sdl/sdl_platform.h"
#include "ui/screen_manager.h"

namespace {

namespace fs = std::filesystem;

constexpr double STEP = 1.0 / 60.0;
constexpr int WARM_UP_FRAMES = 360;  // the screen's entrance (and the popup's) has played, its text is cached

void StepFrames(Engine::FakeClock& clock, Orvane::Game& game, int frames) {
    for (int i = 0; i < frames; ++i) {
        clock.Advance(STEP);
        game.Step(static_cast<float>(STEP));
    }
}

enum class Screen { Startup, Home, HomeDailyReward };

// A data folder for the screen: a returning player's (past the welcome panel) for the home screen, who
// took the daily reward on the fake clock's first day unless the popup is to open.
struct DataFolder {
    fs::path path;
    explicit DataFolder(Screen screen) {
        char name[] = "/tmp/orvane_frame_bench_XXXXXX";
        path = mkdtemp(name) ? fs::path(name) : fs::path();
        if (path.empty()) return;
        if (screen == Screen::Home)
            std::ofstream(path / "settings.json")
                << R"({"Language":"English","WelcomePanel":1,"DailyReward":"2026-01-01T00:00:00Z_0"})";
        if (screen == Screen::HomeDailyReward)
            std::ofstream(path / "settings.json") << R"({"Language":"English","WelcomePanel":1})";
    }
    ~DataFolder() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

// Runs the start-up sequence, opens `screen` and lets it settle.
void OpenScreen(Engine::FakeClock& clock, Orvane::Game& game, Screen screen) {
    for (int i = 0; i < 600 && !game.StartupDone(); ++i) StepFrames(clock, game, 1);
    if (screen == Screen::Startup) Ui::ScreenManager::Instance().ShowScreen(Orvane::StartupScreen::SCENE);
    StepFrames(clock, game, WARM_UP_FRAMES);
}

void FrameHeadless(benchmark::State& state, Screen screen) {
    DataFolder data(screen);
    Engine::FakeClock clock;
    Headless::Graphics graphics;
    Orvane::Game game({.clock = &clock, .graphics = &graphics, .dataFolder = data.path});
    OpenScreen(clock, game, screen);
    for (auto _ : state) StepFrames(clock, game, 1);
    state.counters["commands"] = static_cast<double>(graphics.LastFrame().Commands().size());
    state.counters["vertices"] = static_cast<double>(graphics.LastFrame().Vertices().size());
    state.SetLabel(Ui::ScreenManager::Instance().CurrentScreen());
}

enum class Output { Offscreen, Window };

void FrameRendered(benchmark::State& state, Screen screen, Output output) {
    Sdl::PlatformOptions options =
        Sdl::PlatformOptions::Offscreen(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (output == Output::Window) {
        // The window the game opens, with the renderer it chooses on this machine.
        const char* display = std::getenv("DISPLAY");
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        if (!display || !*display || (driver && std::string_view(driver) == "offscreen")) {
            state.SkipWithError("no display (DISPLAY unset or SDL_VIDEODRIVER=offscreen)");
            return;
        }
        options = Sdl::PlatformOptions{};
        options.width = static_cast<int>(state.range(0));
        options.height = static_cast<int>(state.range(1));
        options.vsync = false;  // every frame drawn and shown, none waited for
    }
    std::string error;
    auto platform = Sdl::Platform::Create(options, error);
    if (!platform) {
        state.SkipWithError(error.c_str());
        return;
    }
    DataFolder data(screen);
    Engine::FakeClock clock;
    Sdl::Graphics& graphics = platform->GetGraphics();
    Orvane::Game game({.clock = &clock, .graphics = &graphics, .dataFolder = data.path});
    OpenScreen(clock, game, screen);
    const std::uint64_t rasterisedBefore = graphics.TextRasterisations();
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        graphics.Invalidate();
        StepFrames(clock, game, 1);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Share of the 1/60 s frame budget one frame takes (wall time, the present included).
    state.counters["budget_ratio"] = seconds / static_cast<double>(state.iterations()) / STEP;
    state.counters["text_rasterised"] = static_cast<double>(graphics.TextRasterisations() - rasterisedBefore);
    state.counters["sized_copies"] = static_cast<double>(graphics.SizedCopyCount());
    state.counters["sized_copy_pixels"] = static_cast<double>(graphics.SizedCopyPixels());
    state.SetLabel(Ui::ScreenManager::Instance().CurrentScreen() + " " + platform->RendererName());
}

void FrameOffscreen(benchmark::State& state, Screen screen) { FrameRendered(state, screen, Output::Offscreen); }

void BM_StartupFrameHeadless(benchmark::State& state) { FrameHeadless(state, Screen::Startup); }
void BM_HomeFrameHeadless(benchmark::State& state) { FrameHeadless(state, Screen::Home); }
void BM_StartupFrameOffscreen(benchmark::State& state) { FrameOffscreen(state, Screen::Startup); }
void BM_HomeFrameOffscreen(benchmark::State& state) { FrameOffscreen(state, Screen::Home); }
void BM_HomeDailyRewardFrameOffscreen(benchmark::State& state) { FrameOffscreen(state, Screen::HomeDailyReward); }
void BM_HomeFrameWindow(benchmark::State& state) { FrameRendered(state, Screen::Home, Output::Window); }

BENCHMARK(BM_StartupFrameHeadless)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HomeFrameHeadless)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StartupFrameOffscreen)->Args({540, 960})->Args({1080, 1920})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HomeFrameOffscreen)->Args({540, 960})->Args({1080, 1920})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HomeDailyRewardFrameOffscreen)->Args({540, 960})->Args({1080, 1920})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HomeFrameWindow)->Args({540, 960})->Args({1080, 1920})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
