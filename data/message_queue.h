#pragma once
// The event bus's FIFO of queued announcements: a ring buffer that grows by doubling and never shrinks,
// so a game that announces at a steady rate allocates nothing once the ring has reached its size.

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "data/message.h"

namespace Kesto::Utils {

// A queued announcement: a shared instance (read at delivery) or a message kept by value.
struct QueuedMessage {
    std::shared_ptr<Message> shared;
    Message own;
    const Message& Get() const { return shared ? *shared : own; }
};

class MessageQueue {
public:
    explicit MessageQueue(std::size_t initialCapacity = 32) : slots(RoundUp(initialCapacity)) {}

    bool Empty() const { return count == 0; }
    std::size_t Size() const { return count; }
    std::size_t Capacity() const { return slots.size(); }

    void Push(QueuedMessage message) {
        if (count == slots.size()) Grow();
        slots[(head + count) & (slots.size() - 1)] = std::move(message);
        ++count;
    }
    // Removes and returns the oldest message; the queue must not be empty.
    QueuedMessage Pop() {
        QueuedMessage& slot = slots[head];
        QueuedMessage out = std::move(slot);
        slot.shared.reset();
        slot.own.data.reset();
        head = (head + 1) & (slots.size() - 1);
        --count;
        return out;
    }
    void Clear() {
        while (!Empty()) Pop();
    }

private:
    static std::size_t RoundUp(std::size_t n) {
        std::size_t size = 1;
        while (size < n) size <<= 1;
        return size;
    }
    void Grow() {
        std::vector<QueuedMessage> bigger(slots.size() * 2);
        for (std::size_t i = 0; i < count; ++i) bigger[i] = std::move(slots[(head + i) & (slots.size() - 1)]);
        slots = std::move(bigger);
        head = 0;
    }

    std::vector<QueuedMessage> slots;
    std::size_t head = 0;
    std::size_t count = 0;
};

}  // namespace Kesto::Utils
