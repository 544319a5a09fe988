#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/routine.h"
#include "engine/scheduler.h"
#include "tests/support/world_fixture.h"

namespace {

using Engine::Routine;

// Counts its own destruction: proves a stopped routine's locals were destroyed.
struct Guard {
    int* destroyed;
    ~Guard() { ++*destroyed; }
};

enum class WaitKind { NextFrame, Game, Real };

// Records the frame at which each step runs.
Routine WaitOnce(Engine::World* world, WaitKind kind, float seconds, std::vector<std::uint64_t>* frames) {
    frames->push_back(world->GetTime().FrameCount());
    if (kind == WaitKind::NextFrame) {
        co_await Engine::NextFrame{};
    } else if (kind == WaitKind::Game) {
        co_await Engine::Wait{seconds};
    } else {
        co_await Engine::WaitRealtime{seconds};
    }
    frames->push_back(world->GetTime().FrameCount());
}

Routine Forever(int* destroyed, int* steps) {
    Guard guard{destroyed};
    for (;;) {
        ++*steps;
        co_await Engine::NextFrame{};
    }
}

Routine Child(std::vector<std::string>* log, int* destroyed) {
    Guard guard{destroyed};
    log->push_back("child start");
    co_await Engine::Wait{0.1f};
    log->push_back("child end");
}

Routine Parent(std::vector<std::string>* log, int* destroyed) {
    log->push_back("parent start");
    co_await Child(log, destroyed);
    log->push_back("after first child");
    co_await Child(log, destroyed);
    log->push_back("parent end");
}

Routine Throwing(std::vector<std::string>* log) {
    log->push_back("throwing");
    co_await Engine::NextFrame{};
    throw std::runtime_error("broken step");
}

Routine ParentOfThrowing(std::vector<std::string>* log) {
    co_await Throwing(log);
    log->push_back("parent continued");
}

Routine Immediate(int* ran) {
    ++*ran;
    co_return;
}

class SchedulerTest : public Testing::WorldFixture {};

TEST_F(SchedulerTest, WaitsCountTheRightClock) {
    struct Case {
        const char* name;
        WaitKind kind;
        float seconds;
        float timeScale;
        bool appPaused;
        int framesUntilResume;  // -1: not within 120 frames
    };
    const Case cases[] = {
        {"next frame", WaitKind::NextFrame, 0.0f, 1.0f, false, 1},
        {"next frame while stopped", WaitKind::NextFrame, 0.0f, 0.0f, false, 1},
        {"game time", WaitKind::Game, 0.5f, 1.0f, false, 30},
        {"game time zero seconds", WaitKind::Game, 0.0f, 1.0f, false, 1},
        {"game time negative seconds", WaitKind::Game, -3.0f, 1.0f, false, 1},
        {"game time not a number", WaitKind::Game, std::numeric_limits<float>::quiet_NaN(), 1.0f, false, 1},
        {"game time at half speed", WaitKind::Game, 0.5f, 0.5f, false, 60},
        {"game time while time scale 0", WaitKind::Game, 0.5f, 0.0f, false, -1},
        {"game time while app paused", WaitKind::Game, 0.5f, 1.0f, true, -1},
        {"real time", WaitKind::Real, 0.5f, 1.0f, false, 30},
        {"real time while time scale 0", WaitKind::Real, 0.5f, 0.0f, false, 30},
        {"real time while app paused", WaitKind::Real, 0.5f, 1.0f, true, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::World w;
        w.GetTime().SetTimeScale(c.timeScale);
        w.SetApplicationPaused(c.appPaused);
        Engine::Node& node = w.Root().AddChild("owner");
        w.Step();
        std::vector<std::uint64_t> frames;
        node.StartRoutine(WaitOnce(&w, c.kind, c.seconds, &frames));
        ASSERT_EQ(frames.size(), 1u);  // ran at once to its first wait
        for (int i = 0; i < 120 && frames.size() == 1; ++i) w.Step();
        if (c.framesUntilResume < 0) {
            EXPECT_EQ(frames.size(), 1u);
        } else {
            ASSERT_EQ(frames.size(), 2u);
            EXPECT_EQ(static_cast<int>(frames[1] - frames[0]), c.framesUntilResume);
        }
    }
}

TEST_F(SchedulerTest, GameTimeResumesOnceTheScaleIsRestored) {
    Engine::Node& node = AddNode();
    std::vector<std::uint64_t> frames;
    world.GetTime().SetTimeScale(0.0f);
    node.StartRoutine(WaitOnce(&world, WaitKind::Game, 0.25f, &frames));
    StepFrames(50);
    EXPECT_EQ(frames.size(), 1u);
    world.GetTime().SetTimeScale(1.0f);
    StepFrames(15);
    EXPECT_EQ(frames.size(), 2u);
}

TEST_F(SchedulerTest, CreatingARoutineRunsNothingAndDroppingItRunsDestructors) {
    int destroyed = 0;
    int steps = 0;
    {
        Routine never = Forever(&destroyed, &steps);
        EXPECT_TRUE(never.IsValid());
    }
    EXPECT_EQ(steps, 0);
    // The guard is a local of the body, which never started: nothing to destroy.
    EXPECT_EQ(destroyed, 0);
}

TEST_F(SchedulerTest, RoutineResumesOncePerFrameAndNeverInTheFrameItStarted) {
    Engine::Node& node = AddNode();
    int destroyed = 0;
    int steps = 0;
    node.StartRoutine(Forever(&destroyed, &steps));
    EXPECT_EQ(steps, 1);
    StepFrames(3);
    EXPECT_EQ(steps, 4);
    node.StopAllRoutines();
    EXPECT_EQ(destroyed, 1);
}

TEST_F(SchedulerTest, OwnerDeactivatedOrDestroyedStopsTheRoutineAndRunsItsDestructors) {
    struct Case {
        const char* name;
        void (*end)(Engine::Node& owner, Engine::Node& parent);
    };
    const Case cases[] = {
        {"owner deactivated", [](Engine::Node& owner, Engine::Node&) { owner.SetActive(false); }},
        {"parent deactivated", [](Engine::Node&, Engine::Node& parent) { parent.SetActive(false); }},
        {"owner destroyed", [](Engine::Node& owner, Engine::Node&) { owner.Destroy(); }},
        {"parent destroyed", [](Engine::Node&, Engine::Node& parent) { parent.Destroy(); }},
        {"routines stopped", [](Engine::Node& owner, Engine::Node&) { owner.StopAllRoutines(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::Node& parent = AddNode("parent");
        Engine::Node& owner = parent.AddChild("owner");
        const Engine::NodeId parentId = parent.Id();
        int destroyed = 0;
        int steps = 0;
        const Engine::RoutineHandle handle = owner.StartRoutine(Forever(&destroyed, &steps));
        StepFrames(2);
        EXPECT_TRUE(world.Routines().IsRunning(handle));
        c.end(owner, parent);
        EXPECT_EQ(destroyed, 1);  // at once, not at the end of the frame
        EXPECT_FALSE(world.Routines().IsRunning(handle));
        StepFrames(2);
        EXPECT_EQ(steps, 3);
        if (Engine::Node* left = world.Find(parentId)) left->Destroy();
        StepFrames(1);
    }
    EXPECT_EQ(world.Routines().RunningCount(), 0u);
}

TEST_F(SchedulerTest, RoutineOnAnInactiveNodeDoesNotStart) {
    Engine::Node& node = AddNode();
    node.SetActive(false);
    Engine::LogCapture log;
    int ran = 0;
    EXPECT_FALSE(node.StartRoutine(Immediate(&ran)).IsValid());
    EXPECT_EQ(ran, 0);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "inactive"));
}

TEST_F(SchedulerTest, StaleHandlesAreHarmless) {
    Engine::Node& node = AddNode();
    int ran = 0;
    EXPECT_FALSE(node.StartRoutine(Immediate(&ran)).IsValid());  // finished without suspending
    EXPECT_EQ(ran, 1);

    std::vector<std::uint64_t> frames;
    const Engine::RoutineHandle finished = node.StartRoutine(WaitOnce(&world, WaitKind::NextFrame, 0, &frames));
    StepFrames(1);
    ASSERT_EQ(frames.size(), 2u);
    // A new routine reuses the finished one's slot; the old handle must not reach it.
    int destroyed = 0;
    int steps = 0;
    const Engine::RoutineHandle live = node.StartRoutine(Forever(&destroyed, &steps));
    EXPECT_EQ(live.index, finished.index);
    node.StopRoutine(finished);
    node.StopRoutine(finished);
    node.StopRoutine({});
    EXPECT_TRUE(world.Routines().IsRunning(live));
    EXPECT_EQ(destroyed, 0);
    node.StopRoutine(live);
    EXPECT_EQ(destroyed, 1);
    node.StopRoutine(live);
    EXPECT_EQ(destroyed, 1);
}

TEST_F(SchedulerTest, NestedRoutinesRunToTheirEndInOrder) {
    Engine::Node& node = AddNode();
    std::vector<std::string> log;
    int destroyed = 0;
    node.StartRoutine(Parent(&log, &destroyed));
    EXPECT_EQ(log, (std::vector<std::string>{"parent start", "child start"}));
    StepFrames(6);  // 0.1 s: 6 frames
    EXPECT_EQ(log, (std::vector<std::string>{"parent start", "child start", "child end", "after first child",
                                             "child start"}));
    EXPECT_EQ(destroyed, 1);
    StepFrames(6);
    EXPECT_EQ(log.back(), "parent end");
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(world.Routines().RunningCount(), 0u);
}

TEST_F(SchedulerTest, StoppingAParentInsideANestedWaitDestroysBoth) {
    Engine::Node& node = AddNode();
    std::vector<std::string> log;
    int destroyed = 0;
    const Engine::RoutineHandle handle = node.StartRoutine(Parent(&log, &destroyed));
    StepFrames(2);
    node.StopRoutine(handle);
    EXPECT_EQ(destroyed, 1);  // the child's guard
    StepFrames(20);
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(SchedulerTest, ExceptionEndsTheWholeRoutineWithALogLine) {
    Engine::Node& node = AddNode();
    Engine::LogCapture capture;
    std::vector<std::string> log;
    node.StartRoutine(ParentOfThrowing(&log));
    StepFrames(3);
    EXPECT_EQ(log, (std::vector<std::string>{"throwing"}));
    EXPECT_TRUE(capture.Contains(Engine::LogLevel::Error, "broken step"));
    EXPECT_EQ(world.Routines().RunningCount(), 0u);
}

class SelfStopper : public Engine::Component {
public:
    int destroyed = 0;
    int steps = 0;
    bool deactivateOwnNode = false;
    Engine::RoutineHandle handle;

    Routine Body() {
        Guard guard{&destroyed};
        for (;;) {
            ++steps;
            co_await Engine::NextFrame{};
            if (deactivateOwnNode)
                GetNode().SetActive(false);
            else
                StopRoutine(handle);
            ++steps;  // still runs: the routine is destroyed at its next suspension
        }
    }
};

TEST_F(SchedulerTest, RoutineThatStopsItselfEndsAtItsNextSuspension) {
    for (bool deactivate : {false, true}) {
        SCOPED_TRACE(deactivate ? "deactivates its node" : "stops its own handle");
        Engine::Node& node = AddNode();
        auto& c = node.AddComponent<SelfStopper>();
        c.deactivateOwnNode = deactivate;
        c.handle = c.StartRoutine(c.Body());
        StepFrames(1);
        EXPECT_EQ(c.steps, 3);
        EXPECT_EQ(c.destroyed, 1);
        StepFrames(2);
        EXPECT_EQ(c.steps, 3);
    }
}

TEST_F(SchedulerTest, WaitUntilIsCheckedOncePerFrame) {
    struct Poller : Engine::Component {
        int checks = 0;
        bool ready = false;
        bool done = false;
        Routine Body() {
            Engine::WaitUntil until{[this] {
                ++checks;
                return ready;
            }};
            co_await until;
            done = true;
        }
    };
    Engine::Node& node = AddNode();
    auto& p = node.AddComponent<Poller>();
    p.StartRoutine(p.Body());
    EXPECT_EQ(p.checks, 1);  // await_ready
    StepFrames(3);
    EXPECT_EQ(p.checks, 4);
    EXPECT_FALSE(p.done);
    p.ready = true;
    StepFrames(1);
    EXPECT_TRUE(p.done);

    Poller& q = node.AddComponent<Poller>();
    q.ready = true;
    q.StartRoutine(q.Body());
    EXPECT_TRUE(q.done);  // true at once: no suspension
}

TEST_F(SchedulerTest, RemovingAComponentStopsOnlyTheRoutinesItStarted) {
    struct Starter : Engine::Component {};
    Engine::Node& node = AddNode();
    auto& starter = node.AddComponent<Starter>();
    int destroyedOwn = 0, stepsOwn = 0, destroyedNode = 0, stepsNode = 0;
    starter.StartRoutine(Forever(&destroyedOwn, &stepsOwn));
    node.StartRoutine(Forever(&destroyedNode, &stepsNode));
    StepFrames(1);
    node.RemoveComponent(starter);
    EXPECT_EQ(destroyedOwn, 1);
    StepFrames(2);
    EXPECT_EQ(stepsOwn, 2);
    EXPECT_EQ(stepsNode, 4);
    EXPECT_EQ(destroyedNode, 0);
    EXPECT_EQ(node.GetComponent<Starter>(), nullptr);
    node.StopAllRoutines();
}

TEST_F(SchedulerTest, RoutineStartedByARoutineRunsAtOnceAndNextResumesNextFrame) {
    struct Spawner : Engine::Component {
        std::vector<std::string> log;
        Routine Inner() {
            log.push_back("inner 1");
            co_await Engine::NextFrame{};
            log.push_back("inner 2");
        }
        Routine Outer() {
            co_await Engine::NextFrame{};
            log.push_back("outer");
            StartRoutine(Inner());
            log.push_back("outer after start");
        }
    };
    Engine::Node& node = AddNode();
    auto& s = node.AddComponent<Spawner>();
    s.StartRoutine(s.Outer());
    StepFrames(1);
    EXPECT_EQ(s.log, (std::vector<std::string>{"outer", "inner 1", "outer after start"}));
    StepFrames(1);
    EXPECT_EQ(s.log.back(), "inner 2");
}

}  // namespace
