#include "data/message_bus.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/clock.h"
#include "engine/log.h"
#include "engine/world.h"

namespace Kesto::Utils {
namespace {

using Type = MessageBusType;

class MessageBusTest : public ::testing::Test {
protected:
    MessageBusTest() : bus(MessageBus::Instance()), clock(*world.OwnFakeClock()) { bus.Initialize(); }

    // Records every delivery of `type` as "<type value>:<int payload or ->".
    Engine::Subscription Record(Type type) {
        return bus.Subscribe(type, [this](const Message& m) {
            const int* value = m.Data<int>();
            seen.push_back(std::to_string(static_cast<int>(m.messageType)) + ":" +
                           (value ? std::to_string(*value) : "-"));
        });
    }

    Engine::World world;
    MessageBus& bus;
    Engine::FakeClock& clock;
    std::vector<std::string> seen;
};

TEST_F(MessageBusTest, QueuedMessagesArriveInAnnouncementOrderAtTheNextPass) {
    auto life = Record(Type::LifeChanged);
    auto diamond = Record(Type::DiamondChanged);
    MessageBus::Annouce(Message(Type::LifeChanged, 1));
    MessageBus::Annouce(Message(Type::DiamondChanged, 2));
    MessageBus::Annouce(Message(Type::LifeChanged, 3));
    EXPECT_TRUE(seen.empty()) << "queued messages must not be delivered inside the announcing call";
    world.Step();
    EXPECT_EQ(seen, (std::vector<std::string>{"13:1", "14:2", "13:3"}));
    world.Step();
    EXPECT_EQ(seen.size(), 3u) << "a message is delivered once";
}

// A handler's announcement waits for a later pass, behind everything queued before it.
TEST_F(MessageBusTest, MessagesAnnouncedDuringAPassWaitForTheNextPass) {
    auto recorder = Record(Type::DiamondChanged);
    auto chain = bus.Subscribe(Type::LifeChanged, [&](const Message&) {
        seen.push_back("life");
        MessageBus::Annouce(Message(Type::DiamondChanged, 9));
    });
    MessageBus::Annouce(Message(Type::LifeChanged));
    MessageBus::Annouce(Message(Type::DiamondChanged, 1));
    world.Step();
    EXPECT_EQ(seen, (std::vector<std::string>{"life", "14:1"}));
    world.Step();
    EXPECT_EQ(seen, (std::vector<std::string>{"life", "14:1", "14:9"}));
}

// An announcement made in a component's Update precedes the routine phase: same frame.
TEST_F(MessageBusTest, AnnouncementBeforeThisFramesPassIsDeliveredThisFrame) {
    struct Announcer : Engine::Component {
        void Update(float) override { MessageBus::Annouce(Message(MessageBusType::PlaySongAction)); }
    };
    auto recorder = Record(Type::PlaySongAction);
    Engine::Node& node = world.Root().AddChild("announcer");
    node.AddComponent<Announcer>();
    world.Step();
    EXPECT_EQ(seen, (std::vector<std::string>{"33:-"}));
}

struct BudgetCase {
    double handlerSeconds;
    int messages;
    std::vector<int> deliveredPerFrame;
};

class MessageBusBudgetTest : public MessageBusTest, public ::testing::WithParamInterface<BudgetCase> {};

// Real time is read before each message: the first message of a pass always goes out, later ones only
// while less than MAX_FRAME_TIME has passed; the rest follow in the next frames, still in order.
TEST_P(MessageBusBudgetTest, SlowHandlersDeferTheRestOfTheQueueInOrder) {
    const BudgetCase& c = GetParam();
    std::vector<int> order;
    auto slow = bus.Subscribe(Type::UserDataChanged, [&](const Message& m) {
        order.push_back(*m.Data<int>());
        clock.Advance(c.handlerSeconds);
    });
    world.GetTime().SetTimeScale(0.0f);  // the budget is real time: a stopped game changes nothing
    for (int i = 0; i < c.messages; ++i) MessageBus::Annouce(Message(Type::UserDataChanged, i));
    std::vector<int> perFrame;
    while (bus.PendingCount() > 0 && perFrame.size() < 100) {
        const std::size_t before = order.size();
        world.Step();
        perFrame.push_back(static_cast<int>(order.size() - before));
    }
    EXPECT_EQ(perFrame, c.deliveredPerFrame) << "handler time " << c.handlerSeconds;
    for (int i = 0; i < static_cast<int>(order.size()); ++i) ASSERT_EQ(order[i], i);
}

INSTANTIATE_TEST_SUITE_P(Budgets, MessageBusBudgetTest,
                         ::testing::Values(BudgetCase{0.005, 10, {4, 4, 2}},  // fourth starts at 15 ms
                                           BudgetCase{0.050, 3, {1, 1, 1}},   // one overrunning handler
                                           BudgetCase{0.0, 500, {500}}));     // instant handlers: all

TEST_F(MessageBusTest, DuplicateSubscriptionsRunTwiceAndUnsubscribeRemovesOne) {
    struct Listener {
        int calls = 0;
        void OnLife(const Message&) { ++calls; }
        void OnOther(const Message&) { ++calls; }
    } listener, other;
    auto first = bus.Subscribe(Type::LifeChanged, listener, &Listener::OnLife);
    auto second = bus.Subscribe(Type::LifeChanged, listener, &Listener::OnLife);
    bus.DispatchMessage(Message(Type::LifeChanged));
    EXPECT_EQ(listener.calls, 2);

    bus.Unsubscribe(Type::LifeChanged, other, &Listener::OnLife);        // another target: ignored
    bus.Unsubscribe(Type::LifeChanged, listener, &Listener::OnOther);    // another method: ignored
    bus.Unsubscribe(Type::DiamondChanged, listener, &Listener::OnLife);  // another type: ignored
    bus.Unsubscribe(Type::LifeChanged, listener, &Listener::OnLife);
    bus.DispatchMessage(Message(Type::LifeChanged));
    EXPECT_EQ(listener.calls, 3);

    // Unsubscribe took the first registration: its token must not take the other one with it.
    first.Reset();
    bus.DispatchMessage(Message(Type::LifeChanged));
    EXPECT_EQ(listener.calls, 4);
    second.Reset();
    bus.DispatchMessage(Message(Type::LifeChanged));
    EXPECT_EQ(listener.calls, 4);
}

// Removing handlers while a message is being delivered: the removed one is not called again and no
// other handler of that delivery is skipped.
TEST_F(MessageBusTest, UnsubscribingDuringDeliverySkipsOnlyTheRemovedHandler) {
    std::vector<std::string> calls;
    Engine::Subscription a, b, c;
    a = bus.Subscribe(Type::LifeChanged, [&](const Message&) {
        calls.push_back("a");
        a.Reset();  // itself
    });
    b = bus.Subscribe(Type::LifeChanged, [&](const Message&) {
        calls.push_back("b");
        c.Reset();  // a later handler
    });
    c = bus.Subscribe(Type::LifeChanged, [&](const Message&) { calls.push_back("c"); });
    auto d = bus.Subscribe(Type::LifeChanged, [&](const Message&) { calls.push_back("d"); });
    MessageBus::Annouce(Message(Type::LifeChanged));
    MessageBus::Annouce(Message(Type::LifeChanged));
    world.Step();
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "d", "b", "d"}));
}

