// Note placement on the audio thread: each event lands at the frame of its due moment plus one buffer
// period; the buffer is rendered in pieces split at the events; late notes sound at once, notes due
// later wait, notes a paused output held too long are dropped while releases never are.

#include "platform/audio/note_placement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Orvane::Audio::NoteEvent;
using Orvane::Audio::NoteEventRing;
using Orvane::Audio::NotePlacement;

constexpr double RATE = 48000.0;
constexpr int FRAMES = 128;
constexpr std::int64_t MS = 1'000'000;
constexpr std::int64_t LATENCY = 2'666'667;  // 128 frames at 48 kHz

struct Log {
    std::vector<std::pair<int, int>> pieces;   // first frame, count
    std::vector<std::pair<int, int>> applied;  // key, frame
};

NoteEvent On(int key, std::int64_t due, std::int64_t queued, std::uint32_t sequence,
             NoteEvent::Kind kind = NoteEvent::NoteOn) {
    NoteEvent event;
    event.kind = kind;
    event.key = static_cast<std::int16_t>(key);
    event.dueNs = due;
    event.queuedNs = queued;
    event.sequence = sequence;
    return event;
}

Log Place(NotePlacement& placement, NoteEventRing<64>& ring, std::int64_t bufferStart) {
    Log log;
    placement.Run(
        ring, bufferStart, FRAMES, RATE, LATENCY,
        [&](int first, int count) {
            log.pieces.push_back({first, count});
        },
        [&](const NoteEvent& event, int frame) {
            log.applied.push_back({event.key, frame});
        });
    return log;
}

TEST(NotePlacement, AWithdrawalDropsTheNotesStillToSoundButNoRelease) {
    NotePlacement placement;
    NoteEventRing<64> ring;
    const std::int64_t start = 1000 * MS;
    ring.Push(On(60, start + 20 * MS, start - 10 * MS, 1));                      // handed early: withdrawn
    ring.Push(On(61, start - 30 * MS, start - 10 * MS, 2));                      // its moment has passed: kept
    ring.Push(On(62, start + 20 * MS, start - 10 * MS, 3, NoteEvent::NoteOff));  // a release: kept
    ring.Push(On(64, start + 20 * MS, start - 10 * MS, 4));                      // another key: kept
    ring.Push(On(60, start - 5 * MS, start - 5 * MS, 5, NoteEvent::Withdraw));
    ring.Push(On(61, start - 5 * MS, start - 5 * MS, 6, NoteEvent::Withdraw));
    ring.Push(On(62, start - 5 * MS, start - 5 * MS, 7, NoteEvent::Withdraw));
    ring.Push(On(60, start + 20 * MS, start - 4 * MS, 8));  // asked for after it: kept
    std::vector<int> keys;
    for (int buffer = 0; buffer < 20; ++buffer)
        for (const auto& [key, frame] : Place(placement, ring, start + buffer * LATENCY).applied) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<int>{61, 62, 64, 60}));
    EXPECT_EQ(placement.Waiting(), 0u);
}

TEST(NotePlacement, EventsLandAtTheirOwnFrameAndTheBufferIsRenderedAroundThem) {
    NotePlacement placement;
    NoteEventRing<64> ring;
    const std::int64_t start = 1000 * MS;
    // Due 1 ms after the moment that lands on the buffer's first frame: frame 48.
    ring.Push(On(60, start - LATENCY + 1 * MS, start - 2 * MS, 1));
    ring.Push(On(62, start - 50 * MS, start - 1 * MS, 2));  // a touch handled late: at once
    ring.Push(On(64, start - LATENCY + 1 * MS, start, 3));  // same frame as 60, asked after it
    ring.Push(On(65, start + 10 * MS, start, 4));           // due later: waits
    const Log first = Place(placement, ring, start);
    EXPECT_EQ(first.applied, (std::vector<std::pair<int, int>>{{62, 0}, {60, 48}, {64, 48}}));
    EXPECT_EQ(first.pieces, (std::vector<std::pair<int, int>>{{0, 48}, {48, 80}}));
    EXPECT_EQ(placement.Waiting(), 1u);

    // Four buffers later (10.67 ms) the waiting note falls due: 10 ms + latency after `start`.
    const std::int64_t later = start + 4 * LATENCY;
    const Log second = Place(placement, ring, later);
    const int expected = static_cast<int>((start + 10 * MS + LATENCY - later) * RATE / 1e9);
    EXPECT_EQ(second.applied, (std::vector<std::pair<int, int>>{{65, expected}}));
    EXPECT_EQ(placement.Waiting(), 0u);
}

TEST(NotePlacement, NotesHeldTooLongByAPausedOutputAreDroppedButReleasesApply) {
    NotePlacement placement;
    NoteEventRing<64> ring;
    const std::int64_t queued = 1000 * MS;
    ring.Push(On(60, queued, queued, 1));
    ring.Push(On(60, queued, queued, 2, NoteEvent::NoteOff));
    ring.Push(On(67, queued - 300 * MS, queued + 400 * MS, 3));  // due long ago but asked for just now
    const Log log = Place(placement, ring, queued + 400 * MS);
    EXPECT_EQ(log.applied, (std::vector<std::pair<int, int>>{{60, 0}, {67, 0}}));
}

TEST(NotePlacement, AFullRingRefusesRatherThanOverwrites) {
    NoteEventRing<64> ring;
    for (int i = 0; i < 64; ++i) EXPECT_TRUE(ring.Push(On(i, 0, 0, static_cast<std::uint32_t>(i))));
    EXPECT_FALSE(ring.Push(On(99, 0, 0, 99)));
    NoteEvent event;
    ASSERT_TRUE(ring.Pop(event));
    EXPECT_EQ(event.key, 0);
}

}  // namespace
