#pragma once
// Standard MIDI File reader over a byte buffer held by the caller (formats 0, 1 and 2).
//
// Open() checks the header and the chunk layout; ReadTrack() walks one track's events in file order
// and hands each to a visitor, with the absolute tick (64-bit running sum of delta times). Running
// status is honoured (also across meta and system-exclusive events, as common files expect), a note-on
// with velocity 0 is reported as a note-off, meta and system-exclusive events are skipped by their
// length. Nothing is read past the buffer: malformed or truncated data ends the walk with an error.
// The walk allocates nothing; events point into the caller's buffer.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Kesto::Orvane {

enum class MidiEventKind : std::uint8_t {
    NoteOff,       // 0x8n, or 0x9n with velocity 0
    NoteOn,        // 0x9n with velocity above 0
    OtherChannel,  // polyphonic pressure, controller, program, channel pressure, pitch bend
    Meta,          // 0xFF
    SysEx,         // 0xF0 and 0xF7
};

struct MidiEvent {
    std::uint64_t tick = 0;  // absolute tick from the start of the track
    MidiEventKind kind = MidiEventKind::Meta;
    std::uint8_t status = 0;             // channel events: the status byte (kind in the high nibble, channel low)
    std::uint8_t data1 = 0;              // channel events: first data byte (note number)
    std::uint8_t data2 = 0;              // channel events: second data byte (velocity), 0 when there is none
    std::uint8_t metaType = 0;           // meta events: the type byte
    std::span<const std::uint8_t> data;  // meta and system-exclusive events: their data bytes
};

inline constexpr std::uint8_t MIDI_META_END_OF_TRACK = 0x2F;
inline constexpr std::uint8_t MIDI_META_TEMPO = 0x51;
inline constexpr std::uint8_t MIDI_META_TIME_SIGNATURE = 0x58;

struct MidiHeader {
    std::uint16_t format = 0;
    std::uint16_t trackCount = 0;
    std::uint16_t division = 0;  // high bit set: frame-based timing
    // Ticks per quarter note: the low 15 bits of the division word.
    std::uint16_t TicksPerQuarterNote() const { return static_cast<std::uint16_t>(division & 0x7FFF); }
};

class MidiFileReader {
public:
    // Reads the header and locates the track chunks. False, with `error` set, when the file is rejected
    // (wrong "MThd"/"MTrk" tag, unknown format, truncated chunk).
    bool Open(std::span<const std::uint8_t> file, std::string& error);

    const MidiHeader& Header() const { return header; }
    std::size_t TrackCount() const { return tracks.size(); }
    std::size_t TrackBytes(std::size_t index) const { return tracks[index].size(); }

    // Calls visit(const MidiEvent&) for each event of track `index` in file order, up to its End of Track
    // event or the end of its chunk. False, with `error` set, on malformed or truncated data; events
    // before the fault have been visited.
    template <typename Visitor>
    bool ReadTrack(std::size_t index, Visitor&& visit, std::string& error) const;

private:
    bool Fail(std::string& error, std::size_t track, const std::uint8_t* at, const char* what) const;

    std::span<const std::uint8_t> bytes;
    MidiHeader header;
    std::vector<std::span<const std::uint8_t>> tracks;
};

template <typename Visitor>
bool MidiFileReader::ReadTrack(std::size_t index, Visitor&& visit, std::string& error) const {
    const std::uint8_t* p = tracks[index].data();
    const std::uint8_t* const end = p + tracks[index].size();
    std::uint64_t tick = 0;
    std::uint8_t runningStatus = 0;
    MidiEvent event;

    // Variable-length quantity of at most four bytes.
    auto readVarLen = [&](std::uint32_t& value) -> bool {
        value = 0;
        for (int n = 0; n < 4; ++n) {
            if (p == end) return false;
            const std::uint8_t b = *p++;
            value = (value << 7) | (b & 0x7Fu);
            if ((b & 0x80u) == 0) return true;
        }
        return false;
    };

    while (p != end) {
        const std::uint8_t* const eventStart = p;
        std::uint32_t delta;
        if (!readVarLen(delta)) return Fail(error, index, eventStart, "bad or truncated delta time");
        tick += delta;
        if (p == end) return Fail(error, index, eventStart, "truncated event");
        std::uint8_t status = *p;
        if (status < 0x80) {
            if (runningStatus == 0) return Fail(error, index, eventStart, "data byte without a running status");
            status = runningStatus;
        } else {
            ++p;
        }
        event.tick = tick;
        if (status < 0xF0) {
            runningStatus = status;
            const std::uint8_t high = status & 0xF0;
            const bool twoBytes = high != 0xC0 && high != 0xD0;
            if (end - p < (twoBytes ? 2 : 1)) return Fail(error, index, eventStart, "truncated channel event");
            event.status = status;
            event.data1 = p[0];
            event.data2 = twoBytes ? p[1] : 0;
            p += twoBytes ? 2 : 1;
            if (high == 0x90 || high == 0x80) {
                if ((event.data1 | event.data2) & 0x80)
                    return Fail(error, index, eventStart, "note event with a data byte above 127");
                event.kind = (high == 0x80 || event.data2 == 0) ? MidiEventKind::NoteOff : MidiEventKind::NoteOn;
            } else {
                event.kind = MidiEventKind::OtherChannel;
            }
            visit(static_cast<const MidiEvent&>(event));
            continue;
        }
        if (status == 0xFF) {
            if (p == end) return Fail(error, index, eventStart, "truncated meta event");
            event.metaType = *p++;
            std::uint32_t length;
            if (!readVarLen(length)) return Fail(error, index, eventStart, "bad or truncated meta event length");
            if (static_cast<std::size_t>(end - p) < length)
                return Fail(error, index, eventStart, "meta event runs past the end of its track");
            event.kind = MidiEventKind::Meta;
            event.data = std::span<const std::uint8_t>(p, length);
            p += length;
            visit(static_cast<const MidiEvent&>(event));
            if (event.metaType == MIDI_META_END_OF_TRACK) return true;
            continue;
        }
        if (status == 0xF0 || status == 0xF7) {
            std::uint32_t length;
            if (!readVarLen(length)) return Fail(error, index, eventStart, "bad or truncated system-exclusive length");
            if (static_cast<std::size_t>(end - p) < length)
                return Fail(error, index, eventStart, "system-exclusive event runs past the end of its track");
            event.kind = MidiEventKind::SysEx;
            event.data = std::span<const std::uint8_t>(p, length);
            p += length;
            visit(static_cast<const MidiEvent&>(event));
            continue;
        }
        return Fail(error, index, eventStart, "unknown event status byte");
    }
    return true;
}

}  // namespace Kesto::Orvane
