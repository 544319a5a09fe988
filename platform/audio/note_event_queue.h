#pragma once
// Note events on their way from the main thread to the audio thread: a fixed ring with one producer and
// one consumer, no locks and no allocation. Times are steady-clock nanoseconds.

#include <array>
#include <atomic>
#include <cstdint>

namespace Orvane::Audio {

struct NoteEvent {
    // Withdraw: the notes of its key asked for before it and due after its queuedNs are dropped unsounded.
    // Click: the menus' click (ClickVoice) at `volume`.
    enum Kind : std::uint8_t { NoteOn, NoteOff, Sample, Withdraw, Click };
    std::int64_t dueNs = 0;      // when it is to sound (steady clock)
    std::int64_t queuedNs = 0;   // when it was asked for
    std::uint32_t sequence = 0;  // order of the calls, for events due at the same frame
    float volume = 0.0f;         // Sample, Click
    std::int16_t key = 0;
    std::int16_t velocity = 0;
    std::int8_t channel = 0;
    Kind kind = NoteOn;
};

template <std::size_t CAPACITY>
class NoteEventRing {
    static_assert((CAPACITY & (CAPACITY - 1)) == 0, "a power of two");

public:
    // Producer side; false when full (the event is not taken).
    bool Push(const NoteEvent& event) {
        const std::uint32_t tail = writeIndex.load(std::memory_order_relaxed);
        if (tail - readIndex.load(std::memory_order_acquire) >= CAPACITY) return false;
        slots[tail & (CAPACITY - 1)] = event;
        writeIndex.store(tail + 1, std::memory_order_release);
        return true;
    }
    // Consumer side; false when empty.
    bool Pop(NoteEvent& event) {
        const std::uint32_t head = readIndex.load(std::memory_order_relaxed);
        if (head == writeIndex.load(std::memory_order_acquire)) return false;
        event = slots[head & (CAPACITY - 1)];
        readIndex.store(head + 1, std::memory_order_release);
        return true;
    }

private:
    std::array<NoteEvent, CAPACITY> slots{};
    alignas(64) std::atomic<std::uint32_t> writeIndex{0};
    alignas(64) std::atomic<std::uint32_t> readIndex{0};
};

}  // namespace Orvane::Audio
