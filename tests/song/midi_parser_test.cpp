#include "song/midi_parser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "engine/log.h"
#include "tests/song/midi_builder.h"

namespace Kesto::Orvane {
namespace {

using Testing::MidiBuilder;
using Testing::MidiTrackBuilder;

MidiData Parse(const std::vector<std::uint8_t>& bytes, const std::vector<std::int32_t>* tracks = nullptr) {
    MidiData data;
    std::string error;
    EXPECT_EQ(MidiParser::ParseNotesData(bytes, data, tracks, &error), 0) << error;
    return data;
}

struct TempoCase {
    const char* name;
    std::optional<std::uint32_t> mpqn;
    std::optional<std::uint8_t> denominatorExponent;
    float expectedBpm;
    std::int32_t expectedDenominator;
};

class MidiTempoTest : public testing::TestWithParam<TempoCase> {};

TEST_P(MidiTempoTest, TempoAndMetreFollowTheFirstEvents) {
    const TempoCase& c = GetParam();
    MidiBuilder midi(480);
    MidiTrackBuilder& track = midi.AddTrack();
    if (c.denominatorExponent) track.TimeSignature(0, 6, *c.denominatorExponent);
    if (c.mpqn) track.Tempo(0, *c.mpqn);
    track.NoteOn(0, 60, 127).NoteOff(480, 60).EndOfTrack();
    const MidiData data = Parse(midi.Bytes());
    EXPECT_EQ(data.beatsPerMinute, c.expectedBpm);
    EXPECT_EQ(data.denominator, c.expectedDenominator);
    EXPECT_EQ(data.deltaTickPerQuarterNote, 480.0f);
    // Seconds per tick come from the tempo alone, whatever the metre.
    const float secondsPerTick = (static_cast<float>(c.mpqn.value_or(500000)) / 1000000.0f) / 480.0f;
    ASSERT_EQ(data.notesData.at(0).size(), 1u);
    EXPECT_EQ(data.notesData.at(0)[0].duration, secondsPerTick * 480.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MidiTempoTest,
    testing::Values(
        TempoCase{"none", std::nullopt, std::nullopt, 120.0f, 2}, TempoCase{"quarters", 500000, 2, 120.0f, 2},
        TempoCase{"eighths_double", 500000, 3, 240.0f, 3}, TempoCase{"halves_halve", 500000, 1, 60.0f, 1},
        TempoCase{"quotient_truncated", 700000, 2, 85.0f, 2}, TempoCase{"truncated_then_doubled", 700000, 3, 170.0f, 3},
        // 60,000,000 div 666,667 = 89; 89 / 2 = 44.5 rounds to the even 44.
        TempoCase{"half_rounds_to_even", 666667, 1, 44.0f, 1},
        // 60,000,000 div 400,000 = 150 -> 75 exactly; 60,000,000 div 571,429 = 104 -> 52.
        TempoCase{"halves_exact", 400000, 1, 75.0f, 1}, TempoCase{"no_tempo_ignores_metre", std::nullopt, 3, 120.0f, 3},
        TempoCase{"signature_only_default_tempo", std::nullopt, 1, 120.0f, 1}),
    [](const testing::TestParamInfo<TempoCase>& param) { return std::string(param.param.name); });

TEST(MidiParserTest, FirstTempoAndSignatureOfTheFileWinAcrossTracks) {
    MidiBuilder midi(96);
    // Track 0 has notes but no tempo; track 1 holds the first tempo and signature, then later ones.
    midi.AddTrack().NoteOn(0, 60, 64).NoteOff(96, 60).EndOfTrack();
    midi.AddTrack().Tempo(0, 1000000).TimeSignature(0, 3, 3).Tempo(10, 250000).TimeSignature(0, 4, 1).EndOfTrack();
    const MidiData data = Parse(midi.Bytes());
    EXPECT_EQ(data.beatsPerMinute, 120.0f);  // 60 per quarter, doubled for eighths
    EXPECT_EQ(data.denominator, 3);
    // One second per quarter note: the note of track 0 uses the tempo found in track 1.
    ASSERT_EQ(data.notesData.at(0).size(), 1u);
    EXPECT_FLOAT_EQ(data.notesData.at(0)[0].duration, 1.0f);
    EXPECT_TRUE(data.notesData.at(1).empty());
}

TEST(MidiParserTest, NotesCarryTicksSecondsPitchAndVolume) {
    MidiBuilder midi(480);
    midi.AddTrack()
        .Tempo(0, 600000)
        .NoteOn(960, 64, 127)
        .NoteOn(0, 67, 0x40, 3)
        .NoteOff(240, 64)
        .NoteOff(0, 67, 3)
        .EndOfTrack();
    const MidiData data = Parse(midi.Bytes());
    const NoteList& notes = data.notesData.at(0);
    ASSERT_EQ(notes.size(), 2u);
    const float secondsPerTick = 0.6f / 480.0f;
    EXPECT_EQ(notes[0].nodeID, 64);
    EXPECT_EQ(notes[0].tickAppear, 960);
    EXPECT_EQ(notes[0].durationInTick, 240);
    EXPECT_EQ(notes[0].timeAppear, secondsPerTick * 960.0f);
    EXPECT_EQ(notes[0].duration, secondsPerTick * 240.0f);
    EXPECT_EQ(notes[0].volume, 1.0f);
    EXPECT_EQ(notes[1].nodeID, 67);
    EXPECT_EQ(notes[1].volume, 64.0f / 127.0f);
}

TEST(MidiParserTest, SameNumberPairsLastInFirstOutAcrossChannels) {
    MidiBuilder midi(100);
    // on A (t=0, vel 10), on B (t=10, vel 20, other channel), off (t=30) closes B, off (t=50) closes A.
    midi.AddTrack().NoteOn(0, 60, 10).NoteOn(10, 60, 20, 5).NoteOff(20, 60).NoteOff(20, 60, 9).EndOfTrack();
    const NoteList notes = Parse(midi.Bytes()).notesData.at(0);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].tickAppear, 10);
    EXPECT_EQ(notes[0].durationInTick, 20);
    EXPECT_EQ(notes[0].volume, 20.0f / 127.0f);
    EXPECT_EQ(notes[1].tickAppear, 0);
    EXPECT_EQ(notes[1].durationInTick, 50);
}

TEST(MidiParserTest, NotesAreListedInTheOrderOfTheirNoteOffs) {
    MidiBuilder midi(96);
    // A chord 60-64-67 started together; the note-offs at one tick come 67, 60, 64. A note 72 that starts
    // later but ends first comes before the chord.
    midi.AddTrack()
        .NoteOn(0, 60, 90)
        .NoteOn(0, 64, 90)
        .NoteOn(0, 67, 90)
        .NoteOn(10, 72, 90)
        .NoteOff(10, 72)
        .NoteOff(76, 67)
        .NoteOff(0, 60)
        .NoteOff(0, 64)
        .EndOfTrack();
    const NoteList notes = Parse(midi.Bytes()).notesData.at(0);
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_EQ(notes[0].nodeID, 72);
    EXPECT_EQ(notes[1].nodeID, 67);
    EXPECT_EQ(notes[2].nodeID, 60);
    EXPECT_EQ(notes[3].nodeID, 64);
    EXPECT_EQ(notes[3].durationInTick, 96);
}

TEST(MidiParserTest, RunningStatusZeroVelocityAndSkippedEvents) {
    MidiBuilder midi(96);
    midi.AddTrack()
        .TrackName(0, "Piano")
        .Raw({0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7})  // system-exclusive, skipped by its length
        .Raw({0x00, 0xB0, 0x07, 0x64})                          // controller
        .Raw({0x00, 0xC0, 0x00})                                // program change: one data byte
        .Raw({0x00, 0x90, 60, 100})                             // note-on
        .Raw({0x00, 62, 80})                                    // running status: note-on 62
        .Raw({0x10, 60, 0})                                     // running status, velocity 0: note-off 60
        .Meta(0, 0x01, {'x', 'y'})                              // running status survives a meta event
        .Raw({0x20, 62, 0})                                     // note-off 62
        .Raw({0x00, 0xE0, 0x00, 0x40})                          // pitch bend
        .EndOfTrack()
        .NoteOn(0, 70, 1);  // after End of Track: ignored
    const NoteList notes = Parse(midi.Bytes()).notesData.at(0);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].nodeID, 60);
    EXPECT_EQ(notes[0].durationInTick, 16);
    EXPECT_EQ(notes[1].nodeID, 62);
    EXPECT_EQ(notes[1].durationInTick, 48);
    EXPECT_EQ(notes[1].volume, 80.0f / 127.0f);
}

