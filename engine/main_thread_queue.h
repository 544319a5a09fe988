#pragma once
// Work handed to the main thread: web replies, advert and worker results. Any thread posts; the world
// drains the queue once per frame (step 2 of World::Step), running the actions on the main thread in
// the order they were posted.

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace Engine {

class MainThreadQueue {
public:
    MainThreadQueue() = default;
    MainThreadQueue(const MainThreadQueue&) = delete;
    MainThreadQueue& operator=(const MainThreadQueue&) = delete;

    // Thread-safe. An empty action is ignored.
    void Post(std::function<void()> action);

    // Main thread only. Runs every action posted before the call, oldest first; actions posted while
    // draining (also by the actions themselves) wait for the next Drain. Returns how many ran.
    // Allocates nothing and takes no lock when the queue is empty. A Drain from inside an action does
    // nothing (returns 0).
    int Drain();

    // Actions waiting for the next Drain (any thread; a snapshot).
    int Pending() const { return pending.load(std::memory_order_acquire); }

private:
    mutable std::mutex mutex;
    std::vector<std::function<void()>> incoming;  // guarded by mutex
    std::vector<std::function<void()>> running;   // main thread only; keeps its capacity
    std::atomic<int> pending{0};
    bool draining = false;  // main thread only
};

}  // namespace Engine
