#include "song/midi_file_reader.h"

#include <cstring>

namespace Kesto::Orvane {
namespace {

std::uint32_t ReadU32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
std::uint16_t ReadU16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

}  // namespace

bool MidiFileReader::Open(std::span<const std::uint8_t> file, std::string& error) {
    bytes = file;
    header = {};
    tracks.clear();
    const std::size_t size = file.size();
    const std::uint8_t* base = file.data();
    if (size < 14) {
        error = "MIDI file is too short for a header (" + std::to_string(size) + " bytes)";
        return false;
    }
    if (std::memcmp(base, "MThd", 4) != 0) {
        error = "not a MIDI file: the header tag is not \"MThd\"";
        return false;
    }
    const std::uint32_t headerLength = ReadU32(base + 4);
    if (headerLength < 6 || headerLength > size - 8) {
        error = "MIDI header has a bad length (" + std::to_string(headerLength) + ")";
        return false;
    }
    header.format = ReadU16(base + 8);
    header.trackCount = ReadU16(base + 10);
    header.division = ReadU16(base + 12);
    if (header.format > 2) {
        error = "unsupported MIDI file format " + std::to_string(header.format);
        return false;
    }
    if (header.TicksPerQuarterNote() == 0) {
        error = "MIDI header gives zero ticks per quarter note";
        return false;
    }
    tracks.reserve(header.trackCount);
    std::size_t offset = 8 + static_cast<std::size_t>(headerLength);
    for (std::size_t t = 0; t < header.trackCount; ++t) {
        if (size - offset < 8) {
            error = "MIDI file is truncated: track " + std::to_string(t) + " of " + std::to_string(header.trackCount) +
                    " is missing";
            return false;
        }
        if (std::memcmp(base + offset, "MTrk", 4) != 0) {
            error = "MIDI track " + std::to_string(t) + " at byte " + std::to_string(offset) +
                    " does not start with \"MTrk\"";
            return false;
        }
        const std::uint32_t length = ReadU32(base + offset + 4);
        offset += 8;
        if (length > size - offset) {
            error = "MIDI file is truncated: track " + std::to_string(t) + " declares " + std::to_string(length) +
                    " bytes, " + std::to_string(size - offset) + " remain";
            return false;
        }
        tracks.emplace_back(base + offset, length);
        offset += length;
    }
    return true;
}

bool MidiFileReader::Fail(std::string& error, std::size_t track, const std::uint8_t* at, const char* what) const {
    error = "MIDI track " + std::to_string(track) + ": " + what + " at byte " +
            std::to_string(static_cast<std::size_t>(at - bytes.data()));
    return false;
}

}  // namespace Kesto::Orvane