TEST(MidiParserTest, OpenNotesZeroLengthNotesAndTrackSelection) {
    MidiBuilder midi(96);
    midi.AddTrack().NoteOn(0, 50, 90).NoteOff(0, 50).NoteOn(5, 51, 90).EndOfTrack(10);  // 51 never ends
    midi.AddTrack().NoteOn(0, 52, 90).NoteOff(96, 52).EndOfTrack();
    midi.AddTrack().NoteOn(0, 53, 90).NoteOff(96, 53).EndOfTrack();

    const MidiData all = Parse(midi.Bytes());
    ASSERT_EQ(all.notesData.size(), 3u);
    ASSERT_EQ(all.notesData.at(0).size(), 1u);
    EXPECT_EQ(all.notesData.at(0)[0].durationInTick, 0);
    EXPECT_EQ(all.notesData.at(0)[0].duration, 0.0f);

    const std::vector<std::int32_t> only{2, 7};
    const MidiData some = Parse(midi.Bytes(), &only);
    ASSERT_EQ(some.notesData.size(), 1u);
    EXPECT_EQ(some.notesData.count(0), 0u);
    EXPECT_EQ(some.notesData.at(2)[0].nodeID, 53);
}

TEST(MidiParserTest, TickSumsDoNotWrapAt32Bits) {
    MidiBuilder midi(96);
    MidiTrackBuilder& track = midi.AddTrack();
    // 16 x 0x0FFFFFFF = 4,294,967,280 ticks: 16 ticks below 2^32. The note straddles 2^32.
    for (int n = 0; n < 16; ++n) track.Delta(0x0FFFFFFF).Raw({0xFF, 0x01, 0x00});
    track.NoteOn(6, 60, 100).NoteOff(20, 60).EndOfTrack();
    const NoteList notes = Parse(midi.Bytes()).notesData.at(0);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].durationInTick, 20);
    EXPECT_EQ(static_cast<std::uint32_t>(notes[0].tickAppear), 4294967286u);
    EXPECT_EQ(notes[0].timeAppear, (0.5f / 96.0f) * 4294967286.0f);
}

