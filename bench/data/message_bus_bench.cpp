// Queued delivery throughput of the event bus against its per-frame budget: how many queued messages
// one frame's pass delivers, expressed per second of budget (MAX_FRAME_TIME). The game needs at least
// 1,000,000 per second; `ratio_to_required` is the measured rate over that figure.
#include <benchmark/benchmark.h>

#include <memory>

#include "data/message_bus.h"
#include "engine/clock.h"
#include "engine/world.h"

namespace {

using Kesto::Utils::Message;
using Kesto::Utils::MessageBus;
using Kesto::Utils::MessageBusType;

constexpr double REQUIRED_PER_SECOND = 1'000'000.0;

// Each delivered message queues one more, so the queue never runs dry and every pass is bound by the
// budget, as in a burst of announcements. Half the traffic is a shared instance, half small payloads.
void BM_QueuedDeliveryPerBudgetSecond(benchmark::State& state) {
    Engine::SteadyClock clock;
    Engine::WorldOptions options;
    options.clock = &clock;
    Engine::World world(options);
    MessageBus& bus = MessageBus::Instance();
    bus.Initialize();
    const auto backlog = static_cast<std::size_t>(state.range(0));

    long delivered = 0;
    auto shared = std::make_shared<Message>(MessageBusType::LifeChanged);
    auto onLife = bus.Subscribe(MessageBusType::LifeChanged, [&](const Message&) {
        ++delivered;
        bus.SendMessage(shared, false);
    });
    auto onCountdown = bus.Subscribe(MessageBusType::TimeLifeCountDown, [&](const Message& m) {
        ++delivered;
        bus.SendMessage(Message(MessageBusType::TimeLifeCountDown, *m.Data<int>() + 1), false);
    });
    for (std::size_t i = 0; i < backlog; ++i) {
        if (i % 2)
            MessageBus::Annouce(shared);
        else
            MessageBus::Annouce(Message(MessageBusType::TimeLifeCountDown, 0));
    }
    world.Step(1.0f / 60.0f);  // warm-up pass

    long passes = 0;
    delivered = 0;
    for (auto _ : state) {
        world.Step(1.0f / 60.0f);
        ++passes;
    }
    if (static_cast<std::size_t>(delivered) >= static_cast<std::size_t>(passes) * backlog)
        state.SkipWithError("every pass emptied its backlog: raise the backlog to measure the budget");
    const double perBudgetSecond =
        static_cast<double>(delivered) / (static_cast<double>(passes) * MessageBus::MAX_FRAME_TIME);
    state.counters["delivered_per_pass"] = static_cast<double>(delivered) / static_cast<double>(passes);
    state.counters["delivered_per_budget_second"] = perBudgetSecond;
    state.counters["ratio_to_required"] = perBudgetSecond / REQUIRED_PER_SECOND;
}
BENCHMARK(BM_QueuedDeliveryPerBudgetSecond)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace

BENCHMARK_MAIN();
