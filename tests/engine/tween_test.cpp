#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/tween.h"
#include "tests/support/world_fixture.h"

namespace {

using Engine::Ease;
using Engine::LoopType;
using Engine::Vec2;

constexpr float EPS = 2e-3f;

TEST(Ease, EveryEaseStartsAtZeroAndEndsAtOne) {
    const Ease all[] = {Ease::Linear,    Ease::InQuad,      Ease::OutQuad,   Ease::InOutQuad, Ease::InCubic,
                        Ease::OutCubic,  Ease::InOutCubic,  Ease::InSine,    Ease::OutSine,   Ease::InOutSine,
                        Ease::InBack,    Ease::OutBack,     Ease::InOutBack, Ease::OutBounce, Ease::OutElastic,
                        Ease::InExpo,    Ease::OutExpo,     Ease::InOutExpo, Ease::InBounce,  Ease::InOutBounce,
                        Ease::InElastic, Ease::InOutElastic};
    for (Ease e : all) {
        SCOPED_TRACE(static_cast<int>(e));
        EXPECT_EQ(Engine::Evaluate(e, 0.0f), 0.0f);
        EXPECT_EQ(Engine::Evaluate(e, 1.0f), 1.0f);
        EXPECT_EQ(Engine::Evaluate(e, -0.5f), 0.0f);  // clamped
        EXPECT_EQ(Engine::Evaluate(e, 1.5f), 1.0f);
        // Continuous near both ends: no jump as t reaches 0 or 1.
        EXPECT_NEAR(Engine::Evaluate(e, 1e-4f), 0.0f, 0.02f);
        EXPECT_NEAR(Engine::Evaluate(e, 1.0f - 1e-4f), 1.0f, 0.02f);
    }
}

TEST(Ease, CurvesHaveTheirShape) {
    struct Case {
        Ease ease;
        float t;
        float expected;
    };
    const Case cases[] = {
        {Ease::Linear, 0.25f, 0.25f},     {Ease::InQuad, 0.5f, 0.25f},    {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f}, {Ease::InOutQuad, 0.5f, 0.5f},  {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},   {Ease::InOutCubic, 0.5f, 0.5f}, {Ease::InSine, 0.5f, 0.29289f},
        {Ease::OutSine, 0.5f, 0.70711f},  {Ease::InOutSine, 0.5f, 0.5f},  {Ease::OutBounce, 0.5f, 0.765625f},
        {Ease::InOutBack, 0.5f, 0.5f},    {Ease::InOutExpo, 0.5f, 0.5f},  {Ease::InExpo, 0.5f, 0.03125f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ease));
        EXPECT_NEAR(Engine::Evaluate(c.ease, c.t), c.expected, 1e-4f);
    }
    // Back and elastic leave [0, 1]: back undershoots going in, overshoots going out.
    EXPECT_LT(Engine::Evaluate(Ease::InBack, 0.3f), 0.0f);
    EXPECT_GT(Engine::Evaluate(Ease::OutBack, 0.7f), 1.0f);
    float highest = 0.0f;
    for (int i = 1; i < 100; ++i) highest = std::max(highest, Engine::Evaluate(Ease::OutElastic, i / 100.0f));
    EXPECT_GT(highest, 1.0f);
}

class TweenTest : public Testing::WorldFixture {
protected:
    Engine::TweenManager& Tweens() { return world.Tweens(); }
};

TEST_F(TweenTest, MoveWaitsItsDelayTakesItsStartThenAndCompletesOnce) {
    Engine::Node& node = AddNode();
    int started = 0, completed = 0;
    Engine::Tween t = Tweens().Move(node, {100, 0}, 1.0f).SetEase(Ease::Linear).SetDelay(0.5f);
    t.OnStart([&] { ++started; }).OnComplete([&] { ++completed; });
    StepFrames(15);
    node.transform.position = {20, 0};  // moved during the delay: the tween starts from here
    StepFrames(14);
    EXPECT_EQ(started, 0);
    EXPECT_EQ(node.transform.position.x, 20.0f);
    StepFrames(31);
    EXPECT_EQ(started, 1);
    EXPECT_NEAR(node.transform.position.x, 60.0f, 0.5f);
    StepFrames(31);
    EXPECT_EQ(node.transform.position, (Vec2{100, 0}));
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(t.IsAlive());
    StepFrames(5);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(Tweens().ActiveCount(), 0u);
}

