#include "engine/main_thread_queue.h"

#include <utility>

namespace Engine {

void MainThreadQueue::Post(std::function<void()> action) {
    if (!action) return;
    std::lock_guard lock(mutex);
    incoming.push_back(std::move(action));
    pending.fetch_add(1, std::memory_order_release);
}

int MainThreadQueue::Drain() {
    if (draining || pending.load(std::memory_order_acquire) == 0) return 0;
    {
        std::lock_guard lock(mutex);
        running.swap(incoming);
        pending.store(0, std::memory_order_release);
    }
    // The actions run outside the lock so they may post again; clearing afterwards keeps both buffers'
    // capacity, so a steady stream of posts stops allocating after the first frames.
    struct EndOfDrain {
        MainThreadQueue& queue;
        ~EndOfDrain() {
            queue.running.clear();
            queue.draining = false;
        }
    } endOfDrain{*this};
    draining = true;
    for (auto& action : running) action();
    return static_cast<int>(running.size());
}

}  // namespace Engine
