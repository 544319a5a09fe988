#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "song/midi_parser.h"
#include "tools/songbook/midi_writer.h"
#include "tools/songbook/songbook.h"

namespace {

using namespace Kesto::Orvane::Songbook;

constexpr const char* HEADER = "title: T\ncomposer: C\nid: t\ntempo: 120\nmetre: 4/4\ntile: 480\n";

std::string WithHeader(const std::string& body) { return std::string(HEADER) + body; }

struct Pitched {
    int64_t tick;
    int64_t length;
    int pitch;
};

std::vector<Pitched> SoundOf(const Song& song) {
    std::vector<Pitched> out;
    for (const SoundNote& n : song.sound) out.push_back({n.tick, n.length, n.pitch});
    return out;
}

bool operator==(const Pitched& a, const Pitched& b) {
    return a.tick == b.tick && a.length == b.length && a.pitch == b.pitch;
}

void PrintTo(const Pitched& p, std::ostream* os) { *os << "{" << p.tick << ", " << p.length << ", " << p.pitch << "}"; }

struct BadSource {
    const char* what;
    std::string text;
    int line;
    int column;
    const char* message;  // a part of the message the musician must see
};

TEST(SongbookNotation, BadSourcesAreReportedWithTheirPlace) {
    const std::vector<BadSource> cases = {
        {"bar too short", WithHeader("[A]\ntap | n:4 n n |\nrh | C4:1 |\n"), 8, 5,
         "lasts 3 quarters (1440 ticks), the metre 4/4 needs 4 quarters"},
        {"bar too long", WithHeader("[A]\ntap | n:1 |\nrh | C4:2 D4 E4 |\n"), 9, 4, "lasts 6 quarters"},
        {"unknown pitch", WithHeader("[A]\ntap | n:1 |\nrh | C4:2 H4 |\n"), 9, 11, "unknown pitch 'H4'"},
        {"pitch out of range", WithHeader("[A]\ntap | n:1 |\nrh | G9:2 A9 |\n"), 9, 11, "outside the MIDI range"},
        {"unknown length", WithHeader("[A]\ntap | n:3 n:1 |\nrh | C4:1 |\n"), 8, 9, "unknown length '3'"},
        {"first note without length", WithHeader("[A]\ntap | n n n n |\nrh | C4:1 |\n"), 8, 7, "needs a length"},
        {"unknown header", "title: T\ncomposer: C\nid: t\ntempo: 120\nmetre: 4/4\ntile: 480\nspeed: 2\n", 7, 1,
         "unknown header 'speed'"},
        {"missing header", "title: T\ncomposer: C\nid: t\nmetre: 4/4\ntile: 480\n[A]\n", 1, 1,
         "header 'tempo' is missing"},
        {"header twice", "title: T\ntitle: U\ncomposer: C\nid: t\ntempo: 120\nmetre: 4/4\ntile: 480\n", 2, 1,
         "given twice"},
        {"bad metre", "title: T\ncomposer: C\nid: t\ntempo: 120\nmetre: 4/5\ntile: 480\n", 5, 8,
         "'metre' must look like"},
        {"bad key", "title: T\ncomposer: C\nid: t\ntempo: 120\nmetre: 4/4\ntile: 480\nkey: H major\n", 7, 6,
         "unknown key 'H major'"},
        {"bad tiles value", "title: T\ncomposer: C\nid: t\ntempo: 120\nmetre: 4/4\ntile: 480\ntiles: maybe\n", 7, 8,
         "'tiles' is 'yes'"},
        {"level out of range", WithHeader("level: 300\n"), 7, 8, "'level' must be a whole number from 10 to 200"},
        {"bad id", "title: T\ncomposer: C\nid: Bad-Id\ntempo: 120\nmetre: 4/4\ntile: 480\n", 3, 5, "'id' must be"},
        {"voice before a section", WithHeader("tap | n:1 |\n"), 7, 1, "before the first section"},
        {"form names a missing section", WithHeader("form: A B\n[A]\ntap | n:1 |\nrh | C4:1 |\n"), 7, 9,
         "section [B], which is not written"},
        {"voices of different lengths", WithHeader("[A]\ntap | n:1 | n:1 |\nrh | C4:1 |\n"), 9, 1,
         "voice 'rh' of section [A] has 1 bars, voice 'tap' has 2"},
        {"tie to another pitch", WithHeader("[A]\ntap | n:1 |\nrh | C4:2~ D4 |\n"), 9, 6,
         "a tie must lead to the same pitches"},
        {"tie at the end", WithHeader("[A]\ntap | n:1 |\nrh | C4:2 D4~ |\n"), 9, 11, "leads nowhere"},
        {"tied rest", WithHeader("[A]\ntap | n:1 |\nrh | r:2~ C4 |\n"), 9, 6, "a rest cannot be tied"},
        {"four-note tap", WithHeader("[A]\ntap | C4+D4+E4+F4:1 |\nrh | C4:1 |\n"), 8, 7, "not 4"},
        {"same pitch twice in a chord", WithHeader("[A]\ntap | n:1 |\nrh | C4+C4:1 |\n"), 9, 9, "the same pitch twice"},
        {"unknown dynamic", WithHeader("[A]\ntap | n:1 |\nrh | !loud C4:1 |\n"), 9, 6, "unknown dynamic '!loud'"},
        {"simile without a bar before", WithHeader("[A]\ntap | n:1 |\nrh | % |\n"), 9, 6,
         "'%' repeats the previous bar, but voice 'rh' has no bar before it"},
        {"simile among notes", WithHeader("[A]\ntap | n:1 | n:1 |\nrh | C4:1 | C4:2 % |\n"), 9, 18,
         "'%' repeats a whole bar and stands alone"},
        {"empty bar", WithHeader("[A]\ntap | n:1 | |\nrh | C4:1 | C4:1 |\n"), 8, 11, "empty bar"},
        {"no taps", WithHeader("[A]\nrh | C4:1 |\n"), 1, 1, "no taps"},
        {"section line", WithHeader("[A\ntap | n:1 |\n"), 7, 1, "a section line looks like [A]"},
    };
    for (const BadSource& c : cases) {
        SCOPED_TRACE(c.what);
        const ParseResult result = Parse(c.text);
        ASSERT_FALSE(result.Ok());
        auto d = std::find_if(result.errors.begin(), result.errors.end(),
                              [&](const Diagnostic& e) { return e.message.find(c.message) != std::string::npos; });
        ASSERT_NE(d, result.errors.end()) << FormatDiagnostics(result.errors, "song");
        EXPECT_EQ(d->at.line, c.line) << d->message;
        EXPECT_EQ(d->at.column, c.column) << d->message;
    }
}

TEST(SongbookNotation, DiagnosticsReadLikeCompilerMessages) {
    const ParseResult result = Parse(WithHeader("[A]\ntap | n:1 |\nrh | C4:2 X4 |\nlh | C3:1 C3 |\n"));
    ASSERT_EQ(result.errors.size(), 2u) << FormatDiagnostics(result.errors, "song");
    EXPECT_EQ(FormatDiagnostics(result.errors, "songs/t.song"),
              "songs/t.song:9:11: error: unknown pitch 'X4' (write a letter A-G, then #, b or n, then the octave: "
              "C4 is middle C)\n"
              "songs/t.song:10:4: error: bar 1 of voice 'lh' in section [A] lasts 8 quarters (3840 ticks), the metre "
              "4/4 needs 4 quarters (1920 ticks)\n");
}

TEST(SongbookNotation, LengthsCarryOverAndDotsTripletsAndTiesAddUp) {
    const ParseResult result =
        Parse(WithHeader("[A]\n"
                         "tap | n:2 n:2 | n:1 | n:1 |\n"
                         "rh  | C4:4. D4:8 E4:8t E4 E4 F4:4~ | F4:2 G4:4 G4~ | G4:1 |\n"
                         "tap | n:1 |\n"
                         "rh  | r:1 |\n"));
    ASSERT_TRUE(result.Ok()) << FormatDiagnostics(result.errors, "song");
    EXPECT_EQ(SoundOf(result.song), (std::vector<Pitched>{{0, 720, 60},
                                                          {720, 240, 62},
                                                          {960, 160, 64},
                                                          {1120, 160, 64},
                                                          {1280, 160, 64},
                                                          {1440, 480 + 960, 65},
                                                          {2880, 480, 67},
                                                          {3360, 480 + 1920, 67}}));
    EXPECT_EQ(result.song.totalTicks, 4 * 1920);
    ASSERT_EQ(result.song.taps.size(), 5u);
    EXPECT_EQ(result.song.taps[4].tick, 5760) << "a voice written on two lines goes on where it stopped";
}

TEST(SongbookNotation, KeySignatureAccidentalsAndComments) {
    const ParseResult result = Parse(
        "title: T\ncomposer: C\nid: t\ntempo: 120\nmetre: 4/4\ntile: 480\nkey: Bb major   # two flats\n"
        "[A]   # first section\r\n"
        "tap | n:1 |\r\n"
        "rh  | B3:8 E4 F4 Bn3 B#3 Ebb4 F#4 C#4 |  # a comment after the bar\r\n");
    ASSERT_TRUE(result.Ok()) << FormatDiagnostics(result.errors, "song");
    std::vector<int> pitches;
    for (const SoundNote& n : result.song.sound) pitches.push_back(n.pitch);
    EXPECT_EQ(pitches, (std::vector<int>{58, 63, 65, 59, 60, 62, 66, 61}));
}

TEST(SongbookNotation, SimileRepeatsThePreviousBarAsItSounded) {
    const ParseResult result =
        Parse(WithHeader("[A]\n"
                         "tap | n:2 n | % | % |\n"
                         "rh  | !p C4:2 E4:8 D4 C4:4 | % | % |\n"));
    ASSERT_TRUE(result.Ok()) << FormatDiagnostics(result.errors, "song");
    const Song& song = result.song;
    ASSERT_EQ(song.taps.size(), 6u);
    ASSERT_EQ(song.sound.size(), 12u);
    for (size_t bar = 0; bar < 3; ++bar) {
        for (size_t i = 0; i < 4; ++i) {
            const SoundNote& first = song.sound[i];
            const SoundNote& copy = song.sound[bar * 4 + i];
            EXPECT_EQ(copy.tick, first.tick + static_cast<int64_t>(bar) * 1920);
            EXPECT_EQ(copy.length, first.length);
            EXPECT_EQ(copy.pitch, first.pitch);
            EXPECT_EQ(copy.velocity, 55) << "a repeated bar keeps the dynamics it was written with";
        }
    }
    // The next written note takes its length and dynamic from where the writing stopped, not from the copy.
    const ParseResult after =
        Parse(WithHeader("[A]\ntap | n:1 | n:1 | n:1 |\nrh | C4:2 D4:4 E4 | % | !f F4 G4 A4 B4 |\n"));
    ASSERT_TRUE(after.Ok()) << FormatDiagnostics(after.errors, "song");
    EXPECT_EQ(after.song.sound.back().length, 480);
    EXPECT_EQ(after.song.sound.back().velocity, 96);
}

// The level scales every written loudness and keeps it a MIDI velocity; the taps' own are left alone.
TEST(SongbookNotation, LevelScalesTheWrittenLoudness) {
    const std::string body = "[A]\ntap | n:2 n |\nrh | !p C4:2 !fff D4 |\n";
    struct Case {
        const char* level;
        int soft, loud;
    };
    for (const Case& c : std::vector<Case>{{"", 55, 122}, {"level: 50\n", 28, 61}, {"level: 120\n", 66, 127}}) {
        SCOPED_TRACE(c.level);
        const ParseResult result = Parse(WithHeader(c.level + body));
        ASSERT_TRUE(result.Ok()) << FormatDiagnostics(result.errors, "song");
        ASSERT_EQ(result.song.sound.size(), 2u);
        EXPECT_EQ(result.song.sound[0].velocity, c.soft);
        EXPECT_EQ(result.song.sound[1].velocity, c.loud);
    }
}

TEST(SongbookNotation, FormLaysSectionsOutInOrderAndTapsKeepTheirShape) {
    const ParseResult result =
        Parse(WithHeader("form: B A B\n"
                         "[A]\ntap | d:1 |\nrh | C4:1 |\n"
                         "[B]\ntap | n:2 b:2 |\nrh | D4:2 E4 |\n"));
    ASSERT_TRUE(result.Ok()) << FormatDiagnostics(result.errors, "song");
    const Song& song = result.song;
    ASSERT_EQ(song.taps.size(), 5u);
    std::vector<std::pair<int64_t, size_t>> taps;
    for (const TapEvent& t : song.taps) taps.push_back({t.tick, t.pitches.size()});
    EXPECT_EQ(taps, (std::vector<std::pair<int64_t, size_t>>{{0, 1}, {960, 3}, {1920, 2}, {3840, 1}, {4800, 3}}));
    EXPECT_EQ(song.sound[2].pitch, 60);
    EXPECT_EQ(song.sound[2].tick, 1920);
    EXPECT_EQ(song.totalTicks, 3 * 1920);
}

TEST(SongbookNotation, ChordSequenceNeedsNoTileLengthNorSound) {
    const ParseResult result = Parse(
        "title: Menu\ncomposer: C\nid: menu\ntempo: 90\nmetre: 3/4\ntiles: no\n"
        "[A]\ntap | C3+E3+G3+C4+E4:2 D4:4 |\n");
    ASSERT_TRUE(result.Ok()) << FormatDiagnostics(result.errors, "song");
    EXPECT_FALSE(result.song.header.tiles);
    ASSERT_EQ(result.song.taps.size(), 2u);
    EXPECT_EQ(result.song.taps[0].pitches, (std::vector<int>{48, 52, 55, 60, 64}));
    EXPECT_TRUE(result.song.sound.empty());
}

// The MIDI file, read back by the game's own note extraction: track 0 sounds, track 1 is tapped, and the
// tempo is the song's in the beats of its metre.
TEST(SongbookMidi, TheGameReadsBothTracksAndTheTempoBack) {
    const ParseResult result = Parse(
        "title: T\ncomposer: C\nid: t\ntempo: 180\nmetre: 6/8\ntile: 240\n"
        "[A]\ntap | n:4. n:8 d n |\nrh | !f C5:4. D5:8 E5:16 F5 G5:8 |\nlh | C3:2. |\n");
    ASSERT_TRUE(result.Ok()) << FormatDiagnostics(result.errors, "song");
    const std::vector<uint8_t> file = WriteMidi(result.song);
    MidiData midi;
    Kesto::Orvane::MidiParser::ParseNotesData(file, midi);
    EXPECT_EQ(midi.beatsPerMinute, 180.0f);
    EXPECT_EQ(midi.denominator, 3);
    EXPECT_EQ(midi.deltaTickPerQuarterNote, 480.0f);
    ASSERT_EQ(midi.notesData.size(), 2u);
    auto starts = [](const NoteList& notes) {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (const NoteData& n : notes) out.push_back({n.tickAppear, n.nodeID});
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(starts(midi.notesData[0]), (std::vector<std::pair<int32_t, int32_t>>{
                                             {0, 48}, {0, 72}, {720, 74}, {960, 76}, {1080, 77}, {1200, 79}}));
    EXPECT_EQ(starts(midi.notesData[1]),
              (std::vector<std::pair<int32_t, int32_t>>{{0, 72}, {720, 72}, {960, 72}, {960, 76}, {1200, 72}}));
    EXPECT_FLOAT_EQ(midi.notesData[0][0].volume, 96.0f / 127.0f);
}

}  // namespace
