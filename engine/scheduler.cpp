#include "engine/scheduler.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/world.h"

namespace Engine {
namespace {

// Game time is a sum of float frame deltas: a deadline reached up to this much early counts as reached,
// so Wait{0.5f} at 60 fps resumes after exactly 30 frames.
constexpr double DEADLINE_TOLERANCE = 1e-5;

}  // namespace

Scheduler::Scheduler(World& owner) : world(owner) {}

Scheduler::~Scheduler() {
    for (std::uint32_t i = 0; i < entries.size(); ++i)
        if (entries[i]->alive) Finish(i);
}

RoutineHandle Scheduler::Start(Routine routine, NodeId owner, const Component* component) {
    if (!routine.IsValid()) return {};
    Routine::Handle root = routine.Release();
    Node* node = world.Find(owner);
    if (!node || !node->IsActiveInHierarchy()) {
        Log::Warning("Routine not started: its node is inactive or gone");
        root.destroy();
        return {};
    }
    std::uint32_t index;
    if (!freeSlots.empty()) {
        index = freeSlots.back();
        freeSlots.pop_back();
    } else {
        index = static_cast<std::uint32_t>(entries.size());
        entries.push_back(std::make_unique<Entry>());
        freeSlots.reserve(entries.size());
    }
    Entry& entry = *entries[index];
    entry.root = root;
    entry.wait = RoutineWait{};
    entry.wait.leaf = root;
    entry.owner = owner;
    entry.component = component;
    entry.lastFrame = world.GetTime().FrameCount();
    entry.generation = nextGeneration++;
    if (nextGeneration == 0) nextGeneration = 1;
    entry.alive = true;
    entry.running = false;
    entry.stopRequested = false;
    root.promise().wait = &entry.wait;
    root.promise().parent = {};
    ++liveCount;
    order.push_back({index, entry.generation});

    const RoutineHandle handle{index, entry.generation};
    Resume(index);
    return IsRunning(handle) ? handle : RoutineHandle{};
}

bool Scheduler::IsRunning(RoutineHandle handle) const {
    if (!handle.IsValid() || handle.index >= entries.size()) return false;
    const Entry& entry = *entries[handle.index];
    return entry.alive && entry.generation == handle.generation && !entry.stopRequested;
}

void Scheduler::Stop(RoutineHandle handle) {
    if (!IsRunning(handle)) return;
    Entry& entry = *entries[handle.index];
    if (entry.running) {
        entry.stopRequested = true;  // destroyed when it suspends; its frame is on the stack now
        return;
    }
    Finish(handle.index);
}

void Scheduler::StopAllOwnedBy(NodeId owner) {
    if (liveCount == 0) return;
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = *entries[i];
        if (entry.alive && entry.owner == owner) Stop({i, entry.generation});
    }
}

void Scheduler::StopAllStartedBy(const Component* component) {
    if (liveCount == 0 || !component) return;
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = *entries[i];
        if (entry.alive && entry.component == component) Stop({i, entry.generation});
    }
}

bool Scheduler::IsDue(Entry& entry) {
    const Time& time = world.GetTime();
    switch (entry.wait.kind) {
        case RoutineWait::Kind::NextFrame: return true;
        case RoutineWait::Kind::GameTime: return time.GameTime() + DEADLINE_TOLERANCE >= entry.wait.resumeAt;
        case RoutineWait::Kind::Realtime: return time.FrameRealtime() + DEADLINE_TOLERANCE >= entry.wait.resumeAt;
        case RoutineWait::Kind::Until: {
            if (!entry.wait.predicate) return true;
            evaluating = &entry;
            const bool ready = entry.wait.predicate();
            evaluating = nullptr;
            return ready;
        }
        case RoutineWait::Kind::None: return true;
    }
    return true;
}

void Scheduler::Resume(std::uint32_t index) {
    Entry& entry = *entries[index];
    std::coroutine_handle<> leaf = entry.wait.leaf ? entry.wait.leaf : std::coroutine_handle<>(entry.root);
    entry.wait.kind = RoutineWait::Kind::None;
    entry.wait.predicate = nullptr;
    entry.running = true;
    leaf.resume();
    // Entries are stable heap slots: `entry` is still this routine's, whatever the body started or stopped.
    entry.running = false;
    entry.lastFrame = world.GetTime().FrameCount();
    if (entry.stopRequested || entry.wait.failed || entry.root.done()) {
        Finish(index);
        return;
    }
    if (entry.wait.kind == RoutineWait::Kind::None) {
        Log::Error("Routine stopped: it awaited something the scheduler cannot resume");
        Finish(index);
        return;
    }
    if (entry.wait.relative) {
        if (std::isnan(entry.wait.resumeAt)) entry.wait.resumeAt = 0.0;  // a NaN wait would never end
        const Time& time = world.GetTime();
        entry.wait.resumeAt += entry.wait.kind == RoutineWait::Kind::GameTime ? time.GameTime() : time.FrameRealtime();
        entry.wait.relative = false;
    }
}

void Scheduler::Finish(std::uint32_t index) {
    Entry& entry = *entries[index];
    Routine::Handle root = entry.root;
    entry.root = {};
    entry.alive = false;
    entry.stopRequested = false;
    entry.component = nullptr;
    entry.wait.leaf = {};
    ++entry.generation;  // stale handles and order slots no longer match
    --liveCount;
    freeSlots.push_back(index);
    // Destroying the frame runs the locals' destructors; they may start or stop other routines.
    if (root) root.destroy();
    // A predicate that stopped its own routine is still on the stack; the slot's next start clears it.
    if (&entry != evaluating) entry.wait.predicate = nullptr;
}

void Scheduler::Tick() {
    if (ticking) return;
    ticking = true;
    const std::uint64_t frame = world.GetTime().FrameCount();
    const std::size_t count = order.size();
    for (std::size_t i = 0; i < count; ++i) {
        const Slot slot = order[i];
        Entry& entry = *entries[slot.index];
        if (!entry.alive || entry.generation != slot.generation || entry.lastFrame >= frame) continue;
        if (IsDue(entry) && entry.alive && entry.generation == slot.generation) Resume(slot.index);
    }
    ticking = false;
    CompactOrder();
}

void Scheduler::CompactOrder() {
    std::erase_if(order, [this](const Slot& slot) {
        const Entry& entry = *entries[slot.index];
        return !entry.alive || entry.generation != slot.generation;
    });
}

}  // namespace Engine
