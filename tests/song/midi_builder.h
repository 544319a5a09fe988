#pragma once
// Builds Standard MIDI Files byte by byte for tests, benchmarks and fuzz seeds.
//
//   MidiBuilder midi(480);                   // ticks per quarter note
//   auto& track = midi.AddTrack();
//   track.Tempo(0, 500000).NoteOn(0, 60, 100).NoteOff(480, 60);
//   std::vector<std::uint8_t> bytes = midi.Bytes();   // format 1 (0 for a single track)
//
// Times given to the event functions are delta ticks. Raw() appends any bytes, so tests can write running
// status, unusual events or broken data.

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

namespace Kesto::Orvane::Testing {

class MidiTrackBuilder {
public:
    MidiTrackBuilder& Delta(std::uint32_t ticks) {
        std::uint8_t groups[5];
        int n = 0;
        do {
            groups[n++] = static_cast<std::uint8_t>(ticks & 0x7F);
            ticks >>= 7;
        } while (ticks != 0);
        while (n > 0) {
            --n;
            bytes.push_back(static_cast<std::uint8_t>(groups[n] | (n > 0 ? 0x80 : 0)));
        }
        return *this;
    }
    MidiTrackBuilder& Raw(std::initializer_list<std::uint8_t> data) {
        bytes.insert(bytes.end(), data);
        return *this;
    }
    MidiTrackBuilder& NoteOn(std::uint32_t delta, std::uint8_t note, std::uint8_t velocity, std::uint8_t channel = 0) {
        return Delta(delta).Raw({static_cast<std::uint8_t>(0x90 | channel), note, velocity});
    }
    MidiTrackBuilder& NoteOff(std::uint32_t delta, std::uint8_t note, std::uint8_t channel = 0) {
        return Delta(delta).Raw({static_cast<std::uint8_t>(0x80 | channel), note, 64});
    }
    MidiTrackBuilder& Meta(std::uint32_t delta, std::uint8_t type, const std::vector<std::uint8_t>& data) {
        Delta(delta).Raw({0xFF, type});
        Delta(static_cast<std::uint32_t>(data.size()));
        bytes.insert(bytes.end(), data.begin(), data.end());
        return *this;
    }
    MidiTrackBuilder& Tempo(std::uint32_t delta, std::uint32_t mpqn) {
        return Meta(delta, 0x51,
                    {static_cast<std::uint8_t>(mpqn >> 16), static_cast<std::uint8_t>(mpqn >> 8),
                     static_cast<std::uint8_t>(mpqn)});
    }
    // numerator / 2^denominatorExponent
    MidiTrackBuilder& TimeSignature(std::uint32_t delta, std::uint8_t numerator, std::uint8_t denominatorExponent) {
        return Meta(delta, 0x58, {numerator, denominatorExponent, 24, 8});
    }
    MidiTrackBuilder& TrackName(std::uint32_t delta, const std::string& name) {
        return Meta(delta, 0x03, std::vector<std::uint8_t>(name.begin(), name.end()));
    }
    MidiTrackBuilder& EndOfTrack(std::uint32_t delta = 0) { return Meta(delta, 0x2F, {}); }

    std::vector<std::uint8_t> bytes;
};

class MidiBuilder {
public:
    explicit MidiBuilder(std::uint16_t ticksPerQuarter = 480, int fileFormat = -1)
        : division(ticksPerQuarter), format(fileFormat) {}

    MidiTrackBuilder& AddTrack() { return tracks.emplace_back(); }

    std::vector<std::uint8_t> Bytes() const {
        std::vector<std::uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
        const int written = format >= 0 ? format : (tracks.size() == 1 ? 0 : 1);
        PutU16(out, static_cast<std::uint16_t>(written));
        PutU16(out, static_cast<std::uint16_t>(tracks.size()));
        PutU16(out, division);
        for (const MidiTrackBuilder& track : tracks) {
            out.insert(out.end(), {'M', 'T', 'r', 'k'});
            const auto length = static_cast<std::uint32_t>(track.bytes.size());
            PutU16(out, static_cast<std::uint16_t>(length >> 16));
            PutU16(out, static_cast<std::uint16_t>(length));
            out.insert(out.end(), track.bytes.begin(), track.bytes.end());
        }
        return out;
    }

private:
    static void PutU16(std::vector<std::uint8_t>& out, std::uint16_t value) {
        out.push_back(static_cast<std::uint8_t>(value >> 8));
        out.push_back(static_cast<std::uint8_t>(value));
    }

    std::uint16_t division;
    int format;
    std::deque<MidiTrackBuilder> tracks;  // AddTrack references stay valid
};

}  // namespace Kesto::Orvane::Testing
