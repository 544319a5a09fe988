// The lucky spin popup while its wheel turns: the whole game's frame (the world's step, the draw and the
// present) on the desktop renderer offscreen at 540 x 960 (software, as on a machine without a GPU),
// from the tap on the free spin to the wheel at rest. The budget is 1/60 s a frame: max_ratio is the
// slowest frame's share of it, p99_ratio the 99th percentile's, mean_ratio the mean's, frames_over the
// number of frames past it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/game.h"
#include "economy/lives_popup_style.h"
#include "economy/lucky_spin.h"
#include "engine/clock.h"
#include "engine/stored_settings.h"
#include "engine/world.h"
#include "flow/scene_manager.h"
#include "bench/menus/offscreen_game.h"

namespace {

class SpinFixture {
public:
    explicit SpinFixture(std::string& error) : run("orvane_spin_bench", error) {}

    // Opens the popup with its free spin; null when it did not open.
    Kesto::Orvane::WheelManager* Open() {
        run.game->GetWorld().Settings().SetInt(Kesto::Orvane::WheelManager::FIRST_TIME_SETTING, 1);
        Kesto::Orvane::EconomyUi::OpenPopup(Kesto::Orvane::WheelManager::SCENE_NAME);
        for (int i = 0; i < 60; ++i) Frame();
        Engine::Node* root = run.game->GetWorld().SceneRoot(Kesto::Orvane::WheelManager::SCENE_NAME);
        return root ? root->GetComponentInChildren<Kesto::Orvane::WheelManager>() : nullptr;
    }
    void Close() {
        Kesto::Orvane::SceneManager::Instance().CloseScene();
        for (int i = 0; i < 60; ++i) Frame();
    }
    double Frame() { return run.Frame(); }

private:
    OffscreenGame run;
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
    state.counters["mean_ratio"] = total / static_cast<double>(frames.size()) / OffscreenGame::STEP;
    state.counters["p99_ratio"] = frames[p99] / OffscreenGame::STEP;
    state.counters["max_ratio"] = frames.back() / OffscreenGame::STEP;
    state.counters["frames_over"] =
        static_cast<double>(frames.end() - std::upper_bound(frames.begin(), frames.end(), OffscreenGame::STEP));
}
BENCHMARK(BM_LuckySpinTurning)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