TEST(MidiParserTest, NoteOffsWithoutOpenNoteAreSkippedWithOneWarning) {
    Engine::LogCapture log;
    MidiBuilder midi(96);
    midi.AddTrack().NoteOff(0, 40).NoteOn(0, 60, 90).NoteOff(96, 60).NoteOff(0, 60).NoteOff(0, 61).EndOfTrack();
    const MidiData data = Parse(midi.Bytes());
    ASSERT_EQ(data.notesData.at(0).size(), 1u);
    EXPECT_EQ(data.notesData.at(0)[0].durationInTick, 96);
    EXPECT_EQ(log.Count(Engine::LogLevel::Warning), 1);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "3 note-off"));
}

// A valid two-track file to break in different ways.
std::vector<std::uint8_t> GoodFile() {
    MidiBuilder midi(96);
    midi.AddTrack().Tempo(0, 500000).NoteOn(0, 60, 90).NoteOff(96, 60).EndOfTrack();
    midi.AddTrack().NoteOn(0, 62, 90).NoteOff(96, 62).EndOfTrack();
    return midi.Bytes();
}

std::vector<std::uint8_t> OneTrack(std::initializer_list<std::uint8_t> events, std::uint16_t division = 96) {
    MidiBuilder midi(division);
    midi.AddTrack().Raw(events);
    return midi.Bytes();
}

struct BadFileCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* expectedError;
};

std::vector<std::uint8_t> Truncated(std::size_t size) {
    std::vector<std::uint8_t> bytes = GoodFile();
    bytes.resize(size);
    return bytes;
}