TEST_F(TweenTest, LoopsRestartOrYoyo) {
    struct Case {
        LoopType type;
        int frames;
        float expected;
    };
    // Value 0 -> 1 over 0.5 s (30 frames), linear, three rounds.
    const Case cases[] = {
        {LoopType::Restart, 15, 0.5f},  {LoopType::Restart, 45, 0.5f},     {LoopType::Restart, 40, 1.0f / 3.0f},
        {LoopType::Yoyo, 15, 0.5f},     {LoopType::Yoyo, 40, 2.0f / 3.0f}, {LoopType::Yoyo, 70, 1.0f / 3.0f},
        {LoopType::Restart, 200, 1.0f}, {LoopType::Yoyo, 200, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.type)) + " after " + std::to_string(c.frames));
        Engine::World w;
        Engine::Node& node = w.Root().AddChild("owner");
        float value = -1.0f;
        int completed = 0;
        w.Tweens()
            .Value(node, 0.0f, 1.0f, 0.5f, [&](float v) { value = v; })
            .SetEase(Ease::Linear)
            .SetLoops(3, c.type)
            .OnComplete([&] { ++completed; });
        for (int i = 0; i < c.frames; ++i) w.Step();
        EXPECT_NEAR(value, c.expected, EPS);
        EXPECT_EQ(completed, c.frames >= 90 ? 1 : 0);
    }
}

TEST_F(TweenTest, EndlessLoopsNeverCompleteUntilKilledWithCompletion) {
    Engine::Node& node = AddNode();
    int completed = 0;
    Engine::Tween t = Tweens().Fade(node, 0.0f, 0.2f).SetLoops(-1, LoopType::Yoyo).OnComplete([&] { ++completed; });
    StepFrames(600);
    EXPECT_TRUE(t.IsPlaying());
    EXPECT_EQ(completed, 0);
    t.Kill(true);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(t.IsAlive());
}

TEST_F(TweenTest, KillWithOrWithoutCompleting) {
    for (bool complete : {false, true}) {
        SCOPED_TRACE(complete ? "completing" : "not completing");
        Engine::Node& node = AddNode();
        int completed = 0;
        Engine::Tween t = Tweens().Scale(node, {3, 3}, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++completed; });
        StepFrames(30);
        t.Kill(complete);
        EXPECT_FALSE(t.IsAlive());
        EXPECT_EQ(completed, complete ? 1 : 0);
        const Vec2 scale = node.transform.scale;
        EXPECT_NEAR(scale.x, complete ? 3.0f : 2.0f, 0.05f);
        StepFrames(60);
        EXPECT_EQ(node.transform.scale, scale);
        t.Kill(true);  // dead handle: nothing
        EXPECT_EQ(completed, complete ? 1 : 0);
    }
}

TEST_F(TweenTest, StaleHandleDoesNotReachTheTweenInItsSlot) {
    Engine::Node& node = AddNode();
    Engine::Tween old = Tweens().Fade(node, 0.0f, 0.1f);
    old.Kill();
    StepFrames(1);  // the slot is released at the end of the tween phase
    Engine::Tween fresh = Tweens().Fade(node, 0.5f, 1.0f);
    old.Kill();
    old.SetDelay(100.0f).Pause();
    EXPECT_TRUE(fresh.IsAlive());
    EXPECT_TRUE(fresh.IsPlaying());
}

TEST_F(TweenTest, PlaysBackwardsToItsStartWithoutCompletingAgain) {
    Engine::Node& node = AddNode();
    node.transform.rotation = 10.0f;
    int completed = 0;
    Engine::Tween t =
        Tweens().Rotate(node, 90.0f, 0.5f).SetEase(Ease::Linear).SetAutoKill(false).OnComplete([&] { ++completed; });
    StepFrames(40);
    EXPECT_EQ(node.transform.rotation, 90.0f);
    EXPECT_TRUE(t.IsAlive());
    EXPECT_TRUE(t.IsComplete());
    t.PlayBackwards();
    StepFrames(15);
    EXPECT_NEAR(node.transform.rotation, 50.0f, 0.5f);
    StepFrames(20);
    EXPECT_EQ(node.transform.rotation, 10.0f);
    EXPECT_FALSE(t.IsPlaying());
    EXPECT_EQ(completed, 1);
    t.PlayForward();
    StepFrames(31);
    EXPECT_EQ(node.transform.rotation, 90.0f);
    EXPECT_EQ(completed, 2);
}

