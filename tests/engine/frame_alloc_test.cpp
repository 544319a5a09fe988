#include <gtest/gtest.h>

#include <vector>

#include "engine/draw_context.h"
#include "engine/routine.h"
#include "engine/scheduler.h"
#include "engine/touch_area.h"
#include "engine/tween.h"
#include "tests/support/alloc_counter.h"
#include "tests/support/world_fixture.h"

namespace {

class Spinner : public Engine::Component {
public:
    float angle = 0.0f;
    void Update(float deltaTime) override { angle += deltaTime; }
    void Draw(Engine::DrawContext& context) override { context.Sprite(0, {10, 10}, Engine::Color::White()); }

    Engine::Routine Pulse(float seconds) {
        for (;;) {
            co_await Engine::Wait{seconds};
            co_await Engine::NextFrame{};
            co_await Engine::WaitRealtime{seconds};
        }
    }
};

class FrameAllocationTest : public Testing::WorldFixture {};

TEST_F(FrameAllocationTest, SteadyFramesAllocateNothing) {
    std::vector<Spinner*> spinners;
    for (int i = 0; i < 300; ++i) {
        Engine::Node& node = AddNode("n");
        node.transform.position = {static_cast<float>(i), 100.0f};
        spinners.push_back(&node.AddComponent<Spinner>());
        if (i % 3 == 0) node.AddComponent<Engine::TouchArea>();
    }
    for (int i = 0; i < 100; ++i) spinners[i]->StartRoutine(spinners[i]->Pulse(0.05f * static_cast<float>(i % 7)));
    for (int i = 0; i < 50; ++i) {
        Engine::Node& node = spinners[100 + i]->GetNode();
        world.Tweens().Move(node, {500, 500}, 0.3f).SetLoops(-1, Engine::LoopType::Yoyo);
    }
    StepFrames(120);  // buffers reach their steady size

    Testing::AllocCounter::Begin();
    StepFrames(120);
    std::vector<Engine::TouchArea*> hits;
    const std::size_t allocations = Testing::AllocCounter::End();
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(world.Routines().RunningCount(), 100u);
    EXPECT_EQ(world.Tweens().ActiveCount(), 50u);
    EXPECT_EQ(world.GetDrawList().Commands().size(), 1u);  // one batch of 300 solid quads
    EXPECT_EQ(world.GetDrawList().Vertices().size(), 1200u);

    // The counter itself sees allocations.
    Testing::AllocCounter::Begin();
    hits.reserve(64);
    EXPECT_EQ(Testing::AllocCounter::End(), 1u);
}

}  // namespace
