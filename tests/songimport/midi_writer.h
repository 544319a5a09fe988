#pragma once
// A small Standard MIDI File writer for building test files in code: tracks of timed events, written
// with delta times, an End of Track event and correct chunk lengths.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace SongImportTest {

class MidiTrack {
public:
    MidiTrack& Name(const std::string& name) {
        return Meta(0, 0x03, std::vector<std::uint8_t>(name.begin(), name.end()));
    }
    MidiTrack& Tempo(std::uint32_t tick, std::uint32_t mpqn) {
        return Meta(tick, 0x51, {std::uint8_t(mpqn >> 16), std::uint8_t(mpqn >> 8), std::uint8_t(mpqn)});
    }
    MidiTrack& TimeSignature(std::uint32_t tick, int numerator, int denominatorPower) {
        return Meta(tick, 0x58, {std::uint8_t(numerator), std::uint8_t(denominatorPower), 24, 8});
    }
    MidiTrack& Program(std::uint32_t tick, int channel, int program) {
        return Add(tick, {std::uint8_t(0xC0 | channel), std::uint8_t(program)});
    }
    // A note-on at `tick` and its note-off `length` ticks later.
    MidiTrack& Note(std::uint32_t tick, std::uint32_t length, int pitch, int channel = 0, int velocity = 100) {
        Add(tick, {std::uint8_t(0x90 | channel), std::uint8_t(pitch), std::uint8_t(velocity)});
        return Add(tick + length, {std::uint8_t(0x80 | channel), std::uint8_t(pitch), 0});
    }
    // `count` notes of `length` ticks every `step` ticks from `tick`, pitches from `pitch` on.
    MidiTrack& Run(std::uint32_t tick, int count, std::uint32_t step, std::uint32_t length, int pitch,
                   int channel = 0) {
        for (int i = 0; i < count; ++i) Note(tick + step * std::uint32_t(i), length, pitch + i % 5, channel);
        return *this;
    }
    MidiTrack& Meta(std::uint32_t tick, std::uint8_t type, std::vector<std::uint8_t> data) {
        std::vector<std::uint8_t> bytes = {0xFF, type};
        AppendVarLen(bytes, static_cast<std::uint32_t>(data.size()));
        bytes.insert(bytes.end(), data.begin(), data.end());
        return Add(tick, std::move(bytes));
    }
    MidiTrack& Add(std::uint32_t tick, std::vector<std::uint8_t> bytes) {
        events.push_back({tick, order++, std::move(bytes)});
        return *this;
    }

    // The chunk, events in tick order (note-offs before note-ons of the same tick).
    std::string Chunk() const {
        std::vector<Event> sorted = events;
        std::stable_sort(sorted.begin(), sorted.end(), [](const Event& a, const Event& b) {
            if (a.tick != b.tick) return a.tick < b.tick;
            return IsOff(a) && !IsOff(b);
        });
        std::vector<std::uint8_t> body;
        std::uint32_t last = 0;
        for (const Event& e : sorted) {
            AppendVarLen(body, e.tick - last);
            last = e.tick;
            body.insert(body.end(), e.bytes.begin(), e.bytes.end());
        }
        body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
        std::string chunk = "MTrk";
        AppendU32(chunk, static_cast<std::uint32_t>(body.size()));
        chunk.append(body.begin(), body.end());
        return chunk;
    }

    static void AppendVarLen(std::vector<std::uint8_t>& out, std::uint32_t value) {
        std::uint8_t groups[5];
        int n = 0;
        do {
            groups[n++] = value & 0x7F;
            value >>= 7;
        } while (value);
        while (n--) out.push_back(groups[n] | (n ? 0x80 : 0));
    }
    static void AppendU32(std::string& out, std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
    }

private:
    struct Event {
        std::uint32_t tick;
        int order;
        std::vector<std::uint8_t> bytes;
    };
    static bool IsOff(const Event& e) { return !e.bytes.empty() && (e.bytes[0] & 0xF0) == 0x80; }
    std::vector<Event> events;
    int order = 0;
};

// A whole file of `tracks`.
inline std::string MidiFile(int format, const std::vector<MidiTrack>& tracks, int ticksPerQuarter = 480) {
    std::string file = "MThd";
    MidiTrack::AppendU32(file, 6);
    for (int v : {format, static_cast<int>(tracks.size()), ticksPerQuarter}) {
        file.push_back(static_cast<char>((v >> 8) & 0xFF));
        file.push_back(static_cast<char>(v & 0xFF));
    }
    for (const MidiTrack& track : tracks) file += track.Chunk();
    return file;
}

inline std::vector<std::uint8_t> Bytes(const std::string& file) { return {file.begin(), file.end()}; }

}  // namespace SongImportTest
