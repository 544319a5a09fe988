/*
 * Turns the bytes of a MIDI file into parts of notes, suggests a melody and one steady tempo, and
 * lays rows of tiles over a chosen stretch of the song. AnalyseMidi comes first and fills a
 * MidiAnalysis; DefaultChoice derives settings from it, and MakePlan combines analysis and choice
 * into tile and playback notes, which TileSetOf wraps with the plan's timing. Failures come back
 * as an empty optional with an ImportProblem that ImportProblemKey maps to a text key. Nothing is
 * remembered between calls: apart from log output, results depend on the arguments and the
 * constant tables. Times are kept in ticks and turned into seconds late, at the single steady
 * tempo.
 */
#include "songimport/midi_analysis.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>

#include "engine/log.h"
#include "song/midi_file_reader.h"
#include "song/midi_parser.h"

namespace Kesto::Orvane {
namespace {

// Indexed by the program number as stored in the file, counted from 0, so 33 is "Electric Bass
// (finger)". The order must stay as it is: the ranges in IsPianoProgram, IsBassProgram and
// IsPercussiveProgram use the same numbering.
constexpr std::array<std::string_view, 128> GM_PROGRAMS = {
    "Acoustic Grand Piano",
    "Bright Acoustic Piano",
    "Electric Grand Piano",
    "Honky-tonk Piano",
    "Electric Piano 1",
    "Electric Piano 2",
    "Harpsichord",
    "Clavinet",
    "Celesta",
    "Glockenspiel",
    "Music Box",
    "Vibraphone",
    "Marimba",
    "Xylophone",
    "Tubular Bells",
    "Dulcimer",
    "Drawbar Organ",
    "Percussive Organ",
    "Rock Organ",
    "Church Organ",
    "Reed Organ",
    "Accordion",
    "Harmonica",
    "Tango Accordion",
    "Acoustic Guitar (nylon)",
    "Acoustic Guitar (steel)",
    "Electric Guitar (jazz)",
    "Electric Guitar (clean)",
    "Electric Guitar (muted)",
    "Overdriven Guitar",
    "Distortion Guitar",
    "Guitar Harmonics",
    "Acoustic Bass",
    "Electric Bass (finger)",
    "Electric Bass (pick)",
    "Fretless Bass",
    "Slap Bass 1",
    "Slap Bass 2",
    "Synth Bass 1",
    "Synth Bass 2",
    "Violin",
    "Viola",
    "Cello",
    "Contrabass",
    "Tremolo Strings",
    "Pizzicato Strings",
    "Orchestral Harp",
    "Timpani",
    "String Ensemble 1",
    "String Ensemble 2",
    "Synth Strings 1",
    "Synth Strings 2",
    "Choir Aahs",
    "Voice Oohs",
    "Synth Voice",
    "Orchestra Hit",
    "Trumpet",
    "Trombone",
    "Tuba",
    "Muted Trumpet",
    "French Horn",
    "Brass Section",
    "Synth Brass 1",
    "Synth Brass 2",
    "Soprano Sax",
    "Alto Sax",
    "Tenor Sax",
    "Baritone Sax",
    "Oboe",
    "English Horn",
    "Bassoon",
    "Clarinet",
    "Piccolo",
    "Flute",
    "Recorder",
    "Pan Flute",
    "Blown Bottle",
    "Shakuhachi",
    "Whistle",
    "Ocarina",
    "Lead 1 (square)",
    "Lead 2 (sawtooth)",
    "Lead 3 (calliope)",
    "Lead 4 (chiff)",
    "Lead 5 (charang)",
    "Lead 6 (voice)",
    "Lead 7 (fifths)",
    "Lead 8 (bass + lead)",
    "Pad 1 (new age)",
    "Pad 2 (warm)",
    "Pad 3 (polysynth)",
    "Pad 4 (choir)",
    "Pad 5 (bowed)",
    "Pad 6 (metallic)",
    "Pad 7 (halo)",
    "Pad 8 (sweep)",
    "FX 1 (rain)",
    "FX 2 (soundtrack)",
    "FX 3 (crystal)",
    "FX 4 (atmosphere)",
    "FX 5 (brightness)",
    "FX 6 (goblins)",
    "FX 7 (echoes)",
    "FX 8 (sci-fi)",
    "Sitar",
    "Banjo",
    "Shamisen",
    "Koto",
    "Kalimba",
    "Bagpipe",
    "Fiddle",
    "Shanai",
    "Tinkle Bell",
    "Agogo",
    "Steel Drums",
    "Woodblock",
    "Taiko Drum",
    "Melodic Tom",
    "Synth Drum",
    "Reverse Cymbal",
    "Guitar Fret Noise",
    "Breath Noise",
    "Seashore",
    "Bird Tweet",
    "Telephone Ring",
    "Helicopter",
    "Applause",
    "Gunshot",
};

// Entries must be lower case, because NameSaysMelody looks for them inside a lowered name. The
// stem "melod" also catches forms such as "Melodie".
constexpr std::array<std::string_view, 10> MELODY_WORDS = {"melody", "lead",  "vocal", "voice", "solo",
                                                           "tune",   "theme", "right", "sing",  "melod"};

// Works byte by byte. The cast to unsigned char is needed because tolower is undefined for
// negative values, which bytes from 0x80 up would give where char is signed.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool NameSaysMelody(std::string_view name) {
    const std::string lower = Lower(name);
    return std::any_of(MELODY_WORDS.begin(), MELODY_WORDS.end(),
                       [&lower](std::string_view word) { return lower.find(word) != std::string::npos; });
}

// Text of a meta event as the game can show it, at most MAX_TEXT bytes cut at a character boundary.
std::string CleanText(std::span<const std::uint8_t> data) {
    // Counted in bytes, not characters, so text in a non-Latin script is cut after fewer letters.
    constexpr std::size_t MAX_TEXT = 80;
    std::string text = TextAsUtf8(data);
    if (text.size() > MAX_TEXT) {
        // text[cut] is the first byte to be dropped. If it continues a character, the cut moves
        // back to that character's first byte: a two-byte character at bytes 79 and 80 gives a cut
        // at 79 and goes entirely.
        std::size_t cut = MAX_TEXT;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        // TextAsUtf8 trimmed the ends already, but the cut can fall right after a space and expose
        // a new trailing one.
        text.resize(cut);
        while (!text.empty() && text.back() == ' ') text.pop_back();
    }
    return text;
}

// Strict check that decides how TextAsUtf8 reads the bytes. Each pass consumes one whole
// character; a single malformed one rejects the whole text, and empty input is valid.
bool ValidUtf8(std::span<const std::uint8_t> data) {
    std::size_t i = 0;
    while (i < data.size()) {
        const std::uint8_t b = data[i];
        std::size_t more = 0;
        std::uint32_t code = 0;
        if (b < 0x80) {
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            // `more` is the number of continuation bytes the lead byte announces, and the mask
            // keeps the lead byte's own payload bits.
            more = 1;
            code = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            more = 2;
            code = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            more = 3;
            code = b & 0x07;
        } else {
            return false;
        }
        // i + more is the index of the character's last byte, so a sequence broken off by the end
        // of the data is refused before it is read.
        if (i + more >= data.size()) return false;
        for (std::size_t k = 1; k <= more; ++k) {
            if ((data[i + k] & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: 0xC3 0xA9 starts with code 3 and becomes (3 <<
            // 6) | 0x29 = 0xE9.
            code = (code << 6) | (data[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and code points past the range are not text.
        static constexpr std::uint32_t LEAST[4] = {0, 0x80, 0x800, 0x10000};
        // LEAST is indexed by the number of continuation bytes. 0xC0 0xAF decodes to 0x2F, which
        // is below LEAST[1] = 0x80 and so is overlong.
        if (code < LEAST[more] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += more + 1;
    }
    return true;
}

// Writes at most three bytes, enough for code points up to 0xFFFF; the greatest one passed here is
// 0x2122, from the table below. 0x20AC becomes 0xE2 0x82 0xAC.
void AppendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// Windows-1252's 0x80..0x9F; 0 where it has no character.
constexpr std::array<std::uint16_t, 32> CP1252_HIGH = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// A note-on waiting for its note-off.
struct Open {
    std::uint64_t tick;
    std::uint8_t velocity;
};

// The program is within 0..127, since AnalyseMidi masks it with 0x7F before storing it.
struct ProgramChange {
    std::uint64_t tick;
    std::int32_t program;
};

// The program of `channel` at `tick`: the last change at or before it, else the channel's first change,
// else 0 (the General MIDI default).
std::int32_t ProgramAt(const std::vector<ProgramChange>& changes, std::uint64_t tick) {
    // Starting from the first change covers notes that sound before it: with a single change to 33
    // at tick 480, a note at tick 0 also gets 33.
    std::int32_t program = changes.empty() ? 0 : changes.front().program;
    for (const ProgramChange& change : changes) {
        // Stopping here is right only for changes sorted by tick, which AnalyseMidi sees to before
        // it calls this.
        if (change.tick > tick) break;
        program = change.program;
    }
    return program;
}

// Reduces the tempo map to one value in microseconds per quarter note: the tempo covering the most
// ticks, or the mean when none covers half of the piece. The map is taken by value because it is
// sorted here.
std::uint32_t SteadyTempo(std::vector<TempoChange> map, std::uint64_t lastTick) {
    // 500000 microseconds per quarter note is 120 beats a minute, the MIDI default when a file
    // sets no tempo.
    if (map.empty()) return 500000;
    std::stable_sort(map.begin(), map.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
    // The ticks before the first change play at that change's tempo, as the game's note extraction reads
    // them; tempo changes after the last note play nothing and count for nothing.
    std::vector<std::pair<std::uint32_t, std::uint64_t>> covered;  // tempo, ticks; in order of appearance
    // A tempo that returns later adds to its earlier entry, so its total over the piece is what
    // competes.
    auto add = [&covered](std::uint32_t mpqn, std::uint64_t ticks) {
        for (auto& entry : covered)
            if (entry.first == mpqn) {
                entry.second += ticks;
                return;
            }
        covered.emplace_back(mpqn, ticks);
    };
    // When the last note ends at tick 0 the end is taken one tick past the last change, so it is
    // never zero and the mean below can divide by it.
    const std::uint64_t end = lastTick > 0 ? lastTick : map.back().tick + 1;
    // Ticks times tempo, so dividing by `end` gives the mean weighted by ticks. Tempos of 500000,
    // 600000 and 700000 over 640 ticks each sum to 1152000000, and over 1920 ticks that is 600000.
    double microseconds = 0.0;
    for (std::size_t i = 0; i < map.size(); ++i) {
        // The first change counts from tick 0 whatever its own tick; both bounds are clipped to
        // `end`, so changes after the last note get no length.
        const std::uint64_t from = std::min(i == 0 ? 0 : map[i].tick, end);
        const std::uint64_t to = std::min(i + 1 < map.size() ? map[i + 1].tick : end, end);
        // Of several changes at one tick only the last has a length. The first entry is added even
        // when empty, so that covered.front() below exists.
        if (to <= from && i > 0) continue;
        add(map[i].mpqn, to - from);
        microseconds += static_cast<double>(to - from) * map[i].mpqn;
    }
    std::uint32_t best = covered.front().first;
    // The comparison is strict, so between equally long tempos the one that appeared first is
    // kept.
    std::uint64_t bestTicks = 0;
    for (const auto& [mpqn, ticks] : covered)
        if (ticks > bestTicks) {
            best = mpqn;
            bestTicks = ticks;
        }
    // A piece whose tempo keeps moving (a played performance, a rubato) has no tempo of its own: it plays
    // at its mean tempo, so it lasts as long as it was written.
    if (bestTicks * 2 < end && end > 0)
        return static_cast<std::uint32_t>(
            std::clamp(std::round(microseconds / static_cast<double>(end)), 1.0, 16777215.0));
    // Exactly half is enough to count as steady: two tempos of 960 ticks each in a piece of 1920
    // give the first one, not their mean.
    return best;
}

// At 500000 microseconds and 480 ticks per quarter note a tick lasts about 0.00104 s. LayTiles
// compares times built from this same float, so it sees the values SetSeconds will write.
float SecondsPerTick(std::uint32_t mpqn, std::int32_t ticksPerQuarterNote) {
    return (static_cast<float>(mpqn) / 1000000.0f) / static_cast<float>(std::max(ticksPerQuarterNote, 1));
}

// Overwrites both times from the ticks at one constant tempo, so it must run after the ticks have
// their final values. Tempo changes inside the piece are ignored.
void SetSeconds(NoteList& notes, std::uint32_t mpqn, std::int32_t ticksPerQuarterNote) {
    const float secondsPerTick = SecondsPerTick(mpqn, ticksPerQuarterNote);
    for (NoteData& note : notes) {
        note.timeAppear = secondsPerTick * static_cast<float>(note.tickAppear);
        note.duration = note.durationInTick > 0 ? secondsPerTick * static_cast<float>(note.durationInTick) : 0.0f;
    }
}

// How much a part sounds like a tune: mostly one note at a time, moving by steps rather than by the
// leaps of broken chords, notes shorter than held chords, high rather than low, not sparse.
struct LeadTraits {
    float singleShare = 0.0f;  // onsets that sound one note alone
    float stepShare = 0.0f;    // onsets whose top note lies within a whole tone of the previous one
    std::size_t onsets = 0;    // notes starting together count once
    bool held = false;         // half its notes or more last a half note or longer: pads, held chords
};

// Expects the notes sorted by start tick. They are walked in groups that start together, each
// group counting as one onset, while the sounding end of earlier groups is carried along to tell a
// lone note from one over a held one.
LeadTraits TraitsOf(const MidiPart& part, std::int32_t ticksPerQuarterNote) {
    LeadTraits traits;
    // Kept in 64 bits so that the tick sums below cannot overflow.
    const std::int64_t quarter = std::max(ticksPerQuarterNote, 1);
    // With 480 ticks per quarter note the slack is 30 ticks; below 16 ticks per quarter note it is
    // 0 and starts must match exactly.
    const std::int64_t slack = quarter / 16;  // a chord played loosely, a legato overlap
    std::vector<std::int64_t> lengths;
    lengths.reserve(part.notes.size());
    std::size_t singles = 0;
    std::size_t steps = 0;
    // Negative means there is no previous group yet, so the first onset is not counted as a step.
    std::int32_t previousTop = -1;
    std::int64_t soundingUntil = 0;
    for (std::size_t i = 0; i < part.notes.size();) {
        const std::int64_t start = part.notes[i].tickAppear;
        std::size_t next = i;
        std::int64_t groupEnd = 0;
        std::int32_t top = 0;
        // The slack is measured from the group's first note, not from its neighbour: starts at 0,
        // 25 and 50 with a slack of 30 make one group of two and a new one at 50.
        while (next < part.notes.size() && part.notes[next].tickAppear <= start + slack) {
            groupEnd = std::max<std::int64_t>(
                groupEnd, std::int64_t{part.notes[next].tickAppear} + part.notes[next].durationInTick);
            lengths.push_back(part.notes[next].durationInTick);
            top = std::max(top, part.notes[next].nodeID);
            ++next;
        }
        // A group of one note is single only if everything before it has ended, give or take the
        // slack. A tune played over a held note of the same part therefore does not count.
        if (next - i == 1 && soundingUntil <= start + slack) ++singles;
        // Two semitones either way, so a repeated note counts as a step too.
        if (previousTop >= 0 && std::abs(top - previousTop) <= 2) ++steps;
        previousTop = top;
        // The maximum is needed because a long note from an earlier group can outlast the notes of
        // this one.
        soundingUntil = std::max(soundingUntil, groupEnd);
        ++traits.onsets;
        i = next;
    }
    if (traits.onsets > 0) traits.singleShare = static_cast<float>(singles) / static_cast<float>(traits.onsets);
    // The first onset has nothing to step from, so there is one interval fewer than there are
    // onsets.
    if (traits.onsets > 1) traits.stepShare = static_cast<float>(steps) / static_cast<float>(traits.onsets - 1);
    if (!lengths.empty()) {
        // Finds the upper median without a full sort. With lengths 480 and 960 it is 960, so half
        // the notes being long is enough to mark the part as held.
        std::nth_element(lengths.begin(), lengths.begin() + static_cast<std::ptrdiff_t>(lengths.size() / 2),
                         lengths.end());
        traits.held = lengths[lengths.size() / 2] >= 2 * quarter;
    }
    return traits;
}

// The preselected melody (see the header).
void SuggestMelody(MidiAnalysis& analysis) {
    // Counts notes, not onsets, and serves only the fallback for when no part qualifies.
    std::size_t busiest = 0;
    for (const MidiPart& part : analysis.parts)
        if (!part.drums) busiest = std::max(busiest, part.notes.size());
    // Chords count once: an accompaniment of broken chords is not busier than the tune over it.
    std::vector<std::size_t> pitched = analysis.MelodyCandidates();
    // Runs parallel to `pitched`, as `traits` later does to `candidates`; the index k must be used
    // with the matching pair.
    std::vector<LeadTraits> all;
    // Starts at 1 so that the division in the score cannot be by zero.
    std::size_t mostOnsets = 1;
    for (std::size_t i : pitched) {
        all.push_back(TraitsOf(analysis.parts[i], analysis.ticksPerQuarterNote));
        mostOnsets = std::max(mostOnsets, all.back().onsets);
    }
    std::vector<std::size_t> candidates;
    std::vector<LeadTraits> traits;
    for (std::size_t k = 0; k < pitched.size(); ++k) {
        if (IsPercussiveProgram(analysis.parts[pitched[k]].program)) continue;
        // Parts with too few onsets compared with the busiest one are left out, however tuneful
        // they are.
        if (static_cast<float>(all[k].onsets) < MELODY_SHARE * static_cast<float>(mostOnsets)) continue;
        candidates.push_back(pitched[k]);
        traits.push_back(all[k]);
    }
    // A file of nothing but percussion or thin parts still gets a melody: its busiest pitched part.
    if (candidates.empty()) {
        for (std::size_t i : pitched)
            if (analysis.parts[i].notes.size() == busiest) {
                // Several parts can have the same greatest count; the first in file order is
                // taken.
                analysis.suggestedMelody = static_cast<std::int32_t>(i);
                return;
            }
        return;
    }
    // Held parts and bass lines are the melody only when nothing else can be.
    auto accompanies = [&](std::size_t k) {
        const MidiPart& part = analysis.parts[candidates[k]];
        // Lower is better: 0 for a free part, 1 for a held one, 2 for a bass line. Bass is tested
        // first, so a held bass ranks as bass.
        return part.Bass() ? 2 : traits[k].held ? 1 : 0;
    };
    // The best rank present among the candidates. Parts with a worse rank are passed over below,
    // whatever they would score.
    int least = 2;
    for (std::size_t k = 0; k < candidates.size(); ++k) least = std::min(least, accompanies(k));
    float bestScore = 0.0f;
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        if (accompanies(k) > least) continue;
        const MidiPart& part = analysis.parts[candidates[k]];
        // The terms add up to at most 2.75, plus 1 for a telling name. A part with singleShare
        // 0.9, stepShare 0.6, mean pitch 66 and half the most onsets scores 0.9 + 0.3 + 0.75 +
        // 0.25 = 2.2.
        float score = traits[k].singleShare + 0.5f * traits[k].stepShare;
        // Rises from 0 at a mean pitch of 48 to 1 at 72 and stays there, so very high parts gain
        // nothing more.
        score += std::clamp((part.meanPitch - 48.0f) / 24.0f, 0.0f, 1.0f);
        // Full from half of the busiest part's onsets upwards: a tune need not be as busy as its
        // accompaniment.
        score += 0.25f * std::min(1.0f, 2.0f * static_cast<float>(traits[k].onsets) / static_cast<float>(mostOnsets));
        // A name shared by several channels of one track cannot tell which of them is the melody,
        // so it earns nothing.
        if (!part.sharedName && NameSaysMelody(part.name)) score += 1.0f;
        // Ties: more notes, then file order.
        const bool better =
            analysis.suggestedMelody < 0 || score > bestScore ||
            (score == bestScore &&
             part.notes.size() > analysis.parts[static_cast<std::size_t>(analysis.suggestedMelody)].notes.size());
        if (better) {
            bestScore = score;
            analysis.suggestedMelody = static_cast<std::int32_t>(candidates[k]);
        }
    }
}

// The piano family of General MIDI, which takes in the electric pianos, harpsichord and clavinet.
bool IsPianoProgram(std::int32_t program) { return program >= 0 && program <= 7; }

// What each part plays: the melody, the two hands of a piano (its higher and lower part), bass, drums.
void AssignRoles(MidiAnalysis& analysis) {
    // Indices of the piano parts in file order. A low piano part is marked as bass in the loop and
    // may still become the left hand afterwards.
    std::vector<std::size_t> pianos;
    for (std::size_t i = 0; i < analysis.parts.size(); ++i) {
        MidiPart& part = analysis.parts[i];
        if (part.drums)
            part.role = PartRole::Drums;
        else if (IsPercussiveProgram(part.program))
            part.role = PartRole::Percussion;
        else if (part.Bass())
            part.role = PartRole::Bass;
        else
            part.role = PartRole::Accompaniment;
        if (!part.drums && IsPianoProgram(part.program)) pianos.push_back(i);
    }
    // Hands are told apart only when there are exactly two piano parts; with one, or with three or
    // more, the roles from the loop stand.
    if (pianos.size() == 2) {
        // With equal mean pitches the part that comes first in the file becomes the right hand.
        const bool firstHigher = analysis.parts[pianos[0]].meanPitch >= analysis.parts[pianos[1]].meanPitch;
        analysis.parts[pianos[firstHigher ? 0 : 1]].role = PartRole::RightHand;
        analysis.parts[pianos[firstHigher ? 1 : 0]].role = PartRole::LeftHand;
    }
    if (analysis.suggestedMelody >= 0) {
        MidiPart& melody = analysis.parts[static_cast<std::size_t>(analysis.suggestedMelody)];
        // A right hand that is also the melody keeps its more precise role; any other role, the
        // left hand included, is replaced.
        if (melody.role != PartRole::RightHand) melody.role = PartRole::Melody;
    }
}

}  // namespace

// Without a default label compilers can warn about an enumerator that has no case; the last return
// serves values outside the enumeration.
std::string_view ImportProblemKey(ImportProblem problem) {
    switch (problem) {
        case ImportProblem::None: return "";
        case ImportProblem::NotMidi: return "import_error_not_midi";
        case ImportProblem::Damaged: return "import_error_damaged";
        case ImportProblem::NoNotes: return "import_error_no_notes";
        case ImportProblem::NoTiles: return "import_error_no_tiles";
        case ImportProblem::TooLarge: return "import_error_too_large";
        case ImportProblem::EmptyStretch: return "import_error_empty_stretch";
    }
    return "import_error_damaged";
}

// Returns valid UTF-8 whatever the bytes were, with ASCII control characters turned into spaces
// and the ends trimmed. Bytes that are not valid UTF-8 are read as Windows-1252 throughout, not
// just at the bad place.
std::string TextAsUtf8(std::span<const std::uint8_t> data) {
    std::string text;
    text.reserve(data.size());
    if (ValidUtf8(data)) {
        // Testing single bytes cannot damage a longer character, because every byte of one is 0x80
        // or higher.
        for (std::uint8_t b : data) text.push_back(b < 0x20 || b == 0x7F ? ' ' : static_cast<char>(b));
    } else {
        // From 0xA0 up a Windows-1252 byte equals its code point, so 0xE9 goes straight to
        // AppendUtf8 and becomes 0xC3 0xA9; 0x80..0x9F need the table.
        for (std::uint8_t b : data) {
            if (b < 0x20 || b == 0x7F)
                text.push_back(' ');
            else if (b < 0x80)
                text.push_back(static_cast<char>(b));
            else if (b < 0xA0)
                AppendUtf8(text, CP1252_HIGH[b - 0x80] ? CP1252_HIGH[b - 0x80] : ' ');
            else
                AppendUtf8(text, b);
        }
    }
    const auto first = text.find_first_not_of(' ');
    // Nothing but spaces, or no text at all, gives an empty string, which callers take as no name.
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Reduces the name to its words and compares the whole result, so "Track 01" becomes "track" and
// is generic while "Track of Time" is not.
bool IsGenericName(std::string_view name) {
    std::string lower = Lower(name);
    // Digits, spaces and punctuation around the words say nothing either ("Track 01", "Staff-2").
    std::string words;
    // Bytes from 0x80 up are kept as letters; without that, a title in a non-Latin script would
    // shrink to nothing and be thrown away as generic.
    for (char c : lower)
        if (std::isalpha(static_cast<unsigned char>(c)) || (c & 0x80))
            words.push_back(c);
        else if (!words.empty() && words.back() != ' ')
            words.push_back(' ');
    while (!words.empty() && words.back() == ' ') words.pop_back();
    // Written as the loop above leaves names: lower case, single spaces, no digits. The empty
    // entry catches names made of digits and punctuation alone, such as "12".
    static constexpr std::array<std::string_view, 12> GENERIC = {
        "",          "track", "control track", "staff",     "untitled",   "tempo track",
        "conductor", "tempo", "sequence",      "new track", "midi track", "untitled track"};
    return std::find(GENERIC.begin(), GENERIC.end(), words) != GENERIC.end();
}

// Uses the title if it says something, else the last part of the path or link in `source`. The
// result can be empty when neither yields text.
std::string SongName(std::string_view title, std::string_view source) {
    if (!IsGenericName(title)) return std::string(title);
    // The query and fragment are cut only from sources with "://", since a local file name may
    // contain '#'. This comes before the search for a slash, because a query can contain slashes
    // too.
    std::string_view name = source;
    if (const auto cut = name.find_first_of("?#");
        cut != std::string_view::npos && name.find("://") != std::string_view::npos)
        name = name.substr(0, cut);
    if (const auto slash = name.find_last_of("/\\"); slash != std::string_view::npos) name = name.substr(slash + 1);
    // Only the last extension goes, so "my_tune.v2.mid" ends up as "my tune.v2". A name whose only
    // dot is its first character stays whole.
    if (const auto dot = name.find_last_of('.'); dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    std::string out;
    for (char c : name) out.push_back(c == '_' ? ' ' : c);
    // Goes through TextAsUtf8 because a file name may hold control characters or bytes that are
    // not UTF-8.
    const std::vector<std::uint8_t> bytes(out.begin(), out.end());
    return TextAsUtf8(bytes);
}

std::string_view DifficultyName(ImportDifficulty difficulty) {
    switch (difficulty) {
        case ImportDifficulty::Easy: return "easy";
        case ImportDifficulty::Normal: return "normal";
        case ImportDifficulty::Hard: return "hard";
    }
    return "normal";
}

// Tiles per second that TickPerTileFor aims at. A value outside the enumeration gets the rate of
// Normal, just as DifficultyName gives it that name.
float DifficultyRate(ImportDifficulty difficulty) {
    switch (difficulty) {
        case ImportDifficulty::Easy: return 1.2f;
        case ImportDifficulty::Normal: return 2.0f;
        case ImportDifficulty::Hard: return 3.0f;
    }
    return 2.0f;
}

std::string_view PartRoleKey(PartRole role) {
    switch (role) {
        case PartRole::Melody: return "import_role_melody";
        case PartRole::RightHand: return "import_role_right_hand";
        case PartRole::LeftHand: return "import_role_left_hand";
        case PartRole::Bass: return "import_role_bass";
        case PartRole::Drums: return "import_role_drums";
        case PartRole::Accompaniment: return "import_role_accompaniment";
        case PartRole::Percussion: return "import_role_percussion";
    }
    return "import_role_accompaniment";
}

bool IsPercussiveProgram(std::int32_t program) {
    // Timpani, orchestra hit, the percussive family (tinkle bell .. reverse cymbal) and the sound effects.
    return program == 47 || program == 55 || program >= 112;
}

// The bass family of General MIDI, acoustic bass to the second synth bass.
bool IsBassProgram(std::int32_t program) { return program >= 32 && program <= 39; }

// Any number outside the table yields "Drums", so it can be called without a range check.
std::string_view GeneralMidiProgramName(std::int32_t program) {
    if (program < 0 || program >= static_cast<std::int32_t>(GM_PROGRAMS.size())) return "Drums";
    return GM_PROGRAMS[static_cast<std::size_t>(program)];
}

std::string_view MidiPart::Instrument() const { return drums ? "Drums" : GeneralMidiProgramName(program); }

// Either sign is enough: a bass instrument at any pitch, or any other pitched part whose notes
// average below 48, such as a low left hand on a piano.
bool MidiPart::Bass() const { return !drums && (IsBassProgram(program) || meanPitch < 48.0f); }

// Returns indices into `parts`, ascending, so file order survives for callers that break ties by
// it.
std::vector<std::size_t> MidiAnalysis::MelodyCandidates() const {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (!parts[i].drums && !parts[i].notes.empty()) out.push_back(i);
    return out;
}

std::size_t MidiAnalysis::DrumNoteCount() const {
    std::size_t count = 0;
    for (const MidiPart& part : parts)
        if (part.drums) count += part.notes.size();
    return count;
}

// The denominator is a power of two, as MIDI stores it: 6/8 has numerator 6 and denominator 3, so
// 480 ticks per quarter note give 480 * 4 * 6 >> 3 = 1440. The result is at least 1, which lets
// BarCount divide by it.
std::int32_t MidiAnalysis::BarTicks() const {
    const std::int64_t ticks =
        static_cast<std::int64_t>(ticksPerQuarterNote) * 4 * std::max(numerator, 1) >> std::clamp(denominator, 0, 6);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(ticks, 1, std::numeric_limits<std::int32_t>::max()));
}

// Rounds up so that a bar begun counts: 5000 ticks in bars of 1920 make 3. The cap keeps the
// result within 32 bits signed.
std::int32_t MidiAnalysis::BarCount() const {
    const std::uint64_t bar = static_cast<std::uint64_t>(BarTicks());
    return static_cast<std::int32_t>(std::min<std::uint64_t>((lastTick + bar - 1) / bar, 1u << 30));
}

// 480 ticks per quarter note at 500000 microseconds give 960. Both inputs are raised to at least
// 1, so the result is finite and positive even for an unfilled analysis.
double MidiAnalysis::TicksPerSecond() const {
    return static_cast<double>(std::max(ticksPerQuarterNote, 1)) * 1000000.0 /
           static_cast<double>(std::max(steadyMpqn, 1u));
}

std::size_t MidiAnalysis::PitchedNoteCount() const {
    std::size_t count = 0;
    for (const MidiPart& part : parts)
        if (!part.drums) count += part.notes.size();
    return count;
}

// Reads the tracks into one part per track and channel, then settles programs, tempo, layout,
// melody and roles in that order, as each step needs the ones before. On refusal `problem` tells
// why and `detail`, if given, receives the text.
std::optional<MidiAnalysis> AnalyseMidi(std::span<const std::uint8_t> file, ImportProblem& problem,
                                        std::string* detail) {
    problem = ImportProblem::None;
    // Every refusal goes through here, so result, log and detail agree. The text is logged before
    // it is moved away.
    auto refuse = [&](ImportProblem why, std::string text) -> std::optional<MidiAnalysis> {
        problem = why;
        Engine::Log::Warning("Song import: " + text);
        if (detail) *detail = std::move(text);
        return std::nullopt;
    };
    // The size is checked before anything is parsed, so an oversized file costs no work.
    if (file.size() > MAX_MIDI_FILE_BYTES) return refuse(ImportProblem::TooLarge, "file too large");
    static constexpr std::uint8_t HEADER_TAG[4] = {'M', 'T', 'h', 'd'};
    if (file.size() < 4 || !std::equal(HEADER_TAG, HEADER_TAG + 4, file.begin()))
        return refuse(ImportProblem::NotMidi, "not a MIDI file");

    MidiFileReader reader;
    std::string error;
    if (!reader.Open(file, error)) return refuse(ImportProblem::Damaged, error);
    // The game's own extraction must accept the file too, since the tiles of a file in the game's layout
    // come from it.
    MidiData parsed;
    if (MidiParser::ParseNotesData(file, parsed, nullptr, &error) != 0) return refuse(ImportProblem::Damaged, error);

    MidiAnalysis analysis;
    analysis.format = reader.Header().format;
    analysis.trackCount = static_cast<std::int32_t>(reader.TrackCount());
    analysis.ticksPerQuarterNote = reader.Header().TicksPerQuarterNote();
    analysis.denominator = parsed.denominator;
    // The top bit of the division marks time counted in frames per second; all tick arithmetic
    // here assumes ticks per quarter note.
    if (analysis.ticksPerQuarterNote <= 0 || (reader.Header().division & 0x8000))
        return refuse(ImportProblem::Damaged, "time division in frames, not ticks per quarter note");

    // One list per channel for the whole file, not per track: a program set in one track also
    // applies to notes of that channel in another. That is why parts get their program only after
    // all tracks are read.
    std::array<std::vector<ProgramChange>, 16> programs;
    std::size_t skipped = 0;
    bool timeSignature = false;
    // Open note-ons per channel and note number, most recent last; reused across tracks.
    std::vector<std::vector<Open>> open(16 * 128);
    for (std::size_t t = 0; t < reader.TrackCount(); ++t) {
        std::string trackName;
        std::array<MidiPart, 16> byChannel;
        // A note left open at the end of a track is dropped here, and a note-off in the next track
        // cannot close it.
        for (auto& stack : open) stack.clear();
        const bool ok = reader.ReadTrack(
            t,
            [&](const MidiEvent& event) {
                const std::int32_t channel = event.status & 0x0F;
                switch (event.kind) {
                    case MidiEventKind::Meta:
                        if (event.metaType == MIDI_META_TEMPO && event.data.size() >= 3) {
                            // Three bytes, highest first: 0x07 0xA1 0x20 is 500000. A tempo of
                            // zero is not stored, as it would give ticks no duration.
                            const std::uint32_t mpqn = (std::uint32_t(event.data[0]) << 16) |
                                                       (std::uint32_t(event.data[1]) << 8) | event.data[2];
                            if (mpqn > 0) analysis.tempoMap.push_back({event.tick, mpqn});
                        } else if (event.metaType == 0x58 && event.data.size() >= 2 && !timeSignature) {
                            timeSignature = true;
                            // The first time signature sets the bar for the whole song; a
                            // numerator of 0 is read as 1. The denominator was already taken from
                            // the parsed data.
                            analysis.numerator = std::max<std::int32_t>(1, event.data[0]);
                        } else if (event.metaType == 0x03 && trackName.empty()) {
                            trackName = CleanText(event.data);
                        } else if (event.metaType == 0x02 && analysis.copyright.empty()) {
                            analysis.copyright = CleanText(event.data);
                        }
                        break;
                    case MidiEventKind::OtherChannel:
                        if ((event.status & 0xF0) == 0xC0)
                            programs[static_cast<std::size_t>(channel)].push_back({event.tick, event.data1 & 0x7F});
                        break;
                    case MidiEventKind::NoteOn:
                        open[static_cast<std::size_t>(channel * 128 + event.data1)].push_back(
                            {event.tick, event.data2});
                        break;
                    case MidiEventKind::NoteOff: {
                        std::vector<Open>& stack = open[static_cast<std::size_t>(channel * 128 + event.data1)];
                        // A note-off without a matching note-on is ignored.
                        if (stack.empty()) break;
                        // The latest note-on of the pitch is closed first. Starts at 0 and 240
                        // with note-offs at 480 and 960 give one note from 240 to 480 and one from
                        // 0 to 960.
                        const Open on = stack.back();
                        stack.pop_back();
                        const std::uint64_t length = event.tick - on.tick;
                        // The start is not after the end, so checking the end also guarantees that
                        // start and length fit the 32-bit fields below.
                        if (event.tick > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
                            ++skipped;
                            break;
                        }
                        MidiPart& part = byChannel[static_cast<std::size_t>(channel)];
                        NoteData& note = part.notes.emplace_back();
                        note.nodeID = event.data1;
                        note.tickAppear = static_cast<std::int32_t>(on.tick);
                        note.durationInTick = static_cast<std::int32_t>(length);
                        note.volume = static_cast<float>(on.velocity) / 127.0f;
                        // The end of the last kept note. Silence or other events after it do not
                        // lengthen the song.
                        analysis.lastTick = std::max(analysis.lastTick, event.tick);
                        break;
                    }
                    default: break;
                }
            },
            error);
        if (!ok) return refuse(ImportProblem::Damaged, error);
        if (t == 0) analysis.title = trackName;
        bool anyNotes = false;
        // How many parts this track yields; more than one means that they share the track's name.
        // It is counted before the loop, which moves the parts away.
        const auto partsOfTrack =
            std::count_if(byChannel.begin(), byChannel.end(), [](const MidiPart& p) { return !p.notes.empty(); });
        for (std::size_t channel = 0; channel < byChannel.size(); ++channel) {
            MidiPart& part = byChannel[channel];
            if (part.notes.empty()) continue;
            anyNotes = true;
            part.track = static_cast<std::int32_t>(t);
            part.channel = static_cast<std::int32_t>(channel);
            part.drums = part.channel == DRUM_CHANNEL;
            part.name = trackName;
            part.sharedName = partsOfTrack > 1;
            // Notes were added in the order of their note-offs. TraitsOf and the program lookup
            // below need them by start.
            std::stable_sort(part.notes.begin(), part.notes.end(),
                             [](const NoteData& a, const NoteData& b) { return a.tickAppear < b.tickAppear; });
            // Reversed extremes, so the first note sets both; a part without notes was skipped
            // above.
            part.lowest = 127;
            part.highest = 0;
            double sum = 0.0;
            for (const NoteData& note : part.notes) {
                part.lowest = std::min(part.lowest, note.nodeID);
                part.highest = std::max(part.highest, note.nodeID);
                sum += note.nodeID;
            }
            part.meanPitch = static_cast<float>(sum / static_cast<double>(part.notes.size()));
            // Parts end up ordered by track, then channel. This is the file order that ties in
            // SuggestMelody fall back to.
            analysis.parts.push_back(std::move(part));
        }
        if (!anyNotes) ++analysis.emptyTracks;
    }
    if (skipped > 0)
        Engine::Log::Warning("Song import: skipped " + std::to_string(skipped) + " notes past the tick range");
    // Changes of one channel may come from several tracks read one after another, so they need
    // merging by tick before ProgramAt can stop early.
    for (auto& changes : programs)
        std::stable_sort(changes.begin(), changes.end(),
                         [](const ProgramChange& a, const ProgramChange& b) { return a.tick < b.tick; });
    // The program at the first note stands for the whole part; later changes are not followed.
    // front() exists because parts without notes were never added.
    for (MidiPart& part : analysis.parts)
        part.program = ProgramAt(programs[static_cast<std::size_t>(part.channel)],
                                 static_cast<std::uint64_t>(part.notes.front().tickAppear));
    if (analysis.PitchedNoteCount() == 0) return refuse(ImportProblem::NoNotes, "no pitched notes");

    analysis.steadyMpqn = SteadyTempo(analysis.tempoMap, analysis.lastTick);
    analysis.BPM = MidiParser::BeatsPerMinute(analysis.steadyMpqn, analysis.denominator);
    // A time signature of 1/2^30 or a tempo below one beat a minute cannot scroll.
    if (!std::isfinite(analysis.BPM) || analysis.BPM < 1.0f)
        return refuse(ImportProblem::Damaged, "tempo or time signature out of range");

    auto trackHas = [&analysis](std::int32_t track, bool drums) {
        return std::any_of(analysis.parts.begin(), analysis.parts.end(),
                           [&](const MidiPart& p) { return p.track == track && p.drums == drums; });
    };
    // Tracks 0 and 1 must both have pitched notes and no drums. Further tracks do not matter.
    analysis.gameLayout =
        analysis.format == 1 && trackHas(0, false) && trackHas(1, false) && !trackHas(0, true) && !trackHas(1, true);

    SuggestMelody(analysis);
    if (analysis.gameLayout) {
        // In this layout track 1 holds the tiles and track 0 the playback. The lists can be moved
        // because `parsed` is not read again.
        analysis.layoutTileNotes = std::move(parsed.notesData[1]);
        analysis.layoutPlaybackNotes = std::move(parsed.notesData[0]);
        // The tiles come from track 1, so its first pitched part replaces the suggestion made from
        // the notes alone. This must happen before AssignRoles, which marks the suggested part.
        for (std::size_t i = 0; i < analysis.parts.size(); ++i)
            if (analysis.parts[i].track == 1 && !analysis.parts[i].drums) {
                analysis.suggestedMelody = static_cast<std::int32_t>(i);
                break;
            }
    }
    AssignRoles(analysis);
    return analysis;
}

// Finds the most frequent note length after rounding to a 32nd note. Returns 0 when no note has a
// positive length, and the caller must supply its own value then.
std::int32_t ProposeTickPerTile(const NoteList& notes, std::int32_t ticksPerQuarterNote) {
    const std::int32_t step = std::max(1, ticksPerQuarterNote / 8);
    std::map<std::int32_t, std::size_t> lengths;
    for (const NoteData& note : notes) {
        if (note.durationInTick <= 0) continue;
        // With 480 ticks per quarter note the step is 60, so 470 becomes (470 + 30) / 60 * 60 =
        // 480. Very short notes are raised to one step, not rounded to zero.
        const std::int32_t rounded = std::max(step, (note.durationInTick + step / 2) / step * step);
        ++lengths[rounded];
    }
    std::int32_t best = 0;
    std::size_t bestCount = 0;
    for (const auto& [length, count] : lengths)  // shortest first, so ties keep the shorter
        if (count > bestCount) {
            best = length;
            bestCount = count;
        }
    return best;
}

// Tiles per second at the steady tempo: 960 ticks a second with tiles of 240 ticks make 4. A tile
// length that is not positive gives 0, which MakePlan takes as no rate.
float TileRate(const MidiAnalysis& analysis, std::int32_t tickPerTile) {
    return tickPerTile > 0 ? static_cast<float>(analysis.TicksPerSecond() / tickPerTile) : 0.0f;
}

// Chooses the note value whose tile rate comes nearest to the difficulty's target within the
// playable limits.
std::int32_t TickPerTileFor(const MidiAnalysis& analysis, ImportDifficulty difficulty) {
    const double ticksPerSecond = analysis.TicksPerSecond();
    const double target = DifficultyRate(difficulty);
    const double most = FIRST_PASS_MAX_RATE;
    // Plain note values from a whole note to a 32nd, then the dotted ones, which fit the bar less well.
    constexpr double DOTTED_PENALTY = 0.15;
    std::int32_t best = 0;
    double bestScore = std::numeric_limits<double>::infinity();
    const std::int64_t whole = static_cast<std::int64_t>(analysis.ticksPerQuarterNote) * 4;
    for (int dotted = 0; dotted < 2; ++dotted)
        for (int k = 0; k <= 5; ++k) {
            // With whole = 1920 the plain values run 1920, 960, 480 and so on, the dotted ones
            // 2880, 1440, 720. A coarse resolution can shift the shortest to 0, which is skipped
            // next.
            const std::int64_t ticks = dotted ? (whole * 3 >> (k + 1)) : (whole >> k);
            if (ticks < 1 || ticks > std::numeric_limits<std::int32_t>::max()) continue;
            const double rate = ticksPerSecond / static_cast<double>(ticks);
            if (rate < PLAYABLE_MIN_RATE || rate > most) continue;
            // The logarithm makes twice too fast as bad as twice too slow. At 960 ticks a second
            // and a target of 1.2, a half note (rate 1) scores 0.18 and a dotted quarter (rate
            // 1.33) 0.11 + 0.15 = 0.26, so the half note is preferred.
            const double score = std::abs(std::log(rate / target)) + (dotted ? DOTTED_PENALTY : 0.0);
            if (score < bestScore) {
                bestScore = score;
                best = static_cast<std::int32_t>(ticks);
            }
        }
    if (best > 0) return best;
    // A tempo so slow or fast that no note value plays well: the tile length of the rate itself.
    return static_cast<std::int32_t>(std::clamp(std::round(ticksPerSecond / target), 1.0,
                                                static_cast<double>(std::numeric_limits<std::int32_t>::max())));
}

ImportChoice DefaultChoice(const MidiAnalysis& analysis, ImportDifficulty difficulty) {
    ImportChoice choice;
    choice.melody = analysis.suggestedMelody;
    choice.difficulty = difficulty;
    choice.layout = analysis.gameLayout;
    if (choice.layout) {
        // The tiles are already written in the file, so their own usual length counts and the
        // difficulty has no say.
        choice.tickPerTile = ProposeTickPerTile(analysis.layoutTileNotes, analysis.ticksPerQuarterNote);
        if (choice.tickPerTile <= 0) choice.tickPerTile = std::max(1, analysis.ticksPerQuarterNote);
    } else {
        choice.tickPerTile = TickPerTileFor(analysis, difficulty);
    }
    if (analysis.LongFile()) {
        const double barSeconds = analysis.Seconds(static_cast<std::uint64_t>(analysis.BarTicks()));
        choice.fromBar = 0;
        // toBar is exclusive: the proposal is as many whole bars from the start as fit the
        // proposed time, and one bar even if that is longer.
        choice.toBar = std::max(1, static_cast<std::int32_t>(std::floor(PROPOSED_STRETCH_SECONDS / barSeconds)));
    }
    return choice;
}

namespace {

// The tile notes of a file not in the game's layout: see the header comment. `melody` and `playback`
// are sorted by tick; every tile note starts on a playback onset, so the preparation's search for the
// notes a tile sounds (which starts at the tile's own index) never passes them.
NoteList LayTiles(const NoteList& melody, const NoteList& playback, std::int32_t tickPerTile, TileWindow window,
                  double ticksPerSecond, float secondsPerTick) {
    // Works in three passes: gather possible onsets, thin them to tile spacing, then give each its
    // pitch and length.
    NoteList tiles;
    if (playback.empty()) return tiles;
    const std::int64_t T = tickPerTile;
    // Where the melody leaves more than this between two onsets, the other parts' onsets may carry tiles.
    const std::int64_t fillGap = std::max<std::int64_t>(4 * T, static_cast<std::int64_t>(2.5 * ticksPerSecond));

    std::vector<std::int32_t> melodyOnsets;
    for (const NoteData& note : melody)
        if (melodyOnsets.empty() || melodyOnsets.back() != note.tickAppear) melodyOnsets.push_back(note.tickAppear);
    // Stands in for the next melody onset once the melody is over, so a long ending without melody
    // can be filled as well.
    std::int64_t pieceEnd = 0;
    for (const NoteData& note : playback)
        pieceEnd = std::max<std::int64_t>(pieceEnd, static_cast<std::int64_t>(note.tickAppear) + note.durationInTick);

    // Candidates in tick order: melody onsets, the first onset of the piece, and playback onsets where
    // the melody has ended and stays silent for more than fillGap.
    std::vector<std::int32_t> candidates;
    candidates.reserve(melodyOnsets.size() + 16);
    std::size_t m = 0;           // melody onsets before the playback onset
    std::size_t mn = 0;          // melody notes started up to it
    std::int64_t melodyEnd = 0;  // the end of the melody notes started up to it
    std::int32_t lastPlayback = std::numeric_limits<std::int32_t>::min();
    for (const NoteData& note : playback) {
        const std::int32_t onset = note.tickAppear;
        // A chord, or several parts starting together, is looked at once.
        if (onset == lastPlayback) continue;
        lastPlayback = onset;
        while (m < melodyOnsets.size() && melodyOnsets[m] < onset) candidates.push_back(melodyOnsets[m++]);
        // The longest end so far counts, so a held melody note under shorter ones still keeps the
        // gap closed.
        while (mn < melody.size() && melody[mn].tickAppear <= onset) {
            melodyEnd = std::max<std::int64_t>(
                melodyEnd, static_cast<std::int64_t>(melody[mn].tickAppear) + melody[mn].durationInTick);
            ++mn;
        }
        // The melody onset itself is added when the walk has passed it, which avoids a duplicate
        // and keeps the candidates in order.
        if (m < melodyOnsets.size() && melodyOnsets[m] == onset) continue;
        const std::int64_t nextMelody = m < melodyOnsets.size() ? melodyOnsets[m] : pieceEnd;
        // If the melody stops at 1920 and resumes at 5760, the gap of 3840 exceeds 2400 and the
        // onsets between become candidates.
        if (candidates.empty() || (onset >= melodyEnd && nextMelody - melodyEnd > fillGap)) candidates.push_back(onset);
    }
    while (m < melodyOnsets.size()) candidates.push_back(melodyOnsets[m++]);

    // A tile is one row high whatever its length, so tiles closer than a tile length would stretch the
    // song; a sixteenth of slack lets a played performance's slightly early notes still be tiles.
    const std::int64_t spacing = std::max<std::int64_t>(window.minTickPerTile, T - T / 16);
    std::vector<std::int32_t> onsets;
    onsets.reserve(candidates.size());
    // Tiles whose times in seconds would compare equal would become one row of the preparation.
    const auto seconds = [secondsPerTick](std::int32_t tick) { return secondsPerTick * static_cast<float>(tick); };
    // Each candidate is measured against the last one kept. With a spacing of 450, candidates 0,
    // 240, 455 and 900 leave 0 and 455, because 900 is only 445 after 455.
    for (std::int32_t c : candidates)
        if (onsets.empty() || (static_cast<std::int64_t>(c) - onsets.back() >= spacing &&
                               !Approximately(seconds(c), seconds(onsets.back()))))
            onsets.push_back(c);

    // The pitch a tile shows: the highest melody note at its onset, else the first playback note there.
    std::int64_t lastOnset = 0;
    std::int64_t lastEnd = 0;
    for (const NoteData& note : playback) {
        lastOnset = std::max<std::int64_t>(lastOnset, note.tickAppear);
        lastEnd = std::max<std::int64_t>(lastEnd, static_cast<std::int64_t>(note.tickAppear) + note.durationInTick);
    }
    tiles.reserve(onsets.size());
    // This and the next index only move forward, so the notes are not searched from the start for
    // each tile.
    std::size_t p = 0;   // playback notes before the next tile's onset
    std::size_t mm = 0;  // melody notes likewise
    // Carried from tile to tile, since a note begun under an earlier tile may still sound under a
    // later one.
    std::int64_t soundingEnd = 0;
    for (std::size_t i = 0; i < onsets.size(); ++i) {
        const std::int64_t onset = onsets[i];
        const bool last = i + 1 == onsets.size();
        // The last tile has no successor; lastOnset + 1 keeps its room at one tick or more even if
        // the final notes have no length.
        const std::int64_t next = last ? std::max(lastEnd, lastOnset + 1) : onsets[i + 1];
        NoteData tile;
        tile.tickAppear = static_cast<std::int32_t>(onset);
        tile.volume = 1.0f;
        while (mm < melody.size() && melody[mm].tickAppear < onset) ++mm;
        for (std::size_t k = mm; k < melody.size() && melody[k].tickAppear == onset; ++k) {
            tile.nodeID = std::max(tile.nodeID, melody[k].nodeID);
            tile.volume = melody[k].volume;
        }
        // Notes from DRUM_NOTE_BASE up are drums shifted there by MakePlan and give no pitch, so a
        // tile over drums alone keeps 0.
        if (tile.nodeID == 0)
            for (std::size_t k = p; k < playback.size() && playback[k].tickAppear <= onset; ++k)
                if (playback[k].tickAppear == onset && playback[k].nodeID < DRUM_NOTE_BASE)
                    tile.nodeID = playback[k].nodeID;
        while (p < playback.size() && playback[p].tickAppear < next) {
            soundingEnd = std::max<std::int64_t>(
                soundingEnd, static_cast<std::int64_t>(playback[p].tickAppear) + playback[p].durationInTick);
            ++p;
        }
        const std::int64_t room = next - onset;
        // The tile lasts as long as something sounds, but at least one row, and never longer than
        // the room before the next tile.
        const std::int64_t hold = std::min(room, std::max(soundingEnd - onset, T));
        // A further row needs three quarters of its length: with T = 480, a hold of 1400 gives
        // (1400 + 120) / 480 = 3 rows.
        std::int64_t rows = std::max<std::int64_t>(1, (hold + T / 4) / T);
        // Whole rows that fit the room set the limit, so a long tile cannot run into the next one.
        // A room of 450 with T = 480 still allows one row, of 450 ticks.
        rows = std::min({rows, std::max<std::int64_t>(1, room / T), std::int64_t{MAX_LONG_TILE_ROWS}});
        std::int64_t length = rows == 1 ? std::min(room, T) : rows * T;
        // The last tile sounds up to its own end: it must reach past the last onset.
        if (last) length = std::max(length, lastOnset - onset + 1);
        // Does not push a tile over its successor, because the spacing above is never below this
        // minimum.
        length = std::max<std::int64_t>(length, window.minTickPerTile);
        tile.durationInTick =
            static_cast<std::int32_t>(std::min<std::int64_t>(length, std::numeric_limits<std::int32_t>::max()));
        tiles.push_back(tile);
    }
    return tiles;
}

// Notes of `notes` starting in [from, to), ticks counted from `from`.
void AppendStretch(NoteList& out, const NoteList& notes, std::uint64_t from, std::uint64_t to, std::int32_t keyOffset) {
    for (const NoteData& note : notes) {
        const auto tick = static_cast<std::uint64_t>(std::max(note.tickAppear, 0));
        if (tick < from || tick >= to) continue;
        NoteData copy = note;
        copy.tickAppear = static_cast<std::int32_t>(tick - from);
        copy.nodeID += keyOffset;
        out.push_back(copy);
    }
}

}  // namespace

// Builds the notes to play and to tap for one choice, either from the file's own tile track or
// through LayTiles. Both lists leave sorted by tick.
std::optional<ImportPlan> MakePlan(const MidiAnalysis& analysis, const ImportChoice& choice, ImportProblem& problem) {
    problem = ImportProblem::None;
    if (choice.tickPerTile <= 0) {
        problem = ImportProblem::NoTiles;
        return std::nullopt;
    }
    ImportPlan plan;
    const auto bar = static_cast<std::uint64_t>(analysis.BarTicks());
    // fromBar counts from 0 and toBar is exclusive: with bars of 1920 ticks, 4 to 8 covers ticks
    // 7680 up to but not including 15360.
    plan.fromTick = static_cast<std::uint64_t>(std::max(choice.fromBar, 0)) * bar;
    // One past the last tick, so that a note starting exactly there is still included.
    plan.toTick = choice.toBar > 0 ? static_cast<std::uint64_t>(choice.toBar) * bar : analysis.lastTick + 1;
    const bool whole = plan.fromTick == 0 && plan.toTick > analysis.lastTick;
    const auto byTick = [](const NoteData& a, const NoteData& b) { return a.tickAppear < b.tickAppear; };
    plan.tickPerTile = choice.tickPerTile;
    plan.window = TileWindowFor(choice.tickPerTile, IMPORT_TICK_TOLERANCE);
    // Both are needed, since the layout notes are filled only when the analysis found this layout.
    if (choice.layout && analysis.gameLayout) {
        // The whole file keeps the times of the game's own extraction; a stretch plays at the steady tempo.
        if (whole) {
            plan.tileNotes = analysis.layoutTileNotes;
            plan.playbackNotes = analysis.layoutPlaybackNotes;
        } else {
            AppendStretch(plan.tileNotes, analysis.layoutTileNotes, plan.fromTick, plan.toTick, 0);
            AppendStretch(plan.playbackNotes, analysis.layoutPlaybackNotes, plan.fromTick, plan.toTick, 0);
            SetSeconds(plan.tileNotes, analysis.steadyMpqn, analysis.ticksPerQuarterNote);
            SetSeconds(plan.playbackNotes, analysis.steadyMpqn, analysis.ticksPerQuarterNote);
        }
        if (plan.tileNotes.empty()) {
            problem = whole ? ImportProblem::NoNotes : ImportProblem::EmptyStretch;
            return std::nullopt;
        }
        std::stable_sort(plan.tileNotes.begin(), plan.tileNotes.end(), byTick);
        std::stable_sort(plan.playbackNotes.begin(), plan.playbackNotes.end(), byTick);
    } else {
        // The index comes with the choice, so it is checked before use; the order of the tests
        // keeps the lookups within `parts`.
        if (choice.melody < 0 || static_cast<std::size_t>(choice.melody) >= analysis.parts.size() ||
            analysis.parts[static_cast<std::size_t>(choice.melody)].drums ||
            analysis.parts[static_cast<std::size_t>(choice.melody)].notes.empty()) {
            problem = ImportProblem::NoNotes;
            return std::nullopt;
        }
        NoteList melody;
        AppendStretch(melody, analysis.parts[static_cast<std::size_t>(choice.melody)].notes, plan.fromTick, plan.toTick,
                      0);
        if (melody.empty()) {
            problem = ImportProblem::EmptyStretch;
            return std::nullopt;
        }
        // The melody part is added as well, which gives LayTiles its guarantee that every melody
        // onset is also a playback onset. Drums are shifted to keep them apart from pitched notes
        // of the same number.
        for (const MidiPart& part : analysis.parts)
            if (!part.drums || choice.drums)
                AppendStretch(plan.playbackNotes, part.notes, plan.fromTick, plan.toTick,
                              part.drums ? DRUM_NOTE_BASE : 0);
        // Parts were appended one after another, and LayTiles walks both lists in step by tick.
        std::stable_sort(melody.begin(), melody.end(), byTick);
        std::stable_sort(plan.playbackNotes.begin(), plan.playbackNotes.end(), byTick);
        plan.tileNotes =
            LayTiles(melody, plan.playbackNotes, choice.tickPerTile, plan.window, analysis.TicksPerSecond(),
                     SecondsPerTick(analysis.steadyMpqn, analysis.ticksPerQuarterNote));
        // LayTiles fills in ticks only; the seconds follow here, for both lists at the same tempo.
        SetSeconds(plan.tileNotes, analysis.steadyMpqn, analysis.ticksPerQuarterNote);
        SetSeconds(plan.playbackNotes, analysis.steadyMpqn, analysis.ticksPerQuarterNote);
    }
    plan.BPM = analysis.BPM;
    const float rate = TileRate(analysis, choice.tickPerTile);
    // The factor never falls below 1, so a song already faster than MAX_OWN_SONG_RATE keeps its
    // tempo as the maximum and is not slowed.
    const float speedUp = rate > 0.0f ? std::clamp(MAX_OWN_SONG_RATE / rate, 1.0f, MAX_OWN_SONG_SPEED_UP) : 1.0f;
    plan.maxBPM = analysis.BPM * speedUp;
    plan.tickPerQuarterNote = analysis.ticksPerQuarterNote;
    plan.denominator = analysis.denominator;
    return plan;
}

// The tiles are taken by value and moved into shared storage, so a caller that moves its list in
// avoids a copy. The set gets the plan's starting BPM, not maxBPM.
SongTileData TileSetOf(const ImportPlan& plan, TileList tiles) {
    SongTileData set;
    set.titledata = std::make_shared<TileList>(std::move(tiles));
    set.BPM = plan.BPM;
    set.tickPerQuarterNote = plan.tickPerQuarterNote;
    set.denominator = plan.denominator;
    return set;
}

}  // namespace Kesto::Orvane
