#pragma once
// The routine scheduler of a world: owns every started routine, resumes each one whose wait is over once
// per frame (the routine phase of World::Step), and destroys routines whose owner is gone or inactive.

#include <cstdint>
#include <memory>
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
    // (an invalid handle when it finished without suspending, or when `owner` is not alive and active:
    // then the routine is destroyed unrun). `component` may be null.
    RoutineHandle Start(Routine routine, NodeId owner, const Component* component);
    // Destroys the routine (its locals' destructors run). A routine that stops itself, or is stopped
    // while it runs, is destroyed as soon as it next suspends. Stale handles are ignored.
    void Stop(RoutineHandle handle);
    bool IsRunning(RoutineHandle handle) const;
    void StopAllOwnedBy(NodeId owner);
    void StopAllStartedBy(const Component* component);

    // Routine phase: resumes every routine whose wait is over, in start order. Routines started during
    // the pass first run at their start and are next resumed in the following frame.
    void Tick();

    std::size_t RunningCount() const { return liveCount; }

private:
    // Entries are heap slots so that the RoutineWait each coroutine points at never moves.
    struct Entry {
        Routine::Handle root;
        RoutineWait wait;
        NodeId owner;
        const Component* component = nullptr;
        std::uint64_t lastFrame = 0;  // frame of the last resumption (or of the start)
        std::uint32_t generation = 0;
        bool alive = false;
        bool running = false;
        bool stopRequested = false;
    };
    struct Slot {
        std::uint32_t index;
        std::uint32_t generation;
    };
    bool IsDue(Entry& entry);
    void Resume(std::uint32_t index);
    void Finish(std::uint32_t index);
    void CompactOrder();

    World& world;
    std::vector<std::unique_ptr<Entry>> entries;  // slots reused through freeSlots; no allocation in steady state
    std::vector<std::uint32_t> freeSlots;
    std::vector<Slot> order;  // started routines in start order (stale slots removed after each pass)
    std::size_t liveCount = 0;
    std::uint32_t nextGeneration = 1;
    bool ticking = false;
    const Entry* evaluating = nullptr;  // entry whose WaitUntil predicate is running
};

}  // namespace Engine
