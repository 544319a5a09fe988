#include "platform/headless/runner.h"

#include <cmath>

namespace Headless {

Runner::Runner(RunnerOptions options)
    : ownClock(std::make_unique<Engine::FakeClock>(options.unixStart)),
      ownGraphics(std::make_unique<Graphics>()),
      clock(ownClock.get()),
      graphics(ownGraphics.get()) {
    Engine::WorldOptions worldOptions;
    worldOptions.clock = clock;
    worldOptions.dataFolder = std::move(options.dataFolder);
    worldOptions.assetsRoot = std::move(options.assetsRoot);
    worldOptions.graphics = graphics;
    worldOptions.web = options.web;
    worldOptions.reachability = options.reachability;
    worldOptions.randomSeed = options.randomSeed;
    ownWorld = std::make_unique<Engine::World>(std::move(worldOptions));
    world = ownWorld.get();
}

Runner::Runner(Engine::World& existing, Engine::FakeClock& existingClock, Graphics& existingGraphics)
    : clock(&existingClock), graphics(&existingGraphics), world(&existing) {}

Runner::~Runner() = default;

void Runner::Boot(const std::string& name, Engine::SceneBuilder builder) {
    world->RegisterScene(name, std::move(builder));
    Boot(name);
}

void Runner::Boot(const std::string& name) {
    world->LoadScene(name);
    Step();
}

void Runner::Step() {
    clock->Advance(STEP_SECONDS);
    script.Feed(frameIndex, world->GetInput(), clock->Realtime());
    world->Step(static_cast<float>(STEP_SECONDS));  // renders into `graphics` at its end
    ++frameIndex;
}

void Runner::RunFrames(std::uint64_t frames) {
    for (std::uint64_t i = 0; i < frames; ++i) Step();
}

void Runner::RunSeconds(double seconds) {
    if (seconds <= 0.0) return;
    RunFrames(static_cast<std::uint64_t>(std::llround(seconds / STEP_SECONDS)));
}

bool Runner::RunUntil(const std::function<bool()>& done, double timeoutSeconds) {
    if (done()) return true;
    const auto limit = static_cast<std::uint64_t>(std::ceil(timeoutSeconds / STEP_SECONDS - 1e-9));
    for (std::uint64_t i = 0; i < limit; ++i) {
        Step();
        if (done()) return true;
    }
    return false;
}

}  // namespace Headless
