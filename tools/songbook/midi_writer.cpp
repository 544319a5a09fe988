#include "tools/songbook/midi_writer.h"

#include <algorithm>
#include <string>

namespace Kesto::Orvane::Songbook {

namespace {

constexpr uint8_t SOUND_CHANNEL = 0;
constexpr uint8_t TAP_CHANNEL = 1;

struct TimedEvent {
    int64_t tick;
    int order;  // at one tick: meta first, then note-offs, then note-ons
    std::vector<uint8_t> bytes;
};

void PutVariableLength(std::vector<uint8_t>& out, uint64_t value) {
    uint8_t buffer[10];
    int n = 0;
    buffer[n++] = static_cast<uint8_t>(value & 0x7F);
    while ((value >>= 7) != 0) buffer[n++] = static_cast<uint8_t>(0x80 | (value & 0x7F));
    while (n > 0) out.push_back(buffer[--n]);
}

void PutBigEndian(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>((value >> (8 * i)) & 0xFF));
}

std::vector<uint8_t> TextMeta(uint8_t kind, const std::string& text) {
    std::vector<uint8_t> bytes = {0xFF, kind};
    PutVariableLength(bytes, text.size());
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

void AddNote(std::vector<TimedEvent>& events, int64_t tick, int64_t length, int pitch, int velocity, uint8_t channel) {
    const auto key = static_cast<uint8_t>(pitch);
    events.push_back({tick, 2, {static_cast<uint8_t>(0x90 | channel), key, static_cast<uint8_t>(velocity)}});
    events.push_back({tick + length, 1, {static_cast<uint8_t>(0x80 | channel), key, 0x40}});
}

void PutTrack(std::vector<uint8_t>& out, std::vector<TimedEvent> events) {
    std::stable_sort(events.begin(), events.end(), [](const TimedEvent& a, const TimedEvent& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    std::vector<uint8_t> data;
    int64_t now = 0;
    for (const TimedEvent& e : events) {
        PutVariableLength(data, static_cast<uint64_t>(e.tick - now));
        now = e.tick;
        data.insert(data.end(), e.bytes.begin(), e.bytes.end());
    }
    data.insert(data.end(), {0x00, 0xFF, 0x2F, 0x00});
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    PutBigEndian(out, data.size(), 4);
    out.insert(out.end(), data.begin(), data.end());
}

}  // namespace

std::vector<uint8_t> WriteMidi(const Song& song) {
    const SongHeader& h = song.header;
    std::vector<uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2};
    PutBigEndian(out, static_cast<uint64_t>(h.ticksPerQuarter), 2);

    int exponent = 0;
    while ((1 << exponent) < h.metreUnit) ++exponent;
    const int64_t mpqn = song.MicrosecondsPerQuarter();
    std::vector<TimedEvent> sound;
    sound.push_back({0, 0, TextMeta(0x03, h.title)});
    sound.push_back({0, 0, TextMeta(0x02, h.composer)});
    sound.push_back({0,
                     0,
                     {0xFF, 0x58, 0x04, static_cast<uint8_t>(h.metreBeats), static_cast<uint8_t>(exponent),
                      static_cast<uint8_t>(96 / h.metreUnit), 8}});
    std::vector<uint8_t> tempo = {0xFF, 0x51, 0x03};
    PutBigEndian(tempo, static_cast<uint64_t>(mpqn), 3);
    sound.push_back({0, 0, tempo});
    sound.push_back({0, 0, {static_cast<uint8_t>(0xC0 | SOUND_CHANNEL), 0x00}});
    for (const SoundNote& n : song.sound) AddNote(sound, n.tick, n.length, n.pitch, n.velocity, SOUND_CHANNEL);

    std::vector<TimedEvent> taps;
    taps.push_back({0, 0, TextMeta(0x03, "tap")});
    for (const TapEvent& t : song.taps) {
        for (int p : t.pitches) AddNote(taps, t.tick, t.length, p, 100, TAP_CHANNEL);
    }
    PutTrack(out, std::move(sound));
    PutTrack(out, std::move(taps));
    return out;
}

}  // namespace Kesto::Orvane::Songbook
