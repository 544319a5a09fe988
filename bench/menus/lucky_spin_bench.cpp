// The lucky spin popup while its wheel turns: the whole game's frame (the world's step, the draw and the
// present) on the desktop renderer offscreen at 540 x 960 (software, as on a machine without a GPU),
// from the tap on the free spin to the wheel at rest. The budget is 1/60 s a frame: max_ratio is the
// slowest frame's share of it, p99_ratio the 99th percentile's, mean_ratio the mean's, frames_over the
// number of frames past it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/game.h"
#include "economy/lives_popup_style.h"
#include "economy/lucky_spin.h"
#include "engine/clock.h"
#include "engine/stored_settings.h"
#include "engine/world.h"
#include "flow/scene_manager.h"
#include "platform/sdl/sdl_platform.h"

namespace {

namespace fs = std::filesystem;

constexpr double STEP = 1.0 / 60.0;

class SpinFixture {
public:
    explicit SpinFixture(std::string& error)
        : folder(fs::temp_directory_path() / ("orvane_spin_bench_" + std::to_string(std::random_device{}()))) {
        platform = Sdl::Platform::Create(Sdl::PlatformOptions::Offscreen(540, 960), error);
        if (!platform) return;
        fs::create_directories(folder);
        game = std::make_unique<Orvane::Game>(
            Orvane::GameOptions{.clock = &clock, .graphics = &platform->GetGraphics(), .dataFolder = folder});
        for (int i = 0; i < 600 && !game->StartupDone(); ++i) Frame();
        if (!game->StartupDone()) error = "the game did not start";
    }
    ~SpinFixture() {
        game.reset();
        platform.reset();
        fs::remove_all(folder);
    }

    // Opens the popup with its free spin; null when it did not open.
    Kesto::Orvane::WheelManager* Open() {
        game->GetWorld().Settings().SetInt(Kesto::Orvane::WheelManager::FIRST_TIME_SETTING, 1);
        Kesto::Orvane::EconomyUi::OpenPopup(Kesto::Orvane::WheelManager::SCENE_NAME);
        for (int i = 0; i < 60; ++i) Frame();
        Engine::Node* root = game->GetWorld().SceneRoot(Kesto::Orvane::WheelManager::SCENE_NAME);
        return root ? root->GetComponentInChildren<Kesto::Orvane::WheelManager>() : nullptr;
    }
    void Close() {
        Kesto::Orvane::SceneManager::Instance().CloseScene();
        for (int i = 0; i < 60; ++i) Frame();
    }

    // One whole frame, as the desktop loop runs it; its wall time in seconds.
    double Frame() {
        const auto started = std::chrono::steady_clock::now();
        clock.Advance(STEP);
        if (game) game->Step(static_cast<float>(STEP));
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }

    Engine::FakeClock clock;
    std::unique_ptr<Sdl::Platform> platform;
    fs::path folder;
    std::unique_ptr<Orvane::Game> game;
};

void BM_LuckySpinTurning(benchmark::State& state) {
    std::string error;
    SpinFixture fixture(error);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<double> frames;
    for (auto _ : state) {
        Kesto::Orvane::WheelManager* wheel = fixture.Open();
        if (!wheel || !wheel->spin) {
            state.SkipWithError("the lucky spin did not open");
            return;
        }
        wheel->OnClickFreeSpin();
        double seconds = 0.0;
        for (int i = 0; i < 60 * 12 && (wheel->spin->spinning || frames.empty()); ++i) {
            const double frame = fixture.Frame();
            seconds += frame;
            frames.push_back(frame);
        }
        if (wheel->spin->spinning) {
            state.SkipWithError("the wheel did not stop");
            return;
        }
        state.SetIterationTime(seconds);
        fixture.Close();
    }
    std::sort(frames.begin(), frames.end());
    double total = 0.0;
    for (double f : frames) total += f;
    const std::size_t p99 = std::min(frames.size() - 1, static_cast<std::size_t>(std::ceil(0.99 * frames.size())) - 1);
    state.counters["frames"] = static_cast<double>(frames.size());
    state.counters["mean_ratio"] = total / static_cast<double>(frames.size()) / STEP;
    state.counters["p99_ratio"] = frames[p99] / STEP;
    state.counters["max_ratio"] = frames.back() / STEP;
    state.counters["frames_over"] =
        static_cast<double>(frames.end() - std::upper_bound(frames.begin(), frames.end(), STEP));
}
BENCHMARK(BM_LuckySpinTurning)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
