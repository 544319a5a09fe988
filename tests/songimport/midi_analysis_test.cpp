// What a MIDI file holds and how it becomes tiles: the game's own layout, single-track files split by
// channel, many-instrument files with drums, files with many tempo changes, the tile length proposal,
// and the files that cannot become a song.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <span>

#include "engine/log.h"
#include "song/midi_parser.h"
#include "songimport/midi_analysis.h"
#include "tests/songimport/midi_writer.h"

namespace {

using namespace Kesto::Orvane;
using SongImportTest::Bytes;
using SongImportTest::MidiFile;
using SongImportTest::MidiTrack;

MidiAnalysis Analyse(const std::string& file) {
    const std::vector<std::uint8_t> bytes = Bytes(file);
    ImportProblem problem = ImportProblem::None;
    std::optional<MidiAnalysis> analysis = AnalyseMidi(bytes, problem);
    EXPECT_EQ(problem, ImportProblem::None);
    EXPECT_TRUE(analysis);
    return analysis ? *analysis : MidiAnalysis{};
}

ImportPlan Plan(const MidiAnalysis& analysis, const ImportChoice& choice) {
    ImportProblem problem = ImportProblem::None;
    std::optional<ImportPlan> plan = MakePlan(analysis, choice, problem);
    EXPECT_EQ(problem, ImportProblem::None);
    EXPECT_TRUE(plan);
    return plan ? *plan : ImportPlan{};
}

std::vector<int> Pitches(const NoteList& notes) {
    std::vector<int> out;
    for (const NoteData& note : notes) out.push_back(note.nodeID);
    return out;
}

// Tempo and time signature in track 0, eight quarter notes of accompaniment there too, the melody in
// track 1 played legato (450 of 480 ticks).
std::string GameLayoutFile() {
    MidiTrack sound;
    sound.Tempo(0, 500000).TimeSignature(0, 4, 2).Run(0, 8, 480, 480, 48);
    MidiTrack melody;
    melody.Run(0, 8, 480, 450, 72).Note(0, 450, 76);  // a dual pair on the first beat
    return MidiFile(1, {sound, melody});
}

TEST(MidiAnalysisTest, AFileInTheGamesLayoutTilesTrackOneAndSoundsTrackZeroAsTheGameReadsThem) {
    const std::string file = GameLayoutFile();
    const MidiAnalysis analysis = Analyse(file);
    EXPECT_TRUE(analysis.gameLayout);
    ASSERT_GE(analysis.suggestedMelody, 0);
    EXPECT_EQ(analysis.parts[static_cast<std::size_t>(analysis.suggestedMelody)].track, 1);
    EXPECT_FLOAT_EQ(analysis.BPM, 120.0f);

    const ImportChoice choice = DefaultChoice(analysis);
    EXPECT_EQ(choice.tickPerTile, 480);  // 450-tick notes round to a quarter
    const ImportPlan plan = Plan(analysis, choice);

    MidiData parsed;
    const std::vector<std::uint8_t> bytes = Bytes(file);
    ASSERT_EQ(MidiParser::ParseNotesData(bytes, parsed), 0);
    NoteList expectTiles = parsed.notesData[1];
    NoteList expectSound = parsed.notesData[0];
    std::stable_sort(expectTiles.begin(), expectTiles.end(),
                     [](const NoteData& a, const NoteData& b) { return a.timeAppear < b.timeAppear; });
    std::stable_sort(expectSound.begin(), expectSound.end(),
                     [](const NoteData& a, const NoteData& b) { return a.timeAppear < b.timeAppear; });
    EXPECT_EQ(plan.tileNotes, expectTiles);
    EXPECT_EQ(plan.playbackNotes, expectSound);
    EXPECT_EQ(plan.window.minTickPerTile, 420);
    EXPECT_EQ(plan.window.maxTickPerTile, 540);

    // The melody cannot be moved off track 1 in this layout.
    ImportChoice other = choice;
    other.melody = 0;
    EXPECT_EQ(Plan(analysis, other).tileNotes, expectTiles);
}

TEST(MidiAnalysisTest, ASingleTrackPianoFileSplitsByChannelAndEveryNoteSounds) {
    MidiTrack piano;
    piano.Tempo(0, 600000).Name("Piano");
    piano.Run(0, 16, 240, 240, 76, 0);  // right hand, channel 1
    for (int beat = 0; beat < 8; ++beat)
        for (int pitch : {48, 52, 55}) piano.Note(480u * std::uint32_t(beat), 480, pitch, 1);  // left hand chords
    const MidiAnalysis analysis = Analyse(MidiFile(0, {piano}));

    EXPECT_FALSE(analysis.gameLayout);
    ASSERT_EQ(analysis.parts.size(), 2u);
    EXPECT_EQ(analysis.parts[0].channel, 0);
    EXPECT_EQ(analysis.parts[1].channel, 1);
    EXPECT_EQ(analysis.parts[0].name, "Piano");
    EXPECT_EQ(analysis.parts[0].Instrument(), "Acoustic Grand Piano");
    EXPECT_EQ(analysis.parts[1].notes.size(), 24u);
    EXPECT_EQ(analysis.parts[1].lowest, 48);
    EXPECT_EQ(analysis.parts[1].highest, 55);
    EXPECT_EQ(analysis.suggestedMelody, 0);                  // the higher part
    EXPECT_EQ(analysis.parts[0].role, PartRole::RightHand);  // two piano parts: the hands
    EXPECT_EQ(analysis.parts[1].role, PartRole::LeftHand);

    // 100 quarters a minute: a quarter-note tile plays 1.67 tiles a second, a dotted eighth 2.22 and an
    // eighth 3.33, faster than a first pass can scroll.
    const ImportChoice choice = DefaultChoice(analysis);
    EXPECT_EQ(choice.tickPerTile, 480);
    EXPECT_EQ(DefaultChoice(analysis, ImportDifficulty::Hard).tickPerTile, 360);
    const ImportPlan plan = Plan(analysis, choice);
    EXPECT_EQ(plan.tileNotes.size(), 8u);  // every other eighth: each tile sounds two melody notes
    EXPECT_EQ(plan.playbackNotes.size(), 40u);
    EXPECT_TRUE(std::is_sorted(plan.playbackNotes.begin(), plan.playbackNotes.end(),
                               [](const NoteData& a, const NoteData& b) { return a.timeAppear < b.timeAppear; }));
    // 0.6 s a quarter: the second tile starts at 0.6 s and lasts a quarter.
    EXPECT_FLOAT_EQ(plan.tileNotes[1].timeAppear, 0.6f);
    EXPECT_FLOAT_EQ(plan.tileNotes[1].duration, 0.6f);
    EXPECT_FLOAT_EQ(plan.BPM, 100.0f);
    const TileList tiles = PrepareTiles(plan.tileNotes, plan.playbackNotes, plan.window);
    std::size_t sounded = 0;
    for (const TileData& tile : tiles) sounded += tile.notes.size();
    EXPECT_EQ(tiles.size(), 8u);
    EXPECT_EQ(sounded, 40u);
}

// Controls in track 0, then bass, drums, an empty track, strings, flute and a piccolo with two notes.
std::string BandFile(const std::string& fluteName) {
    MidiTrack controls;
    controls.Tempo(0, 500000).Program(0, 1, 33).Program(0, 2, 48).Program(0, 3, 73).Program(0, 4, 72);
    MidiTrack bass;
    bass.Name("Bass").Run(0, 32, 240, 200, 28, 1);
    MidiTrack drums;
    drums.Name("Kit");
    for (int i = 0; i < 64; ++i) drums.Note(120u * std::uint32_t(i), 60, i % 2 ? 38 : 35, 9);
    MidiTrack empty;
    empty.Name("Unused");
    MidiTrack strings;
    strings.Name("Strings").Run(0, 8, 960, 960, 60, 2);
    MidiTrack flute;
    flute.Name(fluteName).Run(0, 16, 480, 480, 79, 3);
    MidiTrack piccolo;
    piccolo.Name("Piccolo").Run(0, 2, 480, 480, 96, 4);
    return MidiFile(1, {controls, bass, drums, empty, strings, flute, piccolo});
}

TEST(MidiAnalysisTest, AManyInstrumentFileOffersItsPitchedPartsAndNeverSoundsTheDrums) {
    const MidiAnalysis analysis = Analyse(BandFile("Woodwind"));
    EXPECT_FALSE(analysis.gameLayout);
    EXPECT_EQ(analysis.trackCount, 7);
    EXPECT_EQ(analysis.emptyTracks, 2);  // the control track and the unused one
    ASSERT_EQ(analysis.parts.size(), 5u);
    const MidiPart& bass = analysis.parts[0];
    const MidiPart& drums = analysis.parts[1];
    EXPECT_EQ(bass.Instrument(), "Electric Bass (finger)");  // program set in another track
    EXPECT_TRUE(drums.drums);
    EXPECT_EQ(drums.Instrument(), "Drums");
    EXPECT_EQ(analysis.parts[2].Instrument(), "String Ensemble 1");
    EXPECT_EQ(analysis.parts[3].Instrument(), "Flute");

    const std::vector<std::size_t> candidates = analysis.MelodyCandidates();
    EXPECT_EQ(std::count(candidates.begin(), candidates.end(), 1u), 0);
    // The piccolo is highest but too sparse; the flute is the highest of the busy parts.
    EXPECT_EQ(analysis.suggestedMelody, 3);

    EXPECT_EQ(drums.role, PartRole::Drums);
    EXPECT_EQ(bass.role, PartRole::Bass);

    ImportChoice choice = DefaultChoice(analysis);
    const ImportPlan plan = Plan(analysis, choice);
    EXPECT_EQ(plan.tileNotes.size(), 16u);
    // The drums sound on the drum kit, never as piano keys; switched off, they are left out.
    EXPECT_EQ(plan.playbackNotes.size(), 32u + 64u + 8u + 16u + 2u);
    const std::vector<int> sounded = Pitches(plan.playbackNotes);
    EXPECT_EQ(std::count(sounded.begin(), sounded.end(), 35), 0);
    EXPECT_EQ(std::count(sounded.begin(), sounded.end(), 38), 0);
    EXPECT_EQ(std::count(sounded.begin(), sounded.end(), DRUM_NOTE_BASE + 38), 32);
    choice.drums = false;
    EXPECT_EQ(Plan(analysis, choice).playbackNotes.size(), 32u + 8u + 16u + 2u);
    choice.drums = true;

    choice.melody = 1;
    ImportProblem problem = ImportProblem::None;
    EXPECT_FALSE(MakePlan(analysis, choice, problem));
    EXPECT_EQ(problem, ImportProblem::NoNotes);

    // A track named as the melody wins over the pitch rule.
    EXPECT_EQ(Analyse(BandFile("Woodwind")).suggestedMelody, 3);
    MidiTrack low;
    low.Name("Lead vocal").Run(0, 8, 480, 480, 55, 0);
    MidiTrack high;
    high.Name("Pad").Run(0, 8, 480, 480, 84, 1);
    EXPECT_EQ(Analyse(MidiFile(1, {MidiTrack{}, high, low})).suggestedMelody, 1);
}

// A stepwise lead of eighths on channel 1 (around E4) beside a part that the old "highest part" rule
// took for the melody: each sits higher and plays at least as many notes, but accompanies.
TEST(MidiAnalysisTest, TheLeadLikePartIsSuggestedOverHigherPadsChordsAndBrokenChords) {
    struct Case {
        const char* what;
        std::function<void(MidiTrack&)> other;  // on channel 2
    };
    const std::vector<Case> cases = {
        {"a pad of held four-note chords, a bar each",
         [](MidiTrack& t) {
             t.Program(0, 1, 88);
             for (std::uint32_t bar = 0; bar < 8; ++bar)
                 for (int pitch : {72, 76, 79, 84}) t.Note(1920 * bar, 1920, pitch, 1);
         }},
        {"short block chords on every beat",
         [](MidiTrack& t) {
             for (std::uint32_t beat = 0; beat < 32; ++beat)
                 for (int pitch : {72, 76, 79}) t.Note(480 * beat, 240, pitch, 1);
         }},
        {"broken chords, one note at a time in leaps",
         [](MidiTrack& t) {
             const int arpeggio[4] = {60, 67, 72, 76};
             for (std::uint32_t i = 0; i < 64; ++i) t.Note(240 * i, 240, arpeggio[i % 4], 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MidiTrack lead;
        lead.Name("Sax").Program(0, 0, 65).Run(0, 64, 240, 220, 62, 0);
        MidiTrack other;
        other.Name("Keys");
        c.other(other);
        const MidiAnalysis analysis = Analyse(MidiFile(1, {MidiTrack{}.Tempo(0, 500000), lead, other}));
        ASSERT_EQ(analysis.parts.size(), 2u);
        EXPECT_GT(analysis.parts[1].meanPitch, analysis.parts[0].meanPitch);
        EXPECT_EQ(analysis.suggestedMelody, 0);
        EXPECT_EQ(analysis.parts[0].role, PartRole::Melody);
    }
    // Alone with a bass line, the pad is the melody after all: a file always proposes one.
    MidiTrack pad;
    pad.Program(0, 0, 88);
    for (std::uint32_t half = 0; half < 16; ++half)
        for (int pitch : {72, 76, 79}) pad.Note(960 * half, 960, pitch, 0);
    MidiTrack bass;
    bass.Program(0, 1, 33).Run(0, 64, 240, 220, 36, 1);
    EXPECT_EQ(Analyse(MidiFile(1, {MidiTrack{}, pad, bass})).suggestedMelody, 0);
}

TEST(MidiAnalysisTest, ManyTempoChangesPlayAtTheTempoThatCoversMostOfThePiece) {
    MidiTrack tempo;
    // A slowing introduction of 200 changes over the first two bars, then 150 BPM for eight bars.
    for (int i = 0; i < 200; ++i) tempo.Tempo(std::uint32_t(i) * 19, 500000 + std::uint32_t(i) * 1000);
    tempo.Tempo(3840, 400000);
    MidiTrack melody;
    melody.Run(0, 40, 480, 480, 70);
    const MidiAnalysis analysis = Analyse(MidiFile(1, {tempo, melody}));
    EXPECT_EQ(analysis.tempoMap.size(), 201u);
    EXPECT_EQ(analysis.steadyMpqn, 400000u);
    EXPECT_FLOAT_EQ(analysis.BPM, 150.0f);
    const ImportPlan plan = Plan(analysis, DefaultChoice(analysis));
    EXPECT_FLOAT_EQ(plan.tileNotes[20].timeAppear, 20 * 0.4f);

    // A single tempo later in the file applies from the start, as the game's extraction reads it.
    MidiTrack late;
    late.Tempo(960, 750000);
    const MidiAnalysis single = Analyse(MidiFile(1, {late, melody}));
    EXPECT_EQ(single.steadyMpqn, 750000u);

    // A played performance: the tempo moves every beat, no tempo covers half the piece, so the song
    // plays at its mean tempo and lasts as long as written; a slow tempo after the last note counts for
    // nothing.
    MidiTrack rubato;
    for (std::uint32_t beat = 0; beat < 40; ++beat) rubato.Tempo(beat * 480, 450000 + (beat % 4) * 50000);
    rubato.Tempo(40 * 480, 2000000).Tempo(400 * 480, 900000);
    const MidiAnalysis played = Analyse(MidiFile(1, {rubato, melody}));
    EXPECT_EQ(played.steadyMpqn, 525000u);
}

TEST(MidiAnalysisTest, TheTileLengthIsTheMostCommonNoteLengthRoundedToA32ndNote) {
    struct Case {
        const char* name;
        std::vector<std::int32_t> lengths;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"legato quarters", {450, 470, 455, 240}, 480},
        {"a tie keeps the shorter", {480, 480, 240, 240}, 240},
        {"short notes", {100, 130, 480}, 120},
        {"zero lengths are ignored", {0, 0, 0, 960}, 960},
        {"no notes", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NoteList notes;
        for (std::int32_t length : c.lengths) notes.push_back(NoteData{.durationInTick = length});
        EXPECT_EQ(ProposeTickPerTile(notes, 480), c.expected);
    }
}

TEST(MidiAnalysisTest, FilesThatCannotBecomeASongSayWhy) {
    const std::string good = GameLayoutFile();
    MidiTrack tempoOnly;
    tempoOnly.Tempo(0, 500000).Name("Conductor");
    MidiTrack drums;
    drums.Run(0, 16, 240, 120, 36, 9);
    MidiTrack oddSignature;
    oddSignature.TimeSignature(0, 4, 200).Run(0, 8, 480, 480, 60);
    std::string huge = good;
    huge.resize(MAX_MIDI_FILE_BYTES + 1, '\0');
    struct Case {
        const char* name;
        std::string file;
        ImportProblem expected;
    };
    const Case cases[] = {
        {"text", "title,artist\nnot a song\n", ImportProblem::NotMidi},
        {"empty", "", ImportProblem::NotMidi},
        {"header cut short", good.substr(0, 10), ImportProblem::Damaged},
        {"track cut short", good.substr(0, good.size() - 20), ImportProblem::Damaged},
        {"no notes", MidiFile(1, {tempoOnly}), ImportProblem::NoNotes},
        {"drums only", MidiFile(0, {drums}), ImportProblem::NoNotes},
        {"time signature of 1/2^200", MidiFile(0, {oddSignature}), ImportProblem::Damaged},
        {"too large", huge, ImportProblem::TooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> bytes = Bytes(c.file);
        ImportProblem problem = ImportProblem::None;
        EXPECT_FALSE(AnalyseMidi(bytes, problem));
        EXPECT_EQ(problem, c.expected);
        EXPECT_FALSE(ImportProblemKey(problem).empty());
    }
}

}  // namespace

namespace {

// Damaged copies of real-looking files: every one is refused with a reason or becomes a plan whose
// notes are in order and never include a drum; nothing reads out of bounds (the sanitizer build checks).
TEST(MidiAnalysisTest, DamagedFilesAreRefusedOrReadConsistently) {
    MidiTrack band;
    band.Tempo(0, 500000)
        .TimeSignature(0, 3, 3)
        .Program(0, 1, 40)
        .Run(0, 24, 240, 200, 70, 0)
        .Run(0, 12, 480, 400, 40, 1);
    for (int i = 0; i < 12; ++i) band.Note(480u * std::uint32_t(i), 60, 36, 9);
    MidiTrack tempo;
    for (int i = 0; i < 30; ++i) tempo.Tempo(std::uint32_t(i) * 100, 300000 + std::uint32_t(i) * 5000);
    MidiTrack melody;
    melody.Name("Lead").Run(0, 30, 480, 470, 72);
    const std::vector<std::string> seeds = {MidiFile(0, {band}), MidiFile(1, {tempo, melody, band})};
    Engine::LogCapture quiet;  // one warning per refused file
    std::mt19937 random(1234);
    int refused = 0;
    int planned = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string file = seeds[static_cast<std::size_t>(round) % seeds.size()];
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = random() % file.size();
            switch (random() % 3) {
                case 0: file[at] = static_cast<char>(random()); break;
                case 1: file.resize(std::max<std::size_t>(at, 1)); break;
                default: file.insert(at, 1, static_cast<char>(random())); break;
            }
        }
        const std::vector<std::uint8_t> bytes = Bytes(file);
        ImportProblem problem = ImportProblem::None;
        const std::optional<MidiAnalysis> analysis = AnalyseMidi(bytes, problem);
        if (!analysis) {
            ASSERT_NE(problem, ImportProblem::None) << round;
            ++refused;
            continue;
        }
        ASSERT_TRUE(std::isfinite(analysis->BPM)) << round;
        const ImportChoice choice = DefaultChoice(*analysis);
        const std::optional<ImportPlan> plan = MakePlan(*analysis, choice, problem);
        if (!plan) continue;
        ++planned;
        const auto byTime = [](const NoteData& a, const NoteData& b) { return a.timeAppear < b.timeAppear; };
        ASSERT_TRUE(std::is_sorted(plan->tileNotes.begin(), plan->tileNotes.end(), byTime)) << round;
        ASSERT_TRUE(std::is_sorted(plan->playbackNotes.begin(), plan->playbackNotes.end(), byTime)) << round;
        PrepareTiles(plan->tileNotes, plan->playbackNotes, plan->window);
    }
    EXPECT_GT(refused, 100);
    EXPECT_GT(planned, 100);
}

}  // namespace
