#include "audio/note_schedule.h"

#include <gtest/gtest.h>

#include "engine/log.h"

namespace {

using Kesto::Utils::BuildChordQueue;
using Kesto::Utils::ChordQueue;
using Kesto::Utils::ScheduleTileNotes;

NoteData Note(float timeAppear, int id, float volume = 1.0f) {
    NoteData note;
    note.timeAppear = timeAppear;
    note.nodeID = id;
    note.volume = volume;
    return note;
}

struct TimingCase {
    const char* name;
    NoteList notes;
    float ratio;
    bool respect;
    float delay;
    std::vector<float> expected;  // 0 = at once
};

TEST(ScheduleTileNotes, KeepsTheWrittenRhythmScaledBySpeed) {
    const TimingCase cases[] = {
        {"rhythm at ratio 1.25",
         {Note(4.0f, 60), Note(4.25f, 62), Note(4.5f, 64)},
         1.25f,
         true,
         0.0f,
         {0.0f, 0.2f, 0.4f}},
        {"dual tile delay", {Note(2.0f, 67)}, 1.5f, true, 0.3f, {0.2f}},
        {"delay at ratio 1", {Note(0.0f, 67)}, 1.0f, true, 0.3f, {0.3f}},
        {"just under the direct threshold", {Note(1.0f, 60), Note(1.019f, 62)}, 1.0f, true, 0.0f, {0.0f, 0.0f}},
        {"at the threshold", {Note(0.0f, 60), Note(0.0f, 62)}, 1.0f, true, 0.02f, {0.02f, 0.02f}},
        {"negative shift sounds at once", {Note(0.0f, 60), Note(0.1f, 62)}, 1.0f, true, -0.5f, {0.0f, 0.0f}},
        {"timing ignored", {Note(0.0f, 60), Note(0.5f, 62)}, 1.0f, false, 0.3f, {0.0f, 0.0f}},
        {"zero ratio taken as 1", {Note(0.0f, 60), Note(0.5f, 62)}, 0.0f, true, 0.0f, {0.0f, 0.5f}},
    };
    for (const TimingCase& c : cases) {
        Engine::LogCapture log;
        const auto planned = ScheduleTileNotes(c.notes, c.ratio, c.respect, c.delay);
        ASSERT_EQ(planned.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < planned.size(); ++i) {
            EXPECT_EQ(planned[i].id, c.notes[i].nodeID) << c.name;
            EXPECT_EQ(planned[i].volume, c.notes[i].volume) << c.name;
            EXPECT_EQ(planned[i].immediate, c.expected[i] == 0.0f) << c.name << " note " << i;
            EXPECT_NEAR(planned[i].delay, c.expected[i], 1e-6) << c.name << " note " << i;
        }
        EXPECT_EQ(log.Contains(Engine::LogLevel::Warning, "ratio"), c.ratio == 0.0f) << c.name;
    }
}

TEST(ScheduleTileNotes, EmptyListSoundsNothing) { EXPECT_TRUE(ScheduleTileNotes({}, 1.0f, true, 0.3f).empty()); }

TEST(BuildChordQueue, GroupsEqualTimesInAscendingOrder) {
    const NoteList notes = {Note(1.0f, 65), Note(0.0f, 60), Note(0.5f, 62), Note(0.0f, 64), Note(1.0f, 57)};
    EXPECT_EQ(BuildChordQueue(notes), (ChordQueue{{60, 64}, {62}, {65, 57}}));
    EXPECT_TRUE(BuildChordQueue({}).empty());
}

}  // namespace
