// One frame of a busy world: 1,000 nodes with a small component each (update and a sprite), 200 running
// routines and 100 running tweens. The frame budget for the engine's own work is 0.5 ms; the
// "budget_ratio" counter is the measured frame time divided by it.

#include <benchmark/benchmark.h>

#include <vector>

#include "engine/draw_context.h"
#include "engine/routine.h"
#include "engine/tween.h"
#include "engine/world.h"

namespace {

constexpr double FRAME_BUDGET_SECONDS = 0.5e-3;

class Drifter : public Engine::Component {
public:
    float phase = 0.0f;
    void Update(float deltaTime) override {
        phase += deltaTime;
        if (phase > 1.0f) phase -= 1.0f;
    }
    void Draw(Engine::DrawContext& context) override { context.Sprite(0, {20, 20}, Engine::Color::White()); }

    Engine::Routine Blink(float seconds) {
        for (;;) {
            co_await Engine::Wait{seconds};
            GetNode().alpha = 1.0f - GetNode().alpha;
            co_await Engine::NextFrame{};
        }
    }
};

void WorldStep(benchmark::State& state) {
    Engine::World world;
    world.RegisterScene("Bench", [](Engine::Node& root) {
        std::vector<Drifter*> drifters;
        for (int group = 0; group < 10; ++group) {
            Engine::Node& parent = root.AddChild("group");
            for (int i = 0; i < 99; ++i) {
                Engine::Node& node = parent.AddChild("node");
                node.transform.position = {static_cast<float>(i * 10), static_cast<float>(group * 150)};
                drifters.push_back(&node.AddComponent<Drifter>());
            }
            drifters.push_back(&parent.AddComponent<Drifter>());
        }
        for (int i = 0; i < 200; ++i) drifters[i * 5]->StartRoutine(drifters[i * 5]->Blink(0.1f + 0.01f * (i % 30)));
        for (int i = 0; i < 100; ++i) {
            Engine::Node& node = drifters[i * 7 + 3]->GetNode();
            node.GetWorld().Tweens().Move(node, {500, 900}, 0.5f + 0.01f * i).SetLoops(-1, Engine::LoopType::Yoyo);
        }
    });
    world.LoadScene("Bench");
    for (int i = 0; i < 120; ++i) world.Step();

    for (auto _ : state) world.Step();

    state.counters["frame_us"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-6,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["budget_ratio"] = benchmark::Counter(static_cast<double>(state.iterations()) * FRAME_BUDGET_SECONDS,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(WorldStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
