#include "song/midi_parser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "engine/log.h"
#include "song/midi_file_reader.h"

namespace Kesto::Orvane {
namespace {

constexpr std::uint32_t DEFAULT_MPQN = 500000;
constexpr std::int32_t DEFAULT_DENOMINATOR = 2;
constexpr float DEFAULT_BPM = 120.0f;

// A note-on still waiting for its note-off: one entry of the per-pitch stacks, linked through `below`.
struct OpenNote {
    std::uint64_t tick;
    std::int32_t below;
    std::uint8_t velocity;
};

// Last-in first-out stacks of open note-ons, one per note number, in one pool that is reused.
class OpenNotes {
public:
    OpenNotes() {
        pool.reserve(256);
        Clear();
    }
    void Clear() {
        top.fill(-1);
        pool.clear();
        freeHead = -1;
    }
    void Push(std::uint8_t note, std::uint64_t tick, std::uint8_t velocity) {
        std::int32_t slot;
        if (freeHead >= 0) {
            slot = freeHead;
            freeHead = pool[static_cast<std::size_t>(slot)].below;
            pool[static_cast<std::size_t>(slot)] = {tick, top[note], velocity};
        } else {
            slot = static_cast<std::int32_t>(pool.size());
            pool.push_back({tick, top[note], velocity});
        }
        top[note] = slot;
    }
    // Pops the most recent open note-on of `note`; false when there is none.
    bool Pop(std::uint8_t note, OpenNote& out) {
        const std::int32_t slot = top[note];
        if (slot < 0) return false;
        OpenNote& entry = pool[static_cast<std::size_t>(slot)];
        out = entry;
        top[note] = entry.below;
        entry.below = freeHead;
        freeHead = slot;
        return true;
    }

private:
    std::array<std::int32_t, 128> top;
    std::vector<OpenNote> pool;
    std::int32_t freeHead = -1;
};

std::int32_t TruncateToInt32(float value) {
    if (!(value < 2147483648.0f)) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

}  // namespace

float MidiParser::BeatsPerMinute(std::uint32_t mpqn, std::int32_t denominator) {
    const std::uint32_t quotient = 60000000u / mpqn;
    // nearbyint rounds halves to the even neighbour in the default rounding mode.
    const double bpm = std::nearbyint(std::ldexp(1.0, denominator) * 0.25 * quotient);
    if (bpm > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
    return static_cast<float>(bpm);
}

std::int32_t MidiParser::ParseNotesData(std::span<const std::uint8_t> midiData, MidiData& levelData,
                                        const std::vector<std::int32_t>* tracksToParse, std::string* error) {
    std::string message;
    auto reject = [&]() -> std::int32_t {
        Engine::Log::Error("MIDI file rejected: " + message);
        if (error) *error = message;
        return -1;
    };

    MidiFileReader reader;
    if (!reader.Open(midiData, message)) return reject();

    bool haveTempo = false;
    bool haveSignature = false;
    std::uint32_t mpqn = DEFAULT_MPQN;
    std::int32_t denominator = DEFAULT_DENOMINATOR;
    std::size_t unmatchedNoteOffs = 0;
    std::map<std::int32_t, NoteList> notesData;
    OpenNotes open;

    for (std::size_t t = 0; t < reader.TrackCount(); ++t) {
        const auto trackIndex = static_cast<std::int32_t>(t);
        const bool extract = tracksToParse == nullptr || std::find(tracksToParse->begin(), tracksToParse->end(),
                                                                   trackIndex) != tracksToParse->end();
        bool badMeta = false;
        auto readMeta = [&](const MidiEvent& event) {
            if (event.metaType == MIDI_META_TEMPO && !haveTempo) {
                if (event.data.size() < 3) {
                    message = "MIDI track " + std::to_string(t) + ": tempo event with fewer than 3 data bytes";
                    badMeta = true;
                    return;
                }
                mpqn = (std::uint32_t(event.data[0]) << 16) | (std::uint32_t(event.data[1]) << 8) | event.data[2];
                if (mpqn == 0) {
                    message = "MIDI track " + std::to_string(t) + ": tempo of zero microseconds per quarter note";
                    badMeta = true;
                    return;
                }
                haveTempo = true;
            } else if (event.metaType == MIDI_META_TIME_SIGNATURE && !haveSignature) {
                if (event.data.size() < 2) {
                    message = "MIDI track " + std::to_string(t) + ": time signature with fewer than 2 data bytes";
                    badMeta = true;
                    return;
                }
                denominator = event.data[1];
                haveSignature = true;
            }
        };

        bool ok;
        if (!extract) {
            ok = reader.ReadTrack(
                t,
                [&](const MidiEvent& event) {
                    if (event.kind == MidiEventKind::Meta) readMeta(event);
                },
                message);
        } else {
            NoteList notes;
            // A note takes at least six bytes of a track (two events with running status).
            notes.reserve(std::max<std::size_t>(100, reader.TrackBytes(t) / 6));
            open.Clear();
            ok = reader.ReadTrack(
                t,
                [&](const MidiEvent& event) {
                    switch (event.kind) {
                        case MidiEventKind::NoteOn: open.Push(event.data1, event.tick, event.data2); break;
                        case MidiEventKind::NoteOff: {
                            OpenNote on;
                            if (!open.Pop(event.data1, on)) {
                                ++unmatchedNoteOffs;
                                break;
                            }
                            const float length = static_cast<float>(event.tick - on.tick);
                            NoteData& note = notes.emplace_back();
                            // Times in seconds need the file's first tempo, which a later track may hold: keep the
                            // tick values here and scale them once the whole file is read.
                            note.timeAppear = static_cast<float>(on.tick);
                            note.duration = length;
                            note.durationInTick = TruncateToInt32(length);
                            note.tickAppear = static_cast<std::int32_t>(static_cast<std::uint32_t>(on.tick));
                            note.nodeID = event.data1;
                            note.volume = static_cast<float>(on.velocity) / 127.0f;
                            break;
                        }
                        case MidiEventKind::Meta: readMeta(event); break;
                        default: break;
                    }
                },
                message);
            if (ok && !badMeta) notesData.emplace(trackIndex, std::move(notes));
        }
        if (!ok || badMeta) return reject();
    }

    const std::uint16_t ticksPerQuarter = reader.Header().TicksPerQuarterNote();
    const float secondsPerTick = (static_cast<float>(mpqn) / 1000000.0f) / static_cast<float>(ticksPerQuarter);
    for (auto& [track, notes] : notesData) {
        for (NoteData& note : notes) {
            note.timeAppear = secondsPerTick * note.timeAppear;
            note.duration = note.duration > 0.0f ? secondsPerTick * note.duration : 0.0f;
        }
    }
    if (unmatchedNoteOffs > 0) {
        Engine::Log::Warning("MIDI file: skipped " + std::to_string(unmatchedNoteOffs) +
                             " note-off events without an open note-on");
    }

    levelData.beatsPerMinute = haveTempo ? BeatsPerMinute(mpqn, denominator) : DEFAULT_BPM;
    levelData.deltaTickPerQuarterNote = static_cast<float>(ticksPerQuarter);
    levelData.denominator = denominator;
    levelData.notesData = std::move(notesData);
    return 0;
}

}  // namespace Kesto::Orvane
