// The bus's steady state allocates nothing per message: announcing (shared instances and small
// payloads) and delivering reuse the queue's ring and the handler lists.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "data/message_bus.h"
#include "engine/world.h"

namespace {
std::atomic<long> allocations{0};
}

// The replacements below pair malloc with free; g++ cannot see that once they are inlined.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace Kesto::Utils {
namespace {

TEST(MessageBusAllocation, SteadyStateAnnounceAndDeliveryAllocateNothing) {
    Engine::World world;
    MessageBus& bus = MessageBus::Instance();
    bus.Initialize();
    long sum = 0;
    auto life = bus.Subscribe(MessageBusType::LifeChanged, [&](const Message&) { ++sum; });
    auto countdown = bus.Subscribe(MessageBusType::TimeLifeCountDown, [&](const Message& m) { sum += *m.Data<int>(); });
    auto shared = std::make_shared<Message>(MessageBusType::LifeChanged);

    auto burst = [&] {
        for (int i = 0; i < 200; ++i) {
            MessageBus::Annouce(shared);
            MessageBus::Annouce(Message(MessageBusType::TimeLifeCountDown, i));
        }
    };
    burst();  // the ring grows to its working size here
    world.Step();
    world.Step();
    const long frameBaseline = [&] {
        const long before = allocations.load();
        world.Step();
        return allocations.load() - before;
    }();

    const long before = allocations.load();
    burst();
    const long afterAnnounce = allocations.load();
    world.Step();
    const long afterDelivery = allocations.load();
    EXPECT_EQ(afterAnnounce - before, 0) << "announcing allocated";
    EXPECT_EQ(afterDelivery - afterAnnounce, frameBaseline) << "delivering 400 messages allocated beyond an idle frame";
    EXPECT_EQ(bus.PendingCount(), 0u);
    EXPECT_EQ(sum, 2 * (200 + 199 * 200 / 2));
}

}  // namespace
}  // namespace Kesto::Utils
