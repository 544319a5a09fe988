#pragma once
// Places note events inside the audio buffer being rendered, on the audio thread: an event due at time
// t lands `latency` after t, at frame (t + latency - bufferStart) x rate of the buffer that starts at
// bufferStart; one whose moment has passed lands on the buffer's first frame, one due after the buffer
// waits for a later one. The buffer is rendered in pieces split at the events, so a touch sounds as
// long after it happened whatever the phase of the frame and of the device buffer it fell in.
// Fixed room, no locks, no allocation.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "platform/audio/note_event_queue.h"

namespace Orvane::Audio {

class NotePlacement {
public:
    static constexpr std::size_t ROOM = 1024;
    // A note that waited this long for the output (a paused device) is dropped, not played late in a
    // burst; a release is always applied. A note due in the past but asked for just now sounds at once.
    static constexpr std::int64_t STALE_NS = 250'000'000;

    // Takes the events waiting in `ring`, then, in frame order, calls render(firstFrame, frameCount) for
    // the stretches between events and apply(event, frame) for each event due in this buffer.
    template <typename Ring, typename Render, typename Apply>
    void Run(Ring& ring, std::int64_t bufferStartNs, int frames, double rate, std::int64_t latencyNs, Render&& render,
             Apply&& apply) {
        NoteEvent incoming;
        while (count < ROOM && ring.Pop(incoming)) {
            if (incoming.kind != NoteEvent::Withdraw) {
                waiting[count++] = incoming;
                continue;
            }
            // Everything waiting was asked for before the withdrawal: what of its key is still to sound goes.
            std::size_t left = 0;
            for (std::size_t i = 0; i < count; ++i)
                if (waiting[i].kind == NoteEvent::NoteOff || waiting[i].key != incoming.key ||
                    waiting[i].dueNs <= incoming.queuedNs)
                    waiting[left++] = waiting[i];
            count = left;
        }

        dueCount = 0;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const NoteEvent& event = waiting[i];
            const std::int64_t lateNs = bufferStartNs - (event.dueNs + latencyNs);
            const bool stale = bufferStartNs - event.queuedNs > STALE_NS && lateNs > STALE_NS;
            if (stale && event.kind != NoteEvent::NoteOff) continue;
            const double offset = std::floor(static_cast<double>(-lateNs) * rate / 1e9);
            if (offset >= frames) {
                waiting[kept++] = event;
                continue;
            }
            due[dueCount++] = {offset <= 0.0 ? 0 : static_cast<int>(offset), event};
        }
        count = kept;
        std::sort(due.begin(), due.begin() + static_cast<std::ptrdiff_t>(dueCount), [](const Due& a, const Due& b) {
            return a.frame != b.frame ? a.frame < b.frame : a.event.sequence - b.event.sequence > 0x80000000u;
        });

        int cursor = 0;
        for (std::size_t i = 0; i < dueCount; ++i) {
            if (due[i].frame > cursor) {
                render(cursor, due[i].frame - cursor);
                cursor = due[i].frame;
            }
            apply(due[i].event, due[i].frame);
        }
        if (cursor < frames) render(cursor, frames - cursor);
    }

    std::size_t Waiting() const { return count; }

private:
    struct Due {
        int frame;
        NoteEvent event;
    };
    std::array<NoteEvent, ROOM> waiting{};
    std::size_t count = 0;
    std::array<Due, ROOM> due{};
    std::size_t dueCount = 0;
};

}  // namespace Orvane::Audio
