#pragma once
// Writes a parsed song as a format 1 Standard MIDI File: track 0 holds the tempo, the metre and every
// sounding note, track 1 the notes of the tap rhythm.

#include <cstdint>
#include <vector>

#include "tools/songbook/songbook.h"

namespace Kesto::Orvane::Songbook {

std::vector<uint8_t> WriteMidi(const Song& song);

}  // namespace Kesto::Orvane::Songbook
