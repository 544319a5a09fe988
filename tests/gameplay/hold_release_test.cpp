// Letting go of a long tile before its end silences the rest of it, notes already handed to the output
// for their exact moment included.

#include <gtest/gtest.h>

#include "tests/gameplay/play_fixture.h"

namespace Kesto::Orvane::Testing {
namespace {

class HoldReleaseTest : public PlayFixture {};

TEST_F(HoldReleaseTest, ReleasingALongTileWithdrawsItsNotesNotYetSounded) {
    plugin.clock = [this] { return world->GetTime().RealtimeSinceStartup(); };
    std::vector<TileSpec> tiles = Plain(12);
    tiles[1].type = TileType::LongNote;
    tiles[1].rows = 4.0f;
    Load(tiles);
    // Notes every 0.23 s along the long tile (off the frames' beat, so some are handed over well ahead).
    TileData& held = (*gameplay->listTilesData)[1];
    for (int i = 1; i < 8; ++i) {
        NoteData note = held.notes.front();
        note.nodeID = 70 + i;
        note.timeAppear += 0.23f * static_cast<float>(i);
        held.notes.push_back(note);
    }
    StartRun();
    ASSERT_TRUE(
        PlayAlong(600, [&] { return field->GetLastNoteCanTouch() && field->GetLastNoteCanTouch()->isLongNote; }));
    NoteSimple& multi = *field->GetLastNoteCanTouch();
    ASSERT_TRUE(StepUntil([&] { return multi.Bottom() < field->GetBottomPosition().y + 600.0f; }, 5.0));
    Down(Middle(multi));
    Step();
    ASSERT_TRUE(multi.GetFinish());

    // Hold until a note of the tile has been handed over more than a frame ahead of its moment, then let go.
    const auto early = [&]() -> const Utils::PluginCall* {
        const double now = world->GetTime().RealtimeSinceStartup();
        for (const auto& call : plugin.calls)
            if (call.name == "synth_noteOn" && call.key > 70 && call.due > now + 0.018) return &call;
        return nullptr;
    };
    ASSERT_TRUE(StepUntil([&] { return early() != nullptr; }, 3.0));
    const Utils::PluginCall handed = *early();
    Up();
    Step();
    EXPECT_FALSE(plugin.Sounds(handed)) << "note " << handed.key << " due " << handed.due;
    // Nothing of the tile is handed over afterwards.
    const std::size_t calls = plugin.calls.size();
    Step(90);
    for (std::size_t i = calls; i < plugin.calls.size(); ++i)
        EXPECT_FALSE(plugin.calls[i].name == "synth_noteOn" && plugin.calls[i].key > 70) << plugin.calls[i].key;
}

}  // namespace
}  // namespace Kesto::Orvane::Testing