std::vector<std::uint8_t> Patched(std::size_t at, std::uint8_t value) {
    std::vector<std::uint8_t> bytes = GoodFile();
    bytes[at] = value;
    return bytes;
}

std::vector<BadFileCase> BadFiles() {
    const std::size_t secondTrack = 14 + 8 + 7 + 4 + 4 + 4;  // header, track 0 chunk head, its four events
    return {
        {"empty", {}, "too short"},
        {"header_cut", Truncated(10), "too short"},
        {"text_file", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!'}, "MThd"},
        {"header_tag", Patched(3, 'x'), "MThd"},
        {"header_length", Patched(7, 0xFF), "bad length"},
        {"format_3", Patched(9, 3), "format"},
        {"zero_division", Patched(13, 0), "ticks per quarter"},
        {"track_tag", Patched(14 + 2, 'X'), "MTrk"},
        {"second_track_tag", Patched(secondTrack, 'N'), "MTrk"},
        {"track_missing", Truncated(secondTrack + 3), "missing"},
        {"track_cut", Truncated(secondTrack + 8 + 5), "truncated"},
        {"delta_cut", OneTrack({0x00, 0x90, 60, 90, 0x81}), "delta"},
        {"delta_too_long", OneTrack({0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 90}), "delta"},
        {"status_missing", OneTrack({0x00}), "truncated event"},
        {"no_running_status", OneTrack({0x00, 60, 90}), "running status"},
        {"note_cut", OneTrack({0x00, 0x90, 60}), "channel event"},
        {"program_cut", OneTrack({0x00, 0xC0}), "channel event"},
        {"note_data_high", OneTrack({0x00, 0x90, 60, 0xC8}), "above 127"},
        {"meta_type_cut", OneTrack({0x00, 0xFF}), "meta"},
        {"meta_length_cut", OneTrack({0x00, 0xFF, 0x01, 0x81}), "meta event length"},
        {"meta_past_end", OneTrack({0x00, 0xFF, 0x01, 0x05, 'a', 'b'}), "past the end"},
        {"sysex_past_end", OneTrack({0x00, 0xF0, 0x10, 0x01, 0xF7}), "past the end"},
        {"system_common", OneTrack({0x00, 0xF2, 0x00, 0x00}), "status byte"},
        {"tempo_short", OneTrack({0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1}), "tempo"},
        {"tempo_zero", OneTrack({0x00, 0xFF, 0x51, 0x03, 0x00, 0x00, 0x00}), "tempo"},
        {"signature_short", OneTrack({0x00, 0xFF, 0x58, 0x01, 0x04}), "time signature"},
    };
}

class MidiBadFileTest : public testing::TestWithParam<BadFileCase> {};

TEST_P(MidiBadFileTest, IsRejectedWithAClearErrorAndNoResult) {
    const BadFileCase& c = GetParam();
    Engine::LogCapture log;
    MidiData data;
    data.beatsPerMinute = 7.0f;
    data.notesData[3] = {NoteData{}};
    std::string error;
    EXPECT_EQ(MidiParser::ParseNotesData(c.bytes, data, nullptr, &error), -1);
    EXPECT_NE(error.find(c.expectedError), std::string::npos) << error;
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 1);
    EXPECT_EQ(data.beatsPerMinute, 7.0f);
    EXPECT_EQ(data.notesData.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, MidiBadFileTest, testing::ValuesIn(BadFiles()),
                         [](const testing::TestParamInfo<BadFileCase>& param) {
                             return std::string(param.param.name);
                         });

TEST(MidiParserTest, GoodFileParsesAndFrameBasedDivisionUsesItsLowBits) {
    // The fixture the broken cases start from is itself valid.
    const MidiData data = Parse(GoodFile());
    EXPECT_EQ(data.notesData.at(1).size(), 1u);
    // Division 0x8060: the high bit is ignored, 0x60 = 96 ticks per quarter note.
    std::vector<std::uint8_t> bytes = GoodFile();
    bytes[12] = 0x80;
    EXPECT_EQ(Parse(bytes).deltaTickPerQuarterNote, 96.0f);
}

}  // namespace
}  // namespace Kesto::Orvane
