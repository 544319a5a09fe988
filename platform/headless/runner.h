#pragma once
// Headless::Runner: boots a scene in a fresh world on the headless platform and steps it frame by
// frame, each frame exactly 1/60 s of the fake clock, feeding the scripted input first and capturing
// the frame's draw list. Tests and benchmarks drive the real game through it.
//
//   Headless::Runner runner;
//   runner.Boot("Title", [](Engine::Node& root) { ... });
//   runner.GetScript().Tap({540, 960}, runner.FrameIndex() + 2);
//   runner.RunFrames(3);
//   EXPECT_TRUE(runner.RunUntil([&] { return started; }, 5.0));

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/clock.h"
#include "engine/world.h"
#include "platform/headless/headless_graphics.h"
#include "platform/headless/script.h"

namespace Headless {

struct RunnerOptions {
    std::filesystem::path dataFolder;  // empty: a fresh temporary folder removed with the world
    std::filesystem::path assetsRoot;  // empty: the world's default
    std::int64_t unixStart = 1767225600;
    std::uint64_t randomSeed = 0x5EED;
    Engine::IWebClient* web = nullptr;
    Engine::IReachability* reachability = nullptr;
};

class Runner {
public:
    static constexpr double STEP_SECONDS = 1.0 / 60.0;

    explicit Runner(RunnerOptions options = {});
    // Drives a world someone else owns (a whole game's), made with `clock` and `graphics`; all three
    // must outlive the runner.
    Runner(Engine::World& world, Engine::FakeClock& clock, Graphics& graphics);
    ~Runner();
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    Engine::World& GetWorld() { return *world; }
    Engine::FakeClock& Clock() { return *clock; }
    Graphics& GetGraphics() { return *graphics; }
    Script& GetScript() { return script; }

    // Registers `builder` as scene `name`, loads it and runs the frame that builds it.
    void Boot(const std::string& name, Engine::SceneBuilder builder);
    // Loads an already registered scene and runs the frame that builds it.
    void Boot(const std::string& name);

    // One frame: the clock moves 1/60 s, the script feeds this frame's input, the world steps and the
    // frame's draw list is rendered into the recording graphics.
    void Step();
    void RunFrames(std::uint64_t frames);
    // Runs round(seconds x 60) frames.
    void RunSeconds(double seconds);
    // Steps until `done()` holds (checked before the first frame and after each one) or `timeoutSeconds`
    // of game clock have passed; true when `done()` held.
    bool RunUntil(const std::function<bool()>& done, double timeoutSeconds);

    // Frames run so far (the number the next frame's scripted events are planned with).
    std::uint64_t FrameIndex() const { return frameIndex; }
    // Plans a tap on the next frame.
    void Tap(Engine::Vec2 position, int fingerId = 0) { script.Tap(position, frameIndex, fingerId); }
    void Press(Engine::Key key) { script.Press(key, frameIndex); }

private:
    std::unique_ptr<Engine::FakeClock> ownClock;
    std::unique_ptr<Graphics> ownGraphics;
    std::unique_ptr<Engine::World> ownWorld;
    Engine::FakeClock* clock;
    Graphics* graphics;
    Engine::World* world;
    Script script;
    std::uint64_t frameIndex = 0;
};

}  // namespace Headless