TEST_F(MessageBusTest, HandlersSubscribedDuringDeliveryOfTheirTypeRunInThatDelivery) {
    std::vector<Engine::Subscription> added;
    int lateCalls = 0;
    auto first = bus.Subscribe(Type::LifeChanged, [&](const Message&) {
        // Enough to make the handler list grow while this handler runs.
        for (int i = 0; i < 64 && added.size() < 64; ++i)
            added.push_back(bus.Subscribe(Type::LifeChanged, [&](const Message&) { ++lateCalls; }));
        added.push_back(bus.Subscribe(Type::DiamondChanged, [](const Message&) {}));
    });
    bus.DispatchMessage(Message(Type::LifeChanged));
    EXPECT_EQ(lateCalls, 64);
    bus.DispatchMessage(Message(Type::LifeChanged));
    EXPECT_EQ(lateCalls, 128);
}

TEST_F(MessageBusTest, SharedInstanceIsReadAtDeliveryAndOwnMessagesKeepTheirPayload) {
    auto recorder = Record(Type::TimeLifeCountDown);
    auto countdown = std::make_shared<Message>(Type::TimeLifeCountDown, 5);
    MessageBus::Annouce(countdown);
    countdown->data = 4;
    MessageBus::Annouce(countdown);
    MessageBus::Annouce(Message(Type::TimeLifeCountDown, 7));
    countdown->data = 3;
    world.Step();
    EXPECT_EQ(seen, (std::vector<std::string>{"17:3", "17:3", "17:7"}));
}

