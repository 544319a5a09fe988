// How real-shaped files play once imported with the proposals: a table of small files of every kind
// real files come in (a format 0 file whose parts carry its title, a band with drums, a woodblock lead, a
// thin lead, long rests, a very long file, 8-bit names, notes in tracks 0 and 1, fast and slow pieces),
// each measured the way a run lays its tiles out.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "song/tile_preparation.h"
#include "songimport/midi_analysis.h"
#include "songimport/own_song_report.h"
#include "tests/songimport/midi_writer.h"

namespace {

using namespace Kesto::Orvane;
using SongImportTest::Bytes;
using SongImportTest::MidiFile;
using SongImportTest::MidiTrack;

struct Imported {
    MidiAnalysis analysis;
    ImportChoice choice;
    ImportPlan plan;
    TileList tiles;
    PlayFigures figures;
};

Imported Import(const std::string& file, ImportDifficulty difficulty = ImportDifficulty::Normal,
                const std::function<void(ImportChoice&)>& change = {}) {
    Imported out;
    ImportProblem problem = ImportProblem::None;
    const std::vector<std::uint8_t> bytes = Bytes(file);
    std::optional<MidiAnalysis> analysis = AnalyseMidi(bytes, problem);
    EXPECT_TRUE(analysis) << ImportProblemKey(problem);
    if (!analysis) return out;
    out.analysis = std::move(*analysis);
    out.choice = DefaultChoice(out.analysis, difficulty);
    if (change) change(out.choice);
    std::optional<ImportPlan> plan = MakePlan(out.analysis, out.choice, problem);
    EXPECT_TRUE(plan) << ImportProblemKey(problem);
    if (!plan) return out;
    out.plan = std::move(*plan);
    out.tiles = PrepareTiles(out.plan.tileNotes, out.plan.playbackNotes, out.plan.window);
    out.figures = MeasurePlay(out.analysis, out.plan, out.tiles);
    return out;
}

// Notes of `length` every `step` ticks over `bars` 4/4 bars of 480 ticks a quarter, pitches wandering
// around `pitch`.
MidiTrack& Line(MidiTrack& track, std::uint32_t from, std::uint32_t bars, std::uint32_t step, std::uint32_t length,
                int pitch, int channel) {
    const std::uint32_t end = from + bars * 1920;
    int i = 0;
    for (std::uint32_t tick = from; tick < end; tick += step, ++i)
        track.Note(tick, length, pitch + (i * 7) % 12, channel);
    return track;
}

// A format 0 piano piece titled with a melody word: left hand in quarters on the first channel, right
// hand in eighths on the second.
std::string TitledFormat0() {
    MidiTrack all;
    all.Name("Theme and Variations").Tempo(0, 500000).TimeSignature(0, 4, 2);
    Line(all, 0, 16, 480, 460, 40, 0);
    Line(all, 0, 16, 240, 220, 72, 1);
    return MidiFile(0, {all});
}

// A band: controls, bass, drums, piano chords, a lead; tempo 100.
std::string Band(bool woodblockLead, int leadNotesEvery) {
    MidiTrack controls;
    controls.Name("control track").Tempo(0, 600000).TimeSignature(0, 4, 2);
    MidiTrack bass;
    bass.Name("Bass").Program(0, 1, 33);
    Line(bass, 0, 24, 480, 400, 36, 1);
    MidiTrack drums;
    drums.Name("Drums");
    for (std::uint32_t tick = 0; tick < 24 * 1920; tick += 240) drums.Note(tick, 30, tick % 960 ? 42 : 36, 9);
    MidiTrack piano;
    piano.Name("Piano").Program(0, 2, 0);
    for (std::uint32_t tick = 0; tick < 24 * 1920; tick += 960)
        for (int pitch : {55, 59, 62}) piano.Note(tick, 900, pitch, 2);
    MidiTrack lead;
    lead.Name("Lead").Program(0, 3, 73);
    Line(lead, 0, 24, static_cast<std::uint32_t>(leadNotesEvery), 200, 74, 3);
    std::vector<MidiTrack> tracks = {controls, bass, drums, piano, lead};
    if (woodblockLead) {
        MidiTrack block;
        block.Name("Melody").Program(0, 4, 115);
        Line(block, 0, 24, 240, 60, 84, 4);
        tracks.push_back(block);
    }
    return MidiFile(1, tracks);
}

// The melody rests for eight bars in the middle while the piano plays on, then everything rests four bars.
std::string LongRests() {
    MidiTrack controls;
    controls.Tempo(0, 500000);
    MidiTrack melody;
    melody.Name("Flute").Program(0, 0, 73);
    Line(melody, 0, 4, 480, 440, 76, 0);
    Line(melody, 12 * 1920, 4, 480, 440, 76, 0);
    Line(melody, 20 * 1920, 4, 480, 440, 76, 0);
    MidiTrack piano;
    piano.Name("Piano").Program(0, 1, 0);
    Line(piano, 0, 16, 960, 900, 52, 1);
    Line(piano, 20 * 1920, 4, 960, 900, 52, 1);
    return MidiFile(1, {controls, melody, piano});
}

// Ten minutes of 3/4 at 120 quarters a minute.
std::string VeryLong() {
    MidiTrack all;
    all.Name("Track 1").Tempo(0, 500000).TimeSignature(0, 3, 2);
    for (std::uint32_t tick = 0; tick < 10 * 60 * 960; tick += 480) all.Note(tick, 440, 67 + (tick / 480) % 5, 0);
    for (std::uint32_t tick = 0; tick < 10 * 60 * 960; tick += 1440) all.Note(tick, 1400, 43, 1);
    return MidiFile(0, {all});
}

// A slow piece (60 quarters a minute) in half notes over running eighths.
std::string SlowHalfNotes() {
    MidiTrack all;
    all.Tempo(0, 1000000).TimeSignature(0, 4, 2);
    Line(all, 0, 16, 960, 940, 72, 0);
    Line(all, 0, 16, 240, 230, 48, 1);
    return MidiFile(0, {all});
}

// A fast piece (144 quarters a minute) of running sixteenths.
std::string FastSixteenths() {
    MidiTrack all;
    all.Tempo(0, 416667).TimeSignature(0, 4, 2);
    Line(all, 0, 32, 120, 110, 76, 0);
    Line(all, 0, 32, 480, 470, 45, 1);
    return MidiFile(0, {all});
}

// Notes in tracks 0 and 1, as the game's own songs have them.
std::string TracksZeroAndOne() {
    MidiTrack first;
    first.Tempo(0, 500000).Name("Strings");
    Line(first, 0, 8, 240, 230, 76, 0);
    MidiTrack second;
    second.Name("Piano");
    Line(second, 0, 8, 960, 900, 48, 1);
    return MidiFile(1, {first, second});
}

TEST(OwnSongReportTest, RealShapedFilesPlayTheirMusicAtItsPaceWithTheRightMelody) {
    struct Case {
        const char* name;
        std::string file;
        std::int32_t melodyTrack;
        std::int32_t melodyChannel;
        double longestRest;  // seconds the music itself rests
    };
    const Case cases[] = {
        {"format 0 whose parts carry a title with a melody word", TitledFormat0(), 0, 1, 0.0},
        {"band with drums", Band(false, 480), 4, 3, 0.0},
        {"woodblock above the lead", Band(true, 480), 4, 3, 0.0},
        {"thin lead over a busy band", Band(false, 1920 * 2), 3, 2, 0.0},
        {"melody resting while the piano plays, then all resting", LongRests(), 1, 0, 8.0},
        {"slow half notes over eighths", SlowHalfNotes(), 0, 0, 0.0},
        {"fast sixteenths", FastSixteenths(), 0, 0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Imported song = Import(c.file);
        ASSERT_GE(song.choice.melody, 0);
        const MidiPart& melody = song.analysis.parts[static_cast<std::size_t>(song.choice.melody)];
        EXPECT_EQ(melody.track, c.melodyTrack);
        EXPECT_EQ(melody.channel, c.melodyChannel);
        EXPECT_FALSE(melody.drums);
        const PlayFigures& f = song.figures;
        ASSERT_GT(f.tiles, 0u);
        EXPECT_EQ(f.soundingNotes, f.pitchedNotes);
        EXPECT_LE(f.firstPassSeconds, 1.1 * f.songSeconds);
        EXPECT_GE(f.firstPassSeconds, 0.9 * f.songSeconds);
        EXPECT_GE(f.tilesPerSecond, PLAYABLE_MIN_RATE);
        EXPECT_LE(f.tilesPerSecond, FIRST_PASS_MAX_RATE);
        EXPECT_LE(f.maxGapSeconds, std::max(6.0, c.longestRest + 0.5));
        // The speed the run climbs to stays playable.
        EXPECT_LE(f.tilesPerSecond * song.plan.maxBPM / song.plan.BPM, MAX_OWN_SONG_RATE + 0.01);
    }
}

TEST(OwnSongReportTest, TheDifficultiesOrderTheirTileRatesAndStayPlayable) {
    for (const std::string& file : {TitledFormat0(), SlowHalfNotes(), FastSixteenths(), Band(false, 480)}) {
        const Imported easy = Import(file, ImportDifficulty::Easy);
        const Imported normal = Import(file, ImportDifficulty::Normal);
        const Imported hard = Import(file, ImportDifficulty::Hard);
        // A fast piece has no note value between a quarter and the first pass's limit: hard stays normal.
        EXPECT_GE(easy.choice.tickPerTile, normal.choice.tickPerTile);
        EXPECT_GE(normal.choice.tickPerTile, hard.choice.tickPerTile);
        EXPECT_GT(easy.choice.tickPerTile, hard.choice.tickPerTile);
        EXPECT_LE(easy.figures.tiles, hard.figures.tiles);
        for (const Imported* song : {&easy, &normal, &hard}) {
            EXPECT_GE(song->figures.tilesPerSecond, PLAYABLE_MIN_RATE);
            EXPECT_LE(song->figures.tilesPerSecond, FIRST_PASS_MAX_RATE);
            EXPECT_LE(song->figures.firstPassSeconds, 1.1 * song->figures.songSeconds);
            EXPECT_EQ(song->figures.soundingNotes, song->figures.pitchedNotes);
        }
    }
}

TEST(OwnSongReportTest, DrumsSoundOnTheKitUnlessSwitchedOffAndNeverMakeTiles) {
    const Imported with = Import(Band(false, 480));
    const Imported without =
        Import(Band(false, 480), ImportDifficulty::Normal, [](ImportChoice& c) { c.drums = false; });
    EXPECT_EQ(with.figures.drumNotes, with.analysis.DrumNoteCount());
    EXPECT_EQ(without.figures.drumNotes, 0u);
    EXPECT_EQ(with.figures.tiles, without.figures.tiles);
    for (const NoteData& note : with.plan.tileNotes) EXPECT_LT(note.nodeID, DRUM_NOTE_BASE);
}

TEST(OwnSongReportTest, AVeryLongFilePlaysAStretchOfAboutThreeMinutesEndingAtABarLine) {
    const Imported song = Import(VeryLong());
    EXPECT_TRUE(song.analysis.LongFile());
    EXPECT_EQ(song.analysis.BarTicks(), 1440);
    EXPECT_EQ(song.choice.fromBar, 0);
    EXPECT_EQ(song.choice.toBar, 120);  // 1.5 s bars
    EXPECT_EQ(song.plan.toTick, 120u * 1440u);
    EXPECT_NEAR(song.figures.songSeconds, 180.0, 0.5);
    EXPECT_LE(song.figures.firstPassSeconds, 1.1 * song.figures.songSeconds);
    EXPECT_EQ(SongName(song.analysis.title, "/home/p/Music/Grand_Waltz.mid"), "Grand Waltz");

    // Another stretch: its notes count from its first bar; a stretch past the end holds nothing.
    const Imported later = Import(VeryLong(), ImportDifficulty::Normal, [](ImportChoice& c) {
        c.fromBar = 200;
        c.toBar = 210;
    });
    EXPECT_EQ(later.plan.fromTick, 200u * 1440u);
    EXPECT_EQ(later.plan.playbackNotes.front().tickAppear, 0);
    EXPECT_NEAR(later.figures.songSeconds, 15.0, 0.5);
    ImportChoice beyond = song.choice;
    beyond.fromBar = 5000;
    beyond.toBar = 5001;
    ImportProblem problem = ImportProblem::None;
    EXPECT_FALSE(MakePlan(song.analysis, beyond, problem));
    EXPECT_EQ(problem, ImportProblem::EmptyStretch);
}

TEST(OwnSongReportTest, AFileInTheGamesLayoutIsOnlyThePreselection) {
    const Imported layout = Import(TracksZeroAndOne());
    EXPECT_TRUE(layout.analysis.gameLayout);
    EXPECT_TRUE(layout.choice.layout);
    EXPECT_EQ(layout.plan.tileNotes.size(), 16u);  // track 1 as it stands
    const Imported chosen = Import(TracksZeroAndOne(), ImportDifficulty::Normal, [](ImportChoice& c) {
        c.layout = false;
        c.melody = 0;  // track 0's eighths
        c.tickPerTile = 480;
    });
    EXPECT_EQ(chosen.figures.soundingNotes, chosen.figures.pitchedNotes);
    EXPECT_EQ(chosen.figures.tiles, 32u);  // a quarter-note tile over the eighths
}

TEST(OwnSongReportTest, NamesSayWhatThePieceIsInUtf8) {
    struct Case {
        std::string title;
        const char* source;
        const char* expected;
    };
    const Case cases[] = {
        {"F\xFCr Elise", "a.mid", "F\xC3\xBCr Elise"},                                                  // Latin-1
        {"\x93Moonlight\x94 \x96 1st", "a.mid", "\xE2\x80\x9CMoonlight\xE2\x80\x9D \xE2\x80\x93 1st"},  // Windows-1252
        {"F\xC3\xBCr Elise", "a.mid", "F\xC3\xBCr Elise"},                                              // UTF-8 stays
        {"Track 1", "/music/Sonate_op_27.mid", "Sonate op 27"},
        {"control track", "C:\\Songs\\Rag.MID", "Rag"},
        {"Staff", "https://example.org/midi/Nocturne.mid?x=1", "Nocturne"},
        {"Untitled",
         "Gymnop\xE9"
         "die.mid",
         "Gymnop\xC3\xA9"
         "die"},
        {"", "march.midi", "march"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        MidiTrack all;
        all.Name(c.title).Run(0, 8, 480, 480, 60);
        const Imported song = Import(MidiFile(0, {all}));
        EXPECT_EQ(SongName(song.analysis.title, c.source), c.expected);
    }
}

}  // namespace
