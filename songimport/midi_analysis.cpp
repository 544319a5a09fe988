/*
 * Turns the bytes of a MIDI file into parts of notes, proposes a melody and a tile length, and
 * builds the note lists that tiles are made from. AnalyseMidi comes first: it pairs note events
 * track by track, then settles programs, one steady tempo and the suggested melody. DefaultChoice
 * reads that analysis for starting values, MakePlan joins analysis and choice into sorted, timed
 * lists, and TileSetOf wraps finished tiles with the plan's timing. Nothing is kept between calls,
 * so each step depends only on what the caller passes on. Ticks stay the exact measure throughout;
 * seconds are worked out from them in MakePlan.
 */
#include "songimport/midi_analysis.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <limits>
#include <map>

#include "engine/log.h"
#include "song/midi_file_reader.h"
#include "song/midi_parser.h"

namespace Kesto::Orvane {
namespace {

// The position in the list is the program number, so the order must hold. The size is fixed at
// 128: dropping a name would still compile, but it would shift the names after it and leave an
// empty one at the end.
constexpr std::array<std::string_view, 128> GM_PROGRAMS = {
    "Acoustic Grand Piano", "Bright Acoustic Piano", "Electric Grand Piano", "Honky-tonk Piano",
    "Electric Piano 1", "Electric Piano 2", "Harpsichord", "Clavinet",
    "Celesta", "Glockenspiel", "Music Box", "Vibraphone", "Marimba", "Xylophone", "Tubular Bells", "Dulcimer",
    "Drawbar Organ", "Percussive Organ", "Rock Organ", "Church Organ", "Reed Organ", "Accordion", "Harmonica",
    "Tango Accordion",
    "Acoustic Guitar (nylon)", "Acoustic Guitar (steel)", "Electric Guitar (jazz)", "Electric Guitar (clean)",
    "Electric Guitar (muted)", "Overdriven Guitar", "Distortion Guitar", "Guitar Harmonics",
    "Acoustic Bass", "Electric Bass (finger)", "Electric Bass (pick)", "Fretless Bass", "Slap Bass 1",
    "Slap Bass 2", "Synth Bass 1", "Synth Bass 2",
    "Violin", "Viola", "Cello", "Contrabass", "Tremolo Strings", "Pizzicato Strings", "Orchestral Harp",
    "Timpani",
    "String Ensemble 1", "String Ensemble 2", "Synth Strings 1", "Synth Strings 2", "Choir Aahs", "Voice Oohs",
    "Synth Voice", "Orchestra Hit",
    "Trumpet", "Trombone", "Tuba", "Muted Trumpet", "French Horn", "Brass Section", "Synth Brass 1",
    "Synth Brass 2",
    "Soprano Sax", "Alto Sax", "Tenor Sax", "Baritone Sax", "Oboe", "English Horn", "Bassoon", "Clarinet",
    "Piccolo", "Flute", "Recorder", "Pan Flute", "Blown Bottle", "Shakuhachi", "Whistle", "Ocarina",
    "Lead 1 (square)", "Lead 2 (sawtooth)", "Lead 3 (calliope)", "Lead 4 (chiff)", "Lead 5 (charang)",
    "Lead 6 (voice)", "Lead 7 (fifths)", "Lead 8 (bass + lead)",
    "Pad 1 (new age)", "Pad 2 (warm)", "Pad 3 (polysynth)", "Pad 4 (choir)", "Pad 5 (bowed)",
    "Pad 6 (metallic)", "Pad 7 (halo)", "Pad 8 (sweep)",
    "FX 1 (rain)", "FX 2 (soundtrack)", "FX 3 (crystal)", "FX 4 (atmosphere)", "FX 5 (brightness)",
    "FX 6 (goblins)", "FX 7 (echoes)", "FX 8 (sci-fi)",
    "Sitar", "Banjo", "Shamisen", "Koto", "Kalimba", "Bagpipe", "Fiddle", "Shanai",
    "Tinkle Bell", "Agogo", "Steel Drums", "Woodblock", "Taiko Drum", "Melodic Tom", "Synth Drum",
    "Reverse Cymbal",
    "Guitar Fret Noise", "Breath Noise", "Seashore", "Bird Tweet", "Telephone Ring", "Helicopter", "Applause",
    "Gunshot",
};

// Keep these in lower case, because they are searched for in a lowered name. A word counts
// anywhere inside the name, so "Lead Voices" matches through "lead" as well as "voice".
constexpr std::array<std::string_view, 9> MELODY_WORDS = {"melody", "lead", "vocal", "voice", "solo",
                                                          "tune", "theme", "right", "sing"};

std::string Lower(std::string_view text) {
    std::string out(text);
    // std::tolower is undefined for negative values other than EOF, and bytes of UTF-8 text can be
    // negative as char, hence the cast to unsigned char first.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool NameSaysMelody(std::string_view name) {
    const std::string lower = Lower(name);
    return std::any_of(MELODY_WORDS.begin(), MELODY_WORDS.end(),
                       [&lower](std::string_view word) { return lower.find(word) != std::string::npos; });
}

// Text of a meta event as the game can show it: control characters become spaces, ends are trimmed,
// at most MAX_TEXT bytes (cut at a character boundary of UTF-8 text).
std::string CleanText(std::span<const std::uint8_t> data) {
    constexpr std::size_t MAX_TEXT = 80;
    std::string text;
    for (std::uint8_t b : data) text.push_back(b < 0x20 || b == 0x7F ? ' ' : static_cast<char>(b));
    if (text.size() > MAX_TEXT) {
        // The byte at the cut is the first one dropped. If it continues a character, the cut moves
        // back to where that character starts: with a two-byte character on bytes 79 and 80, the
        // cut goes from 80 to 79 and the whole character is left out.
        std::size_t cut = MAX_TEXT;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        text.resize(cut);
    }
    const auto first = text.find_first_not_of(' ');
    // Text that is empty or all spaces comes back empty, so AnalyseMidi, which tests for an empty
    // name, still accepts a later name event in the same track.
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A note-on waiting for its note-off.
struct Open {
    std::uint64_t tick;
    std::uint8_t velocity;
};

struct ProgramChange {
    std::uint64_t tick;
    std::int32_t program;
};

// The program of `channel` at `tick`: the last change at or before it, else the channel's first change,
// else 0 (the General MIDI default).
std::int32_t ProgramAt(const std::vector<ProgramChange>& changes, std::uint64_t tick) {
    // The changes must already be sorted by tick, since the loop stops at the first later one.
    // With program 5 at tick 100 and 40 at tick 960, ticks 0 and 959 give 5 and tick 960 gives 40.
    // Of several changes on one tick, the last wins.
    std::int32_t program = changes.empty() ? 0 : changes.front().program;
    for (const ProgramChange& change : changes) {
        if (change.tick > tick) break;
        program = change.program;
    }
    return program;
}

// Picks the tempo in force for the most ticks, adding up separate stretches of the same tempo.
// With 500000 at tick 0, 600000 at 480, 500000 again at 960 and a last tick of 1200, the first
// covers 480 + 240 = 720 ticks and the second 480, so 500000 is returned. The map is taken by
// value because it is sorted here while the caller's order stays as it was.
std::uint32_t SteadyTempo(std::vector<TempoChange> map, std::uint64_t lastTick) {
    // A file without tempo events plays at the MIDI default of 500000 microseconds per quarter
    // note, which is 120 quarter notes a minute.
    if (map.empty()) return 500000;
    std::stable_sort(map.begin(), map.end(), [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
    // The ticks before the first change play at that change's tempo, as the game's note extraction reads them.
    std::vector<std::pair<std::uint32_t, std::uint64_t>> covered;  // tempo, ticks; in order of appearance
    auto add = [&covered](std::uint32_t mpqn, std::uint64_t ticks) {
        for (auto& entry : covered)
            if (entry.first == mpqn) {
                entry.second += ticks;
                return;
            }
        covered.emplace_back(mpqn, ticks);
    };
    // A tempo change may come after the last note ends. Without the maximum, the last subtraction
    // below would wrap around as an unsigned number and give that tempo a huge share.
    const std::uint64_t end = std::max(lastTick, map.back().tick);
    for (std::size_t i = 0; i < map.size(); ++i) {
        const std::uint64_t from = i == 0 ? 0 : map[i].tick;
        const std::uint64_t to = i + 1 < map.size() ? map[i + 1].tick : end;
        add(map[i].mpqn, to - from);
    }
    // This start value is the answer when no tempo covers any ticks. The strict comparison below
    // keeps the tempo that appeared first when two cover equally many.
    std::uint32_t best = covered.front().first;
    std::uint64_t bestTicks = 0;
    for (const auto& [mpqn, ticks] : covered)
        if (ticks > bestTicks) {
            best = mpqn;
            bestTicks = ticks;
        }
    return best;
}

// One tempo is applied to the whole list, so seconds are proportional to ticks. At 500000
// microseconds and 480 ticks per quarter note, a tick lasts 0.5 / 480 seconds and a note at tick
// 960 appears at 1.0 second. The divisor is kept at 1 or more to avoid dividing by zero.
void SetSeconds(NoteList& notes, std::uint32_t mpqn, std::int32_t ticksPerQuarterNote) {
    const float secondsPerTick =
        (static_cast<float>(mpqn) / 1000000.0f) / static_cast<float>(std::max(ticksPerQuarterNote, 1));
    for (NoteData& note : notes) {
        note.timeAppear = secondsPerTick * static_cast<float>(note.tickAppear);
        note.duration = note.durationInTick > 0 ? secondsPerTick * static_cast<float>(note.durationInTick) : 0.0f;
    }
}

} // namespace

std::string_view ImportProblemKey(ImportProblem problem) {
    switch (problem) {
    case ImportProblem::None: return "";
    case ImportProblem::NotMidi: return "import_error_not_midi";
    case ImportProblem::Damaged: return "import_error_damaged";
    case ImportProblem::NoNotes: return "import_error_no_notes";
    case ImportProblem::NoTiles: return "import_error_no_tiles";
    case ImportProblem::TooLarge: return "import_error_too_large";
    }
    // Reached only by a value that is none of the enumerators; it gets the message for a damaged
    // file.
    return "import_error_damaged";
}

std::string_view GeneralMidiProgramName(std::int32_t program) {
    if (program < 0 || program >= static_cast<std::int32_t>(GM_PROGRAMS.size())) return "Drums";
    return GM_PROGRAMS[static_cast<std::size_t>(program)];
}

// The drums flag is tested before the program because AnalyseMidi gives drum parts a program
// number too, which would otherwise show a pitched instrument's name.
std::string_view MidiPart::Instrument() const { return drums ? "Drums" : GeneralMidiProgramName(program); }

// Returns indices into parts in ascending order. AnalyseMidi relies on that order when it takes
// the first candidate with a fitting name.
std::vector<std::size_t> MidiAnalysis::MelodyCandidates() const {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (!parts[i].drums && !parts[i].notes.empty()) out.push_back(i);
    return out;
}

std::size_t MidiAnalysis::PitchedNoteCount() const {
    std::size_t count = 0;
    for (const MidiPart& part : parts)
        if (!part.drums) count += part.notes.size();
    return count;
}

// Returns a complete analysis or nothing: a refusal at any stage sets the problem and drops what
// was gathered so far. The detail text is written only on a refusal and may be null.
std::optional<MidiAnalysis> AnalyseMidi(std::span<const std::uint8_t> file, ImportProblem& problem,
                                        std::string* detail) {
    problem = ImportProblem::None;
    auto refuse = [&](ImportProblem why, std::string text) -> std::optional<MidiAnalysis> {
        problem = why;
        // The text is logged before it is moved into the detail below, since a moved-from string
        // no longer reliably holds it.
        Engine::Log::Warning("Song import: " + text);
        if (detail) *detail = std::move(text);
        return std::nullopt;
    };
    if (file.size() > MAX_MIDI_FILE_BYTES) return refuse(ImportProblem::TooLarge, "file too large");
    static constexpr std::uint8_t HEADER_TAG[4] = {'M', 'T', 'h', 'd'};
    // The size test must come first, because the comparison reads four bytes.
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
    // With the top bit of the division set, ticks count fractions of a video frame. The tempo and
    // tile length calculations here all need ticks per quarter note, so such a file is refused.
    if (analysis.ticksPerQuarterNote <= 0 || (reader.Header().division & 0x8000))
        return refuse(ImportProblem::Damaged, "time division in frames, not ticks per quarter note");

    // Program changes are gathered per channel across all tracks, because a channel's program may
    // be set in a different track from its notes. They are therefore matched to parts only after
    // the last track is read.
    std::array<std::vector<ProgramChange>, 16> programs;
    std::size_t skipped = 0;
    // Open note-ons per channel and note number, most recent last; reused across tracks.
    std::vector<std::vector<Open>> open(16 * 128);
    for (std::size_t t = 0; t < reader.TrackCount(); ++t) {
        std::string trackName;
        std::array<MidiPart, 16> byChannel;
        // A note-on left hanging at the end of a track must not pair with a note-off of the next
        // track. Clearing keeps the allocated memory for reuse.
        for (auto& stack : open) stack.clear();
        const bool ok = reader.ReadTrack(t, [&](const MidiEvent& event) {
            const std::int32_t channel = event.status & 0x0F;
            switch (event.kind) {
            case MidiEventKind::Meta:
                // The tempo is a 24-bit number with the high byte first: bytes 07 A1 20 give
                // 0x07A120, or 500000. Shorter data is ignored, and so is a zero tempo, which
                // would put all notes at time zero.
                if (event.metaType == MIDI_META_TEMPO && event.data.size() >= 3) {
                    const std::uint32_t mpqn = (std::uint32_t(event.data[0]) << 16) |
                                               (std::uint32_t(event.data[1]) << 8) | event.data[2];
                    if (mpqn > 0) analysis.tempoMap.push_back({event.tick, mpqn});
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
                // The note only becomes part of the result when its note-off arrives, so a note-on
                // that is never closed leaves no note.
                open[static_cast<std::size_t>(channel * 128 + event.data1)].push_back({event.tick, event.data2});
                break;
            case MidiEventKind::NoteOff: {
                std::vector<Open>& stack = open[static_cast<std::size_t>(channel * 128 + event.data1)];
                if (stack.empty()) break;
                // A note-off closes the most recent open note-on of the same channel and number.
                // With note-ons at 0 and 240 and note-offs at 480 and 720, the notes run from 240
                // to 480 and from 0 to 720.
                const Open on = stack.back();
                stack.pop_back();
                const std::uint64_t length = event.tick - on.tick;
                // Ticks are stored as 32-bit signed numbers from here on. Checking the end tick is
                // enough for both casts below, as neither the start nor the length can exceed it.
                // The note-on is already off the stack, so later pairing stays right.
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
                // This follows note ends only, so trailing silence or late meta events do not
                // lengthen the song.
                analysis.lastTick = std::max(analysis.lastTick, event.tick);
                break;
            }
            default:
                break;
            }
        }, error);
        if (!ok) return refuse(ImportProblem::Damaged, error);
        // The first track's name serves as the song's title even when that track holds no notes.
        if (t == 0) analysis.title = trackName;
        bool anyNotes = false;
        for (std::size_t channel = 0; channel < byChannel.size(); ++channel) {
            MidiPart& part = byChannel[channel];
            if (part.notes.empty()) continue;
            anyNotes = true;
            part.track = static_cast<std::int32_t>(t);
            part.channel = static_cast<std::int32_t>(channel);
            part.drums = part.channel == DRUM_CHANNEL;
            part.name = trackName;
            // Notes were appended as they ended, so a long note stands behind shorter ones that
            // began later. The lookup of the part's program below takes the front note as the
            // earliest and needs this order.
            std::stable_sort(part.notes.begin(), part.notes.end(),
                             [](const NoteData& a, const NoteData& b) { return a.tickAppear < b.tickAppear; });
            // Both limits start at the opposite end of the note range, so the first note sets them
            // both.
            part.lowest = 127;
            part.highest = 0;
            double sum = 0.0;
            for (const NoteData& note : part.notes) {
                part.lowest = std::min(part.lowest, note.nodeID);
                part.highest = std::max(part.highest, note.nodeID);
                sum += note.nodeID;
            }
            part.meanPitch = static_cast<float>(sum / static_cast<double>(part.notes.size()));
            analysis.parts.push_back(std::move(part));
        }
        if (!anyNotes) ++analysis.emptyTracks;
    }
    if (skipped > 0) Engine::Log::Warning("Song import: skipped " + std::to_string(skipped) + " notes past the tick range");
    for (auto& changes : programs)
        std::stable_sort(changes.begin(), changes.end(),
                         [](const ProgramChange& a, const ProgramChange& b) { return a.tick < b.tick; });
    // A part gets the program in force at its first note; later changes within the part are not
    // reflected. Taking the front note is possible because parts without notes were never added.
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
    // The game's layout needs format 1 with pitched notes in both of the first two tracks and no
    // drum notes in either. Later tracks do not affect the decision.
    analysis.gameLayout = analysis.format == 1 && trackHas(0, false) && trackHas(1, false) && !trackHas(0, true) &&
                          !trackHas(1, true);

    const std::vector<std::size_t> candidates = analysis.MelodyCandidates();
    // A telling track name outweighs the note statistics, and the first match wins. Parts split
    // from one track share its name, so the lowest channel among them is suggested.
    for (std::size_t i : candidates)
        if (NameSaysMelody(analysis.parts[i].name)) {
            analysis.suggestedMelody = static_cast<std::int32_t>(i);
            break;
        }
    if (analysis.suggestedMelody < 0 && !candidates.empty()) {
        std::size_t busiest = 0;
        for (std::size_t i : candidates) busiest = std::max(busiest, analysis.parts[i].notes.size());
        const MidiPart* best = nullptr;
        for (std::size_t i : candidates) {
            const MidiPart& part = analysis.parts[i];
            // Parts with under a quarter of the busiest part's notes are passed over, so a few
            // high notes do not make a melody. If the busiest has 400 notes, a part with 100 stays
            // in and one with 99 is skipped. Among the rest the highest mean pitch wins, then the
            // larger note count, then the earlier part.
            if (part.notes.size() * 4 < busiest) continue;
            if (!best || part.meanPitch > best->meanPitch ||
                (part.meanPitch == best->meanPitch && part.notes.size() > best->notes.size())) {
                best = &part;
                analysis.suggestedMelody = static_cast<std::int32_t>(i);
            }
        }
    }
    // In the game's layout the tiles come from track 1 and the playback from track 0, as the
    // game's own parser extracted them. The suggestion is overwritten to point at track 1, so that
    // the part shown as the melody agrees with the tiles.
    if (analysis.gameLayout) {
        analysis.layoutTileNotes = std::move(parsed.notesData[1]);
        analysis.layoutPlaybackNotes = std::move(parsed.notesData[0]);
        for (std::size_t i = 0; i < analysis.parts.size(); ++i)
            if (analysis.parts[i].track == 1 && !analysis.parts[i].drums) {
                analysis.suggestedMelody = static_cast<std::int32_t>(i);
                break;
            }
    }
    return analysis;
}

// Returns the most common note length after rounding to an eighth of a quarter note, or 0 when no
// note has a positive length. At 480 ticks per quarter note the step is 60: lengths 230 and 250
// both round to 240 and 470 rounds to 480, so 240 wins by two to one. Rounding gathers the small
// differences of played notes, and lengths below one step count as one step.
std::int32_t ProposeTickPerTile(const NoteList& notes, std::int32_t ticksPerQuarterNote) {
    const std::int32_t step = std::max(1, ticksPerQuarterNote / 8);
    std::map<std::int32_t, std::size_t> lengths;
    for (const NoteData& note : notes) {
        if (note.durationInTick <= 0) continue;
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

ImportChoice DefaultChoice(const MidiAnalysis& analysis) {
    ImportChoice choice;
    choice.melody = analysis.suggestedMelody;
    NoteList melody;
    if (analysis.gameLayout) {
        melody = analysis.layoutTileNotes;
    } else if (choice.melody >= 0) {
        melody = analysis.parts[static_cast<std::size_t>(choice.melody)].notes;
    }
    choice.tickPerTile = ProposeTickPerTile(melody, analysis.ticksPerQuarterNote);
    // When no note gave a usable length, a tile lasts one quarter note. The result is at least 1,
    // which MakePlan requires.
    if (choice.tickPerTile <= 0) choice.tickPerTile = std::max(1, analysis.ticksPerQuarterNote);
    return choice;
}

std::optional<ImportPlan> MakePlan(const MidiAnalysis& analysis, const ImportChoice& choice, ImportProblem& problem) {
    problem = ImportProblem::None;
    if (choice.tickPerTile <= 0) {
        problem = ImportProblem::NoTiles;
        return std::nullopt;
    }
    ImportPlan plan;
    // In this layout the chosen melody is not consulted; only the tile length of the choice has an
    // effect.
    if (analysis.gameLayout) {
        plan.tileNotes = analysis.layoutTileNotes;
        plan.playbackNotes = analysis.layoutPlaybackNotes;
    } else {
        // The index is checked for sign before the cast, since a negative value would turn into a
        // huge unsigned one. A drum part is refused as if it had no notes.
        if (choice.melody < 0 || static_cast<std::size_t>(choice.melody) >= analysis.parts.size() ||
            analysis.parts[static_cast<std::size_t>(choice.melody)].drums) {
            problem = ImportProblem::NoNotes;
            return std::nullopt;
        }
        plan.tileNotes = analysis.parts[static_cast<std::size_t>(choice.melody)].notes;
        // Playback takes in the melody part as well as the other pitched parts; drum parts stay
        // silent.
        for (const MidiPart& part : analysis.parts)
            if (!part.drums) plan.playbackNotes.insert(plan.playbackNotes.end(), part.notes.begin(), part.notes.end());
    }
    if (plan.tileNotes.empty()) {
        problem = ImportProblem::NoNotes;
        return std::nullopt;
    }
    const auto byTick = [](const NoteData& a, const NoteData& b) { return a.tickAppear < b.tickAppear; };
    std::stable_sort(plan.tileNotes.begin(), plan.tileNotes.end(), byTick);
    // The playback list was joined part after part, so its ticks start over at each part until
    // this sort. Being stable, it keeps notes on the same tick in part order.
    std::stable_sort(plan.playbackNotes.begin(), plan.playbackNotes.end(), byTick);
    // Both lists are timed with the same steady tempo so that tiles and sound stay aligned. This
    // replaces any times already in the notes, and passages with another tempo in the file play at
    // the steady one.
    SetSeconds(plan.tileNotes, analysis.steadyMpqn, analysis.ticksPerQuarterNote);
    SetSeconds(plan.playbackNotes, analysis.steadyMpqn, analysis.ticksPerQuarterNote);
    plan.tickPerTile = choice.tickPerTile;
    plan.window = TileWindowFor(choice.tickPerTile, IMPORT_TICK_TOLERANCE);
    plan.BPM = analysis.BPM;
    plan.tickPerQuarterNote = analysis.ticksPerQuarterNote;
    plan.denominator = analysis.denominator;
    return plan;
}

// The tiles are taken by value and moved into shared storage, so a caller that moves its list in
// avoids a copy. The timing values must come from the plan the tiles were prepared from.
SongTileData TileSetOf(const ImportPlan& plan, TileList tiles) {
    SongTileData set;
    set.titledata = std::make_shared<TileList>(std::move(tiles));
    set.BPM = plan.BPM;
    set.tickPerQuarterNote = plan.tickPerQuarterNote;
    set.denominator = plan.denominator;
    return set;
}

} // namespace Kesto::Orvane
