// Cost of one frame of the start-up screen: the world's step with its draw list, and the same frame
// rendered by the desktop renderer offscreen (software, as on a machine without a GPU) and read back
// as pixels. The frame budget is 1/60 s.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/game.h"
#include "engine/clock.h"
#include "platform/headless/headless_graphics.h"
#include "platform/sdl/sdl_platform.h"

namespace {

constexpr double STEP = 1.0 / 60.0;
constexpr int WARM_UP_FRAMES = 120;  // the intro has played, text is cached

void StepFrames(Engine::FakeClock& clock, Orvane::Game& game, int frames) {
    for (int i = 0; i < frames; ++i) {
        clock.Advance(STEP);
        game.Step(static_cast<float>(STEP));
    }
}

void BM_StartupFrameHeadless(benchmark::State& state) {
    Engine::FakeClock clock;
    Headless::Graphics graphics;
    Orvane::Game game({.clock = &clock, .graphics = &graphics});
    StepFrames(clock, game, WARM_UP_FRAMES);
    for (auto _ : state) StepFrames(clock, game, 1);
    state.counters["commands"] = static_cast<double>(graphics.LastFrame().Commands().size());
    state.counters["vertices"] = static_cast<double>(graphics.LastFrame().Vertices().size());
}
BENCHMARK(BM_StartupFrameHeadless)->Unit(benchmark::kMicrosecond);

void BM_StartupFrameOffscreen(benchmark::State& state) {
    const Sdl::PlatformOptions options =
        Sdl::PlatformOptions::Offscreen(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::string error;
    auto platform = Sdl::Platform::Create(options, error);
    if (!platform) {
        state.SkipWithError(error.c_str());
        return;
    }
    Engine::FakeClock clock;
    Orvane::Game game({.clock = &clock, .graphics = &platform->GetGraphics()});
    StepFrames(clock, game, WARM_UP_FRAMES);
    const std::uint64_t rasterisedBefore = platform->GetGraphics().TextRasterisations();
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) StepFrames(clock, game, 1);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Share of the 1/60 s frame budget one frame takes (wall time, the present included).
    state.counters["budget_ratio"] = seconds / static_cast<double>(state.iterations()) / STEP;
    state.counters["text_rasterised"] =
        static_cast<double>(platform->GetGraphics().TextRasterisations() - rasterisedBefore);
}
BENCHMARK(BM_StartupFrameOffscreen)->Args({540, 960})->Args({1080, 1920})->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
