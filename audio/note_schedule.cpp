#include "audio/note_schedule.h"

#include <cmath>
#include <map>

#include "engine/log.h"

namespace Kesto::Utils {

std::vector<ScheduledNote> ScheduleTileNotes(const NoteList& listNotes, float timeRatio, bool respectTimeStampDifferent,
                                             float delay) {
    std::vector<ScheduledNote> result;
    ScheduleTileNotes(listNotes, timeRatio, respectTimeStampDifferent, delay, result);
    return result;
}

void ScheduleTileNotes(const NoteList& listNotes, float timeRatio, bool respectTimeStampDifferent, float delay,
                       std::vector<ScheduledNote>& result) {
    result.clear();
    if (listNotes.empty()) return;
    result.reserve(listNotes.size());
    if (!respectTimeStampDifferent) {
        for (const NoteData& note : listNotes) result.push_back({0.0f, note.nodeID, note.volume, true});
        return;
    }
    if (!(timeRatio > 0.0f) || !std::isfinite(timeRatio)) {
        Engine::Log::Warning("Note time ratio is not a positive number; playing at ratio 1");
        timeRatio = 1.0f;
    }
    const float t0 = listNotes.front().timeAppear;
    for (const NoteData& note : listNotes) {
        const float d = ((note.timeAppear - t0) + delay) / timeRatio;
        const bool immediate = !(d >= DIRECT_NOTE_THRESHOLD);
        result.push_back({immediate ? 0.0f : d, note.nodeID, note.volume, immediate});
    }
}

ChordQueue BuildChordQueue(const NoteList& notes) {
    std::map<float, std::vector<std::int32_t>> byTime;
    for (const NoteData& note : notes) {
        if (std::isnan(note.timeAppear)) continue;  // no place in a time order
        byTime[note.timeAppear].push_back(note.nodeID);
    }
    ChordQueue queue;
    for (auto& [time, chord] : byTime) queue.push_back(std::move(chord));
    return queue;
}

}  // namespace Kesto::Utils
