// The start-up and the home screen's first frames in a real window, as a player sees them: the game
// starts on the desktop platform (a real window, the renderer it picks), runs its start-up screen and
// enters the home screen; every frame is timed from the first until ENTERED_SECONDS after the menus are
// entered: its work (events, logic, drawing and presenting) and the strings rasterised in it. Budget: no
// frame over one frame (16.7 ms). One line per part:
//   "<part>: <frames> frames, work max X ms (frame N: logic L ms, R strings rasterised, text T ms) p99 Y ms median Z ms, frames
//   over 16.7 ms K, strings put off to a later frame P, budget_ratio B" (B = the longest work / 16.7 ms)
// and a last line "rounds: worst budget_ratio B" over every round.
//
//   home_enter_window_measure [rounds=3]
//
// Needs a display (DISPLAY; bench/platform/home_enter_measure.sh starts Xvfb when there is none).

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/game.h"
#include "bench/frame_timing.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "platform/sdl/sdl_platform.h"

namespace {

namespace fs = std::filesystem;
using Kesto::Orvane::Bench::Now;
using Kesto::Orvane::Bench::Quantile;
using Kesto::Orvane::Bench::TempFolder;

constexpr double BUDGET_SECONDS = 1.0 / 60.0;
constexpr double ENTERED_SECONDS = 1.5;  // the home screen's fade-in and its first idle frames
constexpr double GIVE_UP_SECONDS = 30.0;

struct Figures {
    std::vector<double> work;
    std::vector<std::uint64_t> rasterised;
    std::vector<double> logic;        // seconds before drawing
    std::vector<double> rasterising;  // seconds measuring and rasterising strings
    std::uint64_t putOff = 0;         // strings left for a later frame
};

// One drawn frame as the desktop frame loop runs it (events, step, the pace's wait).
bool RunFrame(Sdl::Platform& platform, Engine::World& world, double& last, Figures& figures) {
    const std::uint64_t before = platform.GetGraphics().TextRasterisations();
    const std::uint64_t putOffBefore = platform.GetGraphics().TextsPutOff();
    const double rasterisingBefore = platform.GetGraphics().TextSeconds();
    const double start = Now();
    platform.PumpEvents(world);
    const double clock = world.GetTime().Clock().Realtime();
    const double delta = last < 0.0 ? 0.0 : std::clamp(clock - last, 0.0, 0.25);
    last = clock;
    world.Step(static_cast<float>(delta));
    figures.work.push_back(Now() - start);
    figures.rasterised.push_back(platform.GetGraphics().TextRasterisations() - before);
    figures.putOff += platform.GetGraphics().TextsPutOff() - putOffBefore;
    figures.logic.push_back(world.LastLogicSeconds());
    figures.rasterising.push_back(platform.GetGraphics().TextSeconds() - rasterisingBefore);
    if (world.QuitRequested()) return false;
    platform.EndFrame();
    while (platform.WaitForPress()) {
        platform.PumpEvents(world);
        const double now = world.GetTime().Clock().Realtime();
        world.StepWithoutDrawing(static_cast<float>(now - last));
        last = now;
    }
    return !world.QuitRequested();
}

double Print(const char* part, const Figures& f) {
    if (f.work.empty()) return 0.0;
    const auto worst = static_cast<std::size_t>(std::max_element(f.work.begin(), f.work.end()) - f.work.begin());
    const auto over = std::count_if(f.work.begin(), f.work.end(), [](double s) { return s > BUDGET_SECONDS; });
    const double ratio = f.work[worst] / BUDGET_SECONDS;
    std::printf(
        "%s: %zu frames, work max %.2f ms (frame %zu: logic %.2f ms, %llu strings rasterised, text %.2f ms) p99 %.2f ms median %.2f ms, frames "
        "over 16.7 ms %ld, strings put off to a later frame %llu, budget_ratio %.3f\n",
        part, f.work.size(), f.work[worst] * 1e3, worst + 1, f.logic[worst] * 1e3,
        static_cast<unsigned long long>(f.rasterised[worst]), f.rasterising[worst] * 1e3, Quantile(f.work, 0.99) * 1e3,
        Quantile(f.work, 0.5) * 1e3, static_cast<long>(over), static_cast<unsigned long long>(f.putOff), ratio);
    return ratio;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    if (rounds <= 0) {
        std::cerr << "usage: home_enter_window_measure [rounds=3]\n";
        return 2;
    }
    Engine::Log::SetSink([](Engine::LogLevel level, std::string_view line) {
        if (level == Engine::LogLevel::Error) std::cerr << line << '\n';
    });
    double worstRatio = 0.0;
    for (int round = 0; round < rounds; ++round) {
        // A returning player's data: past the welcome panel, straight to the home screen.
        TempFolder data("orvane_home_enter");
        std::ofstream(data.path / "settings.json") << R"({"Language":"English","WelcomePanel":1})";
        std::string error;
        auto platform = Sdl::Platform::Create(Sdl::PlatformOptions{}, error);
        if (!platform) {
            std::cerr << "home_enter_window_measure: " << error << '\n';
            return 1;
        }
        if (round == 0) std::printf("renderer %s\n", platform->RendererName().c_str());
        Engine::SteadyClock clock;
        Orvane::Game game({.clock = &clock, .graphics = &platform->GetGraphics(), .dataFolder = data.path});
        Figures startup, entering;
        double last = -1.0;
        const double begun = Now();
        while (!game.StartupDone()) {
            if (!RunFrame(*platform, game.GetWorld(), last, startup) || Now() - begun > GIVE_UP_SECONDS) {
                std::cerr << "home_enter_window_measure: the game did not start\n";
                return 1;
            }
        }
        for (const double until = Now() + ENTERED_SECONDS; Now() < until;)
            if (!RunFrame(*platform, game.GetWorld(), last, entering)) return 1;
        worstRatio = std::max(worstRatio, Print("start-up", startup));
        worstRatio = std::max(worstRatio, Print("entering the home", entering));
        std::fflush(stdout);
        game.RequestQuit();
    }
    std::printf("rounds: worst budget_ratio %.3f\n", worstRatio);
    return 0;
}