TEST_F(MessageBusTest, PayloadsOfTheCatalogue) {
    std::string language;
    const bool* watched = nullptr;
    bool watchedValue = false;
    auto lang = bus.Subscribe(Type::LanguageChanged, [&](const Message& m) {
        ASSERT_NE(m.Data<std::string>(), nullptr);
        language = *m.Data<std::string>();
    });
    auto reward = bus.Subscribe(Type::RewardVideoDiamond, [&](const Message& m) {
        watched = m.Data<bool>();
        if (watched) watchedValue = *watched;
    });
    bus.DispatchMessage(Message(Type::LanguageChanged, "日本語"));
    bus.DispatchMessage(Message(Type::RewardVideoDiamond, true));
    EXPECT_EQ(language, "日本語");
    EXPECT_NE(watched, nullptr);
    EXPECT_TRUE(watchedValue);
    EXPECT_FALSE(Message(Type::LifeChanged).HasData());
    EXPECT_EQ(MessageBusTypeName(Type::OnMeDieOnline), "OnMeDieOnline");
    EXPECT_EQ(MessageBusTypeName(static_cast<Type>(19)), "unassigned");
}

TEST_F(MessageBusTest, ImmediateDeliveryHappensInsideTheCall) {
    auto recorder = Record(Type::RewardVideoDiamond);
    MessageBus::AnnouceHighPriorityMessage(Message(Type::RewardVideoDiamond, 1));
    EXPECT_EQ(seen, (std::vector<std::string>{"34:1"}));
    bus.SendMessage(Message(Type::RewardVideoDiamond, 2), true);
    bus.SendMessage(std::make_shared<Message>(Type::RewardVideoDiamond, 3), true);
    EXPECT_EQ(seen, (std::vector<std::string>{"34:1", "34:2", "34:3"}));
    EXPECT_EQ(bus.PendingCount(), 0u);
}

TEST_F(MessageBusTest, AThrowingHandlerIsLoggedAndDeliveryGoesOn) {
    Engine::LogCapture log;
    auto thrower = bus.Subscribe(Type::LifeChanged, [](const Message&) { throw std::runtime_error("boom"); });
    auto recorder = Record(Type::LifeChanged);
    MessageBus::Annouce(Message(Type::LifeChanged, 1));
    MessageBus::Annouce(Message(Type::LifeChanged, 2));
    world.Step();
    EXPECT_EQ(seen, (std::vector<std::string>{"13:1", "13:2"}));
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "LifeChanged: boom"));
    MessageBus::Annouce(Message(Type::LifeChanged, 3));
    world.Step();
    EXPECT_EQ(seen.back(), "13:3") << "the delivery routine must survive a failing handler";
}

TEST_F(MessageBusTest, UnheardTypesAreDroppedSilently) {
    Engine::LogCapture log;
    auto recorder = Record(Type::LifeChanged);
    MessageBus::Annouce(Message(Type::XPChanged));
    MessageBus::Annouce(Message(Type::LifeChanged, 1));
    world.Step();
    EXPECT_EQ(seen, (std::vector<std::string>{"13:1"}));
    EXPECT_EQ(bus.PendingCount(), 0u);
    EXPECT_TRUE(log.Lines().empty());
}

TEST(MessageBusLifetime, MessagesAnnouncedBeforeInitializeWaitForTheRoutine) {
    Engine::World world;
    int calls = 0;
    auto sub = MessageBus::Instance().Subscribe(MessageBusType::GameDataChanged, [&](const Message&) { ++calls; });
    MessageBus::Annouce(Message(MessageBusType::GameDataChanged));
    world.Step();
    EXPECT_EQ(calls, 0) << "no delivery before Initialize";
    MessageBus::Instance().Initialize();
    MessageBus::Instance().Initialize();  // a second call must not start a second routine
    world.Step();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(MessageBus::Instance().GetNode().Name(), "MessageBus");
    EXPECT_EQ(MessageBus::Instance().GetNode().Parent(), &world.PersistentRoot());
}

TEST(MessageBusLifetime, DeliveryGoesOnAcrossSceneLoads) {
    Engine::World world;
    world.RegisterScene("Home", [](Engine::Node&) {});
    world.RegisterScene("MainGame", [](Engine::Node&) {});
    MessageBus& bus = MessageBus::Instance();
    bus.Initialize();
    int calls = 0;
    auto sub = bus.Subscribe(MessageBusType::PlaySongAction, [&](const Message&) { ++calls; });
    world.LoadScene("Home");
    world.Step();
    world.LoadScene("MainGame");
    world.Step();
    MessageBus::Annouce(Message(MessageBusType::PlaySongAction));
    world.Step();
    EXPECT_EQ(&MessageBus::Instance(), &bus);
    EXPECT_EQ(calls, 1);
}

TEST(MessageBusLifetime, TokensOutlivingTheBusAreHarmless) {
    Engine::Subscription survivor;
    {
        Engine::World world;
        survivor = MessageBus::Instance().Subscribe(MessageBusType::LifeChanged, [](const Message&) {});
    }
    EXPECT_TRUE(survivor.IsActive());
    survivor.Reset();  // the bus is gone: nothing to do, nothing to crash
    EXPECT_FALSE(survivor.IsActive());
}

}  // namespace
}  // namespace Kesto::Utils
