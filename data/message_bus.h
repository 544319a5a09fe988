#pragma once
// The game's in-process publish/subscribe channel. Services and screens announce changes of shared state
// (lives, diamonds, play records, saved data, language, the life countdown, the start of a song) without
// knowing who listens; listeners subscribe a handler per message type.
//
// Delivery. Annouce queues a message; the bus's delivery routine, resumed once per frame in the routine
// phase, delivers queued messages oldest first while less than MAX_FRAME_TIME of real time (since process
// start) has passed in that frame's pass. The time is read before each message, so the first message of
// a pass always goes out and a slow handler only defers the rest of the queue to the next frames, in
// order. Messages announced during a pass (by handlers) wait for the next pass. AnnouceHighPriorityMessage
// and SendMessage(message, true) deliver at once, inside the call.
//
// Handlers of one type run in subscription order; subscribing the same handler twice runs it twice.
// Subscribe answers a token that unsubscribes when it is destroyed or reset (and never touches a bus that
// is gone). During a delivery: a handler subscribed for the type being delivered runs in that same
// delivery; a handler unsubscribed is not called again, and the handlers after it still run.
// A handler that throws is logged as an error and delivery goes on with the next handler and message.
//
// Main thread only. Messages announced before Initialize wait in the queue until the routine runs.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "data/message.h"
#include "data/message_queue.h"
#include "engine/routine.h"
#include "engine/service.h"
#include "engine/signal.h"

namespace Kesto::Utils {

class MessageBus final : public Engine::Service<MessageBus> {
public:
    using Handler = std::function<void(const Message&)>;

    // Delivery budget of one frame's pass, in real seconds.
    static constexpr float MAX_FRAME_TIME = 1.0f / 60.0f;

    MessageBus();
    ~MessageBus() override;

    // Starts the delivery routine on the bus's node. Called once by the start-up sequence; later calls
    // do nothing.
    void Initialize();
    bool IsInitialized() const { return initialized; }

    [[nodiscard]] Engine::Subscription Subscribe(MessageBusType type, Handler handler);
    // `method` of `target`; Unsubscribe with the same pair removes its first registration.
    template <typename T>
    [[nodiscard]] Engine::Subscription Subscribe(MessageBusType type, T& target, void (T::*method)(const Message&)) {
        return Add(
            type, [&target, method](const Message& m) { (target.*method)(m); }, KeyOf(target, method));
    }
    // Removes the first registration of (`target`, `method`) for `type`; unknown pairs are ignored.
    template <typename T>
    void Unsubscribe(MessageBusType type, T& target, void (T::*method)(const Message&)) {
        listeners->RemoveFirst(type, KeyOf(target, method));
    }

    // `immidiately` true: delivered now; false: queued for the delivery routine.
    void SendMessage(Message message, bool immidiately);
    void SendMessage(std::shared_ptr<Message> message, bool immidiately);
    // Calls every handler of message.messageType now; a type nobody listens to is dropped silently.
    void DispatchMessage(const Message& message);

    // Queues `message` on the current world's bus: the entry point every announcer uses.
    static void Annouce(Message message);
    static void Annouce(std::shared_ptr<Message> message);
    // Delivers `message` on the current world's bus at once, bypassing the queue.
    static void AnnouceHighPriorityMessage(const Message& message);

    // Queued messages not yet delivered.
    std::size_t PendingCount() const { return normalMSGs.Size(); }
    // Real time at which the current (or last) frame's delivery pass began.
    double LastBreakTime() const { return lastBreakTime; }

private:
    // Identity of a member-function handler: target object, method and class.
    struct HandlerKey {
        const void* target = nullptr;
        std::array<unsigned char, 2 * sizeof(void*)> method{};
        const std::type_info* owner = nullptr;
        bool operator==(const HandlerKey& o) const {
            return target == o.target && method == o.method &&
                   (owner == o.owner || (owner && o.owner && *owner == *o.owner));
        }
    };
    template <typename T>
    static HandlerKey KeyOf(T& target, void (T::*method)(const Message&)) {
        static_assert(sizeof(method) <= sizeof(HandlerKey::method));
        HandlerKey key;
        key.target = &target;
        std::memcpy(key.method.data(), &method, sizeof(method));
        key.owner = &typeid(T);
        return key;
    }

    struct Slot {
        std::uint64_t id = 0;
        Handler handler;
        HandlerKey key;  // target null for plain callables
        bool active = true;
    };
    // Shared with the tokens, which hold it weakly. Slots are heap-stable, so a handler that subscribes
    // (growing the list) keeps running in place; removed slots are erased once no delivery is running.
    struct Listeners {
        std::unordered_map<MessageBusType, std::vector<std::unique_ptr<Slot>>> byType;
        std::uint64_t nextId = 1;
        int delivering = 0;
        bool dirty = false;
        void Remove(MessageBusType type, std::uint64_t id);
        void RemoveFirst(MessageBusType type, const HandlerKey& key);
        void Deactivate(Slot& slot);
        void Compact();
    };

    Engine::Subscription Add(MessageBusType type, Handler handler, HandlerKey key);
    Engine::Routine ProcessMessage();
    void DeliverPass();

    std::shared_ptr<Listeners> listeners;
    MessageQueue normalMSGs{25};
    double lastBreakTime = 0.0;
    bool initialized = false;
};

}  // namespace Kesto::Utils
