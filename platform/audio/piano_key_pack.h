#pragma once
// Piano key sample packs: one file holding a compressed mono recording of every piano key at one
// sample rate. Layout (little-endian):
//   "OKP1", u32 sample rate, u16 key count, u16 zero,
//   key count x { u16 MIDI note number, u16 zero, u32 offset, u32 size }   (offsets from the file start)
//   the recordings, each a complete Ogg Vorbis stream.
// Packs are read from the game's assets; every offset and size is checked against the file.

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace Orvane::Audio {

struct KeySample {
    std::vector<std::int16_t> pcm;  // mono
};

struct PianoKeyPack {
    std::uint32_t sampleRate = 0;
    std::map<int, KeySample> keys;  // by MIDI note number
};

// Encodes mono float recordings (-1..1) as a pack; `quality` is the Vorbis quality -0.1..1.
std::vector<std::uint8_t> EncodePianoKeyPack(std::uint32_t sampleRate, const std::map<int, std::vector<float>>& keys,
                                             float quality, std::string& error);

// Decodes a whole pack. False, with `error` set, when the file is malformed or a recording cannot be
// decoded; `pack` is then left empty.
bool DecodePianoKeyPack(std::span<const std::uint8_t> file, PianoKeyPack& pack, std::string& error);

}  // namespace Orvane::Audio
