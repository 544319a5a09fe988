#pragma once
// The routine scheduler of a world: owns every started routine, resumes each one whose wait is over once
// per frame (the routine phase of World::Step), and destroys routines whose owner is gone or inactive.

#include <cstdint>
#include <vector>

#include "engine/node.h"
#include "engine/routine.h"

namespace Engine {

class World;

class Scheduler {
public:
    explicit Scheduler(World& world);
    ~Scheduler();  // destroys every routine still alive
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Takes ownership of `routine`, runs it at once up to its first suspension, and returns its handle
    // (an invalid handle when it finished without suspending). `component` may be null.
    RoutineHandle Start(Routine routine, NodeId owner, const Component* component);
    void Stop(RoutineHandle handle);
    bool IsRunning(RoutineHandle handle) const;
    void StopAllOwnedBy(NodeId owner);
    void StopAllStartedBy(const Component* component);

    // Routine phase: resumes every routine whose wait is over, in start order. Routines started during
    // the pass first run at their start and are next resumed in the following frame.
    void Tick();

    std::size_t RunningCount() const { return liveCount; }

private:
    struct Entry {
        Routine::Handle root;
        RoutineWait wait;
        NodeId owner;
        const Component* component = nullptr;
        std::uint32_t generation = 0;
        bool alive = false;
    };
    bool IsDue(const Entry& entry) const;
    void Resume(std::uint32_t index);
    void Finish(std::uint32_t index);

    World& world;
    std::vector<Entry> entries;       // slots reused through freeSlots; no allocation in steady state
    std::vector<std::uint32_t> freeSlots;
    std::vector<std::uint32_t> order; // live slots in start order
    std::size_t liveCount = 0;
    std::uint32_t nextGeneration = 1;
};

} // namespace Engine
