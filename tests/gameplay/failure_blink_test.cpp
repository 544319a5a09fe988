// The missed tile's failure blink: as designed it hides the tile every other tenth of a second; with
// the player's calm-effects switch on the tile stays on screen, marked by a steady red frame.

#include <gtest/gtest.h>

#include <cmath>

#include "gameplay/field_contrast.h"
#include "tests/gameplay/play_fixture.h"
#include "ui/accessibility.h"

namespace Kesto::Orvane::Testing {
namespace {

// Whether some triangle of the last frame's draw list covers the screen point.
bool Covered(const Engine::DrawList& list, Engine::Vec2 p) {
    const auto& v = list.Vertices();
    const auto& idx = list.Indices();
    for (std::size_t i = 0; i + 2 < idx.size(); i += 3) {
        const Engine::Vec2 a = v[idx[i]].position, b = v[idx[i + 1]].position, c = v[idx[i + 2]].position;
        const auto cross = [](Engine::Vec2 o, Engine::Vec2 s, Engine::Vec2 t) {
            return (s.x - o.x) * (t.y - o.y) - (s.y - o.y) * (t.x - o.x);
        };
        const float d1 = cross(a, b, p), d2 = cross(b, c, p), d3 = cross(c, a, p);
        const bool negative = d1 < 0 || d2 < 0 || d3<0, positive = d1> 0 || d2 > 0 || d3 > 0;
        if (!(negative && positive)) return true;
    }
    return false;
}

bool DrawsColor(const Engine::DrawList& list, Engine::Color color) {
    for (const Engine::Vertex& vertex : list.Vertices())
        if (std::fabs(vertex.color.r - color.r) < 1e-3f && std::fabs(vertex.color.g - color.g) < 1e-3f &&
            std::fabs(vertex.color.b - color.b) < 1e-3f)
            return true;
    return false;
}

class FailureBlinkTest : public PlayFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(FailureBlinkTest, MissedTileBlinksOnlyAsDesigned) {
    const bool calm = GetParam();
    Ui::Accessibility::SetReduceFlashing(calm);
    Load(Plain(20));
    StartRun();
    NoteSimple& missed = Active(0);
    ASSERT_TRUE(StepUntil([&] { return gameplay->CurrentGameStage() == GameState::GameOver; }, 5.0));
    // The blink outlasts the game-over call by a few tenths of a second.
    int hiddenFrames = 0, markedFrames = 0, frames = 0, afterGameOver = 0;
    while (afterGameOver < 40 && frames < 300) {
        Step();
        ++frames;
        afterGameOver += gameOvers > 0;
        const Engine::Vec2 centre = field->FieldToScreen({missed.Left() + 136.0f, missed.Bottom() + 240.0f});
        hiddenFrames += !Covered(world->GetDrawList(), centre);
        markedFrames += DrawsColor(world->GetDrawList(), Contrast::WRONG);
    }
    ASSERT_EQ(gameOvers, 1);
    if (calm) {
        EXPECT_EQ(hiddenFrames, 0) << "the tile never disappears";
        EXPECT_GT(markedFrames, 20) << "a steady red frame marks it";
    } else {
        EXPECT_GE(hiddenFrames, 18) << "hidden for four tenths of a second in all";
        EXPECT_EQ(markedFrames, 0);
    }
    EXPECT_TRUE(missed.visible);
}

INSTANTIATE_TEST_SUITE_P(Switch, FailureBlinkTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? "Calm" : "AsDesigned";
                         });

}  // namespace
}  // namespace Kesto::Orvane::Testing