TEST_F(TweenTest, SequencePausesAndPlaysBackwardsThroughItsParts) {
    Engine::Node& node = AddNode();
    int callbacks = 0;
    Engine::Tween seq = Tweens().Sequence(node);
    seq.Append(Tweens().Move(node, {30, 0}, 0.25f).SetEase(Ease::Linear))
        .AppendCallback([&] { ++callbacks; })
        .Append(Tweens().Move(node, {30, 60}, 0.25f).SetEase(Ease::Linear))
        .SetAutoKill(false);
    StepFrames(20);  // 1/3 s: into the second move
    seq.Pause();
    const Vec2 paused = node.transform.position;
    EXPECT_NEAR(paused.y, 20.0f, 0.5f);
    StepFrames(10);
    EXPECT_EQ(node.transform.position, paused);
    seq.PlayBackwards();
    StepFrames(10);  // back to 1/6 s: inside the first move, the second one at its start
    EXPECT_NEAR(node.transform.position.x, 20.0f, 0.5f);
    EXPECT_NEAR(node.transform.position.y, 0.0f, 0.01f);
    StepFrames(20);
    EXPECT_EQ(node.transform.position, (Vec2{0, 0}));
    EXPECT_FALSE(seq.IsPlaying());
    seq.PlayForward();
    StepFrames(40);
    EXPECT_EQ(node.transform.position, (Vec2{30, 60}));
    EXPECT_EQ(callbacks, 2);  // once per pass over it going forward
    EXPECT_TRUE(seq.IsComplete());
}

TEST_F(TweenTest, RestartGoesBackToTheStartDelayIncluded) {
    Engine::Node& node = AddNode();
    Engine::Tween t = Tweens().Move(node, {60, 0}, 0.5f).SetEase(Ease::Linear).SetDelay(0.25f).SetAutoKill(false);
    StepFrames(60);
    EXPECT_EQ(node.transform.position.x, 60.0f);
    t.Restart();
    EXPECT_EQ(node.transform.position.x, 0.0f);
    StepFrames(15);
    EXPECT_EQ(node.transform.position.x, 0.0f);
    StepFrames(15);
    EXPECT_NEAR(node.transform.position.x, 30.0f, 0.5f);
}

TEST_F(TweenTest, SequencePlaysPartsInOrderWithJoinsIntervalsAndCallbacks) {
    Engine::Node& node = AddNode();
    std::vector<std::string> events;
    Engine::Tween seq = Tweens().Sequence(node);
    seq.Append(Tweens().Move(node, {100, 0}, 0.5f).SetEase(Ease::Linear))
        .Join(Tweens().Fade(node, 0.0f, 0.25f).SetEase(Ease::Linear))
        .AppendCallback([&] { events.push_back("moved"); })
        .AppendInterval(0.25f)
        .Append(
            Tweens().Move(node, {100, 200}, 0.5f).SetEase(Ease::Linear).OnComplete([&] { events.push_back("second"); }))
        .AppendCallback([&] { events.push_back("end callback"); })
        .OnComplete([&] { events.push_back("sequence"); });
    StepFrames(15);  // 0.25 s
    EXPECT_NEAR(node.transform.position.x, 50.0f, 0.5f);
    EXPECT_NEAR(node.alpha, 0.0f, 0.01f);
    StepFrames(15);  // 0.5 s: first part done
    EXPECT_NEAR(node.transform.position.x, 100.0f, 0.01f);
    EXPECT_EQ(events, (std::vector<std::string>{"moved"}));
    StepFrames(15);  // interval: nothing moves
    EXPECT_NEAR(node.transform.position.y, 0.0f, 0.01f);
    StepFrames(15);  // 1.0 s: half of the second move
    EXPECT_NEAR(node.transform.position.y, 100.0f, 1.0f);
    StepFrames(16);
    EXPECT_EQ(node.transform.position, (Vec2{100, 200}));
    EXPECT_EQ(events, (std::vector<std::string>{"moved", "second", "end callback", "sequence"}));
    EXPECT_FALSE(seq.IsAlive());
    EXPECT_EQ(Tweens().ActiveCount(), 0u);  // its parts die with it
}

TEST_F(TweenTest, SequenceKilledWithCompletionSetsEveryPartsEndState) {
    Engine::Node& node = AddNode();
    int callbacks = 0;
    Engine::Tween seq = Tweens().Sequence(node);
    seq.Append(Tweens().Move(node, {10, 0}, 1.0f)).Append(Tweens().Move(node, {10, 30}, 1.0f)).AppendCallback([&] {
        ++callbacks;
    });
    StepFrames(10);
    seq.Kill(true);
    EXPECT_EQ(node.transform.position, (Vec2{10, 30}));
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(Tweens().ActiveCount(), 0u);
}

