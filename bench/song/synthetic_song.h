#pragma once
// A song-like two-track Standard MIDI File of a chosen number of notes, for benchmarks: track 0 holds a
// melody over broken chords (the notes that sound), track 1 one tile note per beat with some held and
// some paired notes, the way the songbook writes songs. Running status with velocity-0 note-offs,
// controllers, a track name and a tempo map make it read like a real file.

#include <cstdint>
#include <random>
#include <vector>

#include "tests/song/midi_builder.h"

namespace Kesto::Orvane::Bench {

inline std::vector<std::uint8_t> SyntheticSong(std::size_t totalNotes, std::uint32_t seed = 1) {
    constexpr std::uint32_t QUARTER = 480;
    Testing::MidiBuilder midi(QUARTER);
    Testing::MidiTrackBuilder& sound = midi.AddTrack();
    Testing::MidiTrackBuilder& tiles = midi.AddTrack();
    std::mt19937 random(seed);
    auto pick = [&random](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };

    sound.TrackName(0, "Piano").Tempo(0, 500000).TimeSignature(0, 4, 2).Raw({0x00, 0xC0, 0x00, 0x00, 0xB0, 0x07, 100});
    tiles.TrackName(0, "Tiles");
    const std::size_t tileNotes = totalNotes * 3 / 10;
    const std::size_t soundNotes = totalNotes - tileNotes;

    // Track 0: per beat one melody note and a three-note chord, written with running status.
    std::size_t written = 0;
    std::uint32_t pending = 0;  // delta carried to the next event
    while (written < soundNotes) {
        const auto melody = static_cast<std::uint8_t>(pick(60, 84));
        const auto root = static_cast<std::uint8_t>(pick(36, 52));
        const std::size_t chord = std::min<std::size_t>(3, soundNotes - written - 1);
        sound.Delta(pending).Raw({0x90, melody, static_cast<std::uint8_t>(pick(60, 110))});
        for (std::size_t n = 0; n < chord; ++n) sound.Delta(0).Raw({static_cast<std::uint8_t>(root + 4 * n), 70});
        written += 1 + chord;
        if (pick(0, 15) == 0) sound.Delta(0).Raw({0xB0, 0x40, static_cast<std::uint8_t>(pick(0, 1) * 127)});
        sound.Delta(QUARTER / 2).Raw({0x90, melody, 0});
        for (std::size_t n = 0; n < chord; ++n)
            sound.Delta(n == 0 ? QUARTER / 2 - 10 : 0).Raw({static_cast<std::uint8_t>(root + 4 * n), 0});
        pending = chord > 0 ? 10 : QUARTER / 2;
        if (written % 400 == 0) sound.Tempo(0, 500000 - static_cast<std::uint32_t>(pick(0, 20000)));
    }
    sound.EndOfTrack();

    // Track 1: one note a beat; now and then a held note (two beats) or a pair started together.
    written = 0;
    while (written < tileNotes) {
        const int kind = pick(0, 9);
        const auto note = static_cast<std::uint8_t>(pick(60, 72));
        if (kind == 0 && tileNotes - written >= 2) {
            tiles.NoteOn(0, note, 100).NoteOn(0, static_cast<std::uint8_t>(note + 4), 100);
            tiles.NoteOff(QUARTER, note).NoteOff(0, static_cast<std::uint8_t>(note + 4));
            written += 2;
        } else {
            const std::uint32_t length = kind == 1 ? 2 * QUARTER : QUARTER;
            tiles.NoteOn(0, note, 100).NoteOff(length, note);
            written += 1;
        }
    }
    tiles.EndOfTrack();
    return midi.Bytes();
}

}  // namespace Kesto::Orvane::Bench
