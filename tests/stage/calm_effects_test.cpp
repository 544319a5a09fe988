// The player's switch for calm effects: with it on, the play screen's pops, pulses and flashing
// judgement words give way to steady forms; with it off they play as designed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "economy/theme_manager.h"
#include "engine/touch_area.h"
#include "gameplay/ingame_display.h"
#include "gameplay/note_effects.h"
#include "gameplay/note_simple.h"
#include "gameplay/start_tile.h"
#include "tests/support/world_fixture.h"
#include "ui/accessibility.h"

namespace {

using namespace Kesto::Orvane;

class CalmEffectsTest : public Testing::WorldFixture, public ::testing::WithParamInterface<bool> {
protected:
    bool Calm() const { return GetParam(); }
    void SetUp() override { Ui::Accessibility::SetReduceFlashing(Calm()); }

    // Alpha of the strongest text command showing `text` in the last frame (the word over its shadow),
    // or -1 when it was not drawn.
    float TextAlpha(std::string_view text) const {
        const Engine::DrawList& list = world.GetDrawList();
        float alpha = -1.0f;
        for (const auto& c : list.Commands())
            if (c.kind == Engine::DrawCommand::Kind::Text && list.Text(c) == text) alpha = std::max(alpha, c.color.a);
        return alpha;
    }
};

TEST_P(CalmEffectsTest, JudgementWordStaysSteadyUnderQuickTouches) {
    AddNode("Perfect").AddComponent<PerfectSystem>();
    StepFrames(1);
    float previous = -1.0f, largestRise = 0.0f, lowest = 1.0f;
    for (int touch = 0; touch < 8; ++touch) {
        PerfectSystem::Instance()->showEffect(PerfectSystem::Effect_Perfect);
        for (int frame = 0; frame < 8; ++frame) {  // a touch every 8 frames: 7.5 a second
            StepFrames(1);
            const float alpha = TextAlpha("Perfect");
            ASSERT_GE(alpha, 0.0f) << "shown while touches come";
            if (previous >= 0.0f) largestRise = std::max(largestRise, alpha - previous);
            lowest = std::min(lowest, alpha);
            previous = alpha;
        }
    }
    if (Calm()) {
        EXPECT_EQ(largestRise, 0.0f) << "no jump back to full strength";
        EXPECT_NEAR(lowest, PerfectSystem::CALM_ALPHA, 1e-4f);
    } else {
        EXPECT_GT(largestRise, 0.15f) << "each touch shows the word afresh";
    }
    StepFrames(40);
    EXPECT_LT(TextAlpha("Perfect"), 0.0f) << "gone after the last touch";
}

TEST_P(CalmEffectsTest, JudgementWordIsReadableForMostOfItsShowing) {
    // A word caught mid-way through its showing must not have faded into the field behind it.
    AddNode("Perfect").AddComponent<PerfectSystem>();
    StepFrames(1);
    PerfectSystem::Instance()->showEffect(PerfectSystem::Effect_Great);
    float lowest = 1.0f;
    for (int frame = 0; frame < 17; ++frame) {  // about the first half of its 0.6 s
        StepFrames(1);
        lowest = std::min(lowest, TextAlpha("Great"));
    }
    EXPECT_GE(lowest, 0.75f);
}

TEST_P(CalmEffectsTest, TheScoreSitsOnADarkPillOnlyOnTheHighContrastField) {
    // White tiles pass behind the white score on the high-contrast field: a dark pill keeps it readable.
    ScoreDisplay& score = AddNode("Score").AddComponent<ScoreDisplay>();
    score.SetScore(128);
    const auto darkUnderTheScore = [&] {
        const Engine::Rect box = score.WorldRect();
        int found = 0;
        for (const Engine::Vertex& v : world.GetDrawList().Vertices())
            if (v.color.r < 0.05f && v.color.g < 0.05f && v.color.b < 0.05f && v.color.a > 0.6f &&
                v.position.x >= box.x && v.position.x <= box.x + box.w && v.position.y >= box.y &&
                v.position.y <= box.y + box.h)
                ++found;
        return found;
    };
    Ui::Accessibility::SetHighContrast(true);
    StepFrames(1);
    EXPECT_GT(darkUnderTheScore(), 0);
    Ui::Accessibility::SetHighContrast(false);
    StepFrames(1);
    EXPECT_EQ(darkUnderTheScore(), 0) << "the themed field keeps its look";
}

TEST_P(CalmEffectsTest, ScoreDiamondCounterAndEndlessLabelDoNotPop) {
    ScoreDisplay& score = AddNode("Score").AddComponent<ScoreDisplay>();
    EndlessLabel& endless = AddNode("Endless").AddComponent<EndlessLabel>();
    DiamondEffectController& diamonds = AddNode("Diamonds").AddComponent<DiamondEffectController>();
    StepFrames(1);
    score.SetScore(5);
    score.Play();
    endless.Play(1.0f);
    diamonds.PlayEffect({0.0f, 0.0f});
    const Engine::Node& counter = *world.Find(diamonds.tagetTranform);
    float largest = 0.0f, smallest = 10.0f;
    for (int frame = 0; frame < 30; ++frame) {
        const Engine::Node* popping[] = {&score.lbScoreDisplay->GetNode(), &endless.GetNode(), &counter};
        for (const Engine::Node* node : popping) {
            largest = std::max(largest, node->transform.scale.x);
            smallest = std::min(smallest, node->transform.scale.x);
        }
        StepFrames(1);
    }
    if (Calm()) {
        EXPECT_EQ(largest, 1.0f);
        EXPECT_EQ(smallest, 1.0f);
    } else {
        EXPECT_GT(largest, 1.1f) << "the score and the counter pop";
        EXPECT_LT(smallest, 0.9f) << "the endless label springs in";
    }
    StepFrames(90);
    EXPECT_NEAR(endless.GetNode().alpha, 0.0f, 1e-4f) << "the endless label still comes and goes";
    EXPECT_EQ(diamonds.Count(), 1) << "the diamond still flies to the counter";
}

TEST_P(CalmEffectsTest, StartTileGlowHoldsStill) {
    Engine::Node& node = AddNode(NoteStart::NODE_NAME);
    node.AddComponent<Engine::TouchArea>();
    node.AddComponent<NoteStart>();
    float lowest = 1.0f, highest = 0.0f;
    for (int frame = 0; frame < 120; ++frame) {
        StepFrames(1);
        // The glow is the one translucent pink quad below the tile.
        for (const Engine::Vertex& v : world.GetDrawList().Vertices()) {
            if (std::fabs(v.color.r - PlayScreenArt::PINK.r) > 0.01f || v.color.a > 0.5f) continue;
            lowest = std::min(lowest, v.color.a);
            highest = std::max(highest, v.color.a);
        }
    }
    ASSERT_LE(lowest, highest) << "the glow is drawn";
    if (Calm())
        EXPECT_EQ(highest, lowest);
    else
        EXPECT_GT(highest - lowest, 0.1f) << "it breathes";
}

TEST_P(CalmEffectsTest, HeldLongTileMarkerHoldsStill) {
    NoteMulti& tile = AddNode("Long").AddComponent<NoteMulti>();
    tile.height = 960;
    tile.OnShowUIWhenPress({136.0f, 200.0f});
    tile.blinking = true;
    float lowest = 1.0f, highest = 0.0f;
    for (int frame = 0; frame < 60; ++frame) {
        StepFrames(1);
        // The held marker is the pale blue quad at the top of the held part.
        for (const Engine::Vertex& v : world.GetDrawList().Vertices()) {
            if (std::fabs(v.color.r - 0.85f) > 0.01f || std::fabs(v.color.g - 0.95f) > 0.01f) continue;
            lowest = std::min(lowest, v.color.a);
            highest = std::max(highest, v.color.a);
        }
    }
    ASSERT_LE(lowest, highest) << "the marker is drawn";
    if (Calm())
        EXPECT_EQ(highest, lowest);
    else
        EXPECT_GT(highest - lowest, 0.3f) << "it pulses";
}

INSTANTIATE_TEST_SUITE_P(Switch, CalmEffectsTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? "Calm" : "AsDesigned";
                         });

}  // namespace
