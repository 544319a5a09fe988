// Cost of one frame of the play screen in the listening mode (the field scrolling, tiles recycled,
// particles out): the world's step with its draw list alone, and the same frame drawn by the desktop
// renderer offscreen at 1080 x 1920 and in the default 540 x 960 window (software, as on a machine
// without a GPU). The budget is 1/60 s; budget_ratio is the frame's share of it.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/world.h"
#include "gameplay/play_scene.h"
#include "platform/headless/headless_graphics.h"
#include "platform/sdl/sdl_platform.h"

namespace {

constexpr int WARM_UP_FRAMES = 240;  // tiles recycled a few times, particles out, text cached

std::unique_ptr<Engine::World> OpenPlayScreen(Engine::IGraphics& graphics) {
    Engine::WorldOptions options;
    options.graphics = &graphics;
    auto world = std::make_unique<Engine::World>(options);
    Kesto::Orvane::PlaySceneOptions play;
    play.storeID = "fur_elise";
    play.autoplay = true;
    Kesto::Orvane::RegisterPlayScene(*world, play);
    world->LoadScene(Kesto::Orvane::PLAY_SCENE);
    for (int i = 0; i < WARM_UP_FRAMES; ++i) world->Step();
    return world;
}

void BM_PlayFrameHeadless(benchmark::State& state) {
    Headless::Graphics graphics;
    auto world = OpenPlayScreen(graphics);
    for (auto _ : state) world->Step();
    state.counters["commands"] = static_cast<double>(graphics.LastFrame().Commands().size());
    state.counters["budget_ratio"] =
        benchmark::Counter(1.0 / 60.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlayFrameHeadless)->Unit(benchmark::kMicrosecond);

void BM_PlayFrameOffscreen(benchmark::State& state) {
    const Sdl::PlatformOptions options =
        Sdl::PlatformOptions::Offscreen(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::string error;
    auto platform = Sdl::Platform::Create(options, error);
    if (!platform) {
        state.SkipWithError(error.c_str());
        return;
    }
    auto world = OpenPlayScreen(platform->GetGraphics());
    for (auto _ : state) {
        platform->GetGraphics().Invalidate();  // drawn in full, also when the field stands still
        world->Step();
    }
    state.counters["budget_ratio"] =
        benchmark::Counter(1.0 / 60.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlayFrameOffscreen)->Args({1080, 1920})->Args({540, 960})->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