TEST_F(TweenTest, SequenceLoopsRestartFromTheFirstPart) {
    Engine::Node& node = AddNode();
    int callbacks = 0;
    Engine::Tween seq = Tweens().Sequence(node);
    seq.Append(Tweens().Move(node, {30, 0}, 0.25f).SetEase(Ease::Linear))
        .Append(Tweens().Move(node, {30, 30}, 0.25f).SetEase(Ease::Linear))
        .AppendCallback([&] { ++callbacks; })
        .SetLoops(2);
    StepFrames(38);  // 0.633 s: second round, first part at 0.133 / 0.25
    EXPECT_EQ(callbacks, 1);
    EXPECT_NEAR(node.transform.position.x, 16.0f, 0.6f);
    EXPECT_NEAR(node.transform.position.y, 0.0f, 0.01f);
    StepFrames(30);
    EXPECT_EQ(callbacks, 2);
    EXPECT_EQ(node.transform.position, (Vec2{30, 30}));
}

TEST_F(TweenTest, AppendNeedsALiveSequence) {
    Engine::Node& node = AddNode();
    Engine::LogCapture capture;
    Engine::Tween plain = Tweens().Fade(node, 0.0f, 1.0f);
    plain.Append(Tweens().Fade(node, 1.0f, 1.0f));
    EXPECT_TRUE(capture.Contains(Engine::LogLevel::Error, "sequence"));
    Engine::Tween seq = Tweens().Sequence(node);
    Engine::Tween part = Tweens().Fade(node, 1.0f, 1.0f);
    seq.Append(part);
    capture.Clear();
    Tweens().Sequence(node).Append(part);  // already in a sequence
    EXPECT_EQ(capture.Count(Engine::LogLevel::Error), 1);
}

TEST_F(TweenTest, TweenWaitsWhileItsNodeIsInactiveAndDiesWithIt) {
    Engine::Node& node = AddNode();
    int completed = 0;
    Engine::Tween t = Tweens().Move(node, {60, 0}, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++completed; });
    StepFrames(30);
    node.SetActive(false);
    StepFrames(30);
    const float paused = node.transform.position.x;
    EXPECT_NEAR(paused, 30.0f, 0.5f);
    node.SetActive(true);
    StepFrames(10);
    EXPECT_GT(node.transform.position.x, paused);
    node.Destroy();
    StepFrames(60);
    EXPECT_FALSE(t.IsAlive());
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(Tweens().ActiveCount(), 0u);
}

TEST_F(TweenTest, GameTimeScaleStopsTweensUnlessTheyIgnoreIt) {
    Engine::Node& node = AddNode();
    float scaled = 0.0f, unscaled = 0.0f;
    Tweens().Value(node, 0, 1, 1.0f, [&](float v) { scaled = v; }).SetEase(Ease::Linear);
    Tweens().Value(node, 0, 1, 1.0f, [&](float v) { unscaled = v; }).SetEase(Ease::Linear).SetIgnoreTimeScale(true);
    world.GetTime().SetTimeScale(0.0f);
    StepFrames(30);
    EXPECT_EQ(scaled, 0.0f);
    EXPECT_NEAR(unscaled, 0.5f, EPS);
}

TEST_F(TweenTest, DelayedCallAndTweensMadeInCallbacks) {
    Engine::Node& node = AddNode();
    std::vector<int> frames;
    Engine::Tween inner;
    Tweens().DelayedCall(node, 0.5f, [&] {
        frames.push_back(static_cast<int>(world.GetTime().FrameCount()));
        inner =
            Tweens().DelayedCall(node, 0.0f, [&] { frames.push_back(static_cast<int>(world.GetTime().FrameCount())); });
    });
    StepFrames(40);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], 30);  // 0.5 s of game time: frame 30
    EXPECT_EQ(frames[1], 31);  // made during the tween phase: first advances next frame
}

TEST_F(TweenTest, KillAllKillsTheNodesTweens) {
    Engine::Node& a = AddNode("a");
    Engine::Node& b = AddNode("b");
    Engine::Tween ta = Tweens().Fade(a, 0, 1);
    Engine::Tween tb = Tweens().Fade(b, 0, 1);
    Tweens().KillAll(a, true);
    EXPECT_EQ(a.alpha, 0.0f);
    EXPECT_FALSE(ta.IsAlive());
    EXPECT_TRUE(tb.IsAlive());
}

}  // namespace
