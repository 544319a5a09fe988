#pragma once
// The whole game on the desktop renderer offscreen at 540 x 960 (software, as on a machine without a
// GPU), started on a fresh data folder and stepped a 1/60 s frame at a time on a fake clock: what the
// menu benchmarks time their frames on.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "app/game.h"
#include "engine/clock.h"
#include "engine/world.h"
#include "platform/sdl/sdl_platform.h"

class OffscreenGame {
public:
    static constexpr double STEP = 1.0 / 60.0;

    // `name` names the scratch data folder; `error` says why the game did not start.
    OffscreenGame(const std::string& name, std::string& error)
        : folder(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(std::random_device{}()))) {
        platform = Sdl::Platform::Create(Sdl::PlatformOptions::Offscreen(540, 960), error);
        if (!platform) return;
        std::filesystem::create_directories(folder);
        game = std::make_unique<Orvane::Game>(
            Orvane::GameOptions{.clock = &clock, .graphics = &platform->GetGraphics(), .dataFolder = folder});
        for (int i = 0; i < 600 && !game->StartupDone(); ++i) Frame();
        if (!game->StartupDone()) error = "the game did not start";
    }
    ~OffscreenGame() {
        game.reset();
        platform.reset();
        std::filesystem::remove_all(folder);
    }
    OffscreenGame(const OffscreenGame&) = delete;
    OffscreenGame& operator=(const OffscreenGame&) = delete;

    // One whole frame, as the desktop loop runs it, after `feed` has handed the frame its input; its wall
    // time in seconds.
    double Frame(const std::function<void(Engine::World&)>& feed = {}) {
        const auto started = std::chrono::steady_clock::now();
        clock.Advance(STEP);
        if (game) {
            if (feed) feed(game->GetWorld());
            game->Step(static_cast<float>(STEP));
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }

    Engine::FakeClock clock;
    std::unique_ptr<Sdl::Platform> platform;
    std::filesystem::path folder;
    std::unique_ptr<Orvane::Game> game;
};
