#pragma once
// Typed events with subscription tokens: a Subscription unsubscribes when it goes out of scope.
// Emitting while handlers subscribe or unsubscribe is safe: handlers added during an emission are not
// called by it, handlers removed during it are not called after their removal.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Engine {

class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> unsubscribe) : release(std::move(unsubscribe)) {}
    Subscription(Subscription&& o) noexcept : release(std::exchange(o.release, nullptr)) {}
    Subscription& operator=(Subscription&& o) noexcept {
        if (this != &o) {
            Reset();
            release = std::exchange(o.release, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { Reset(); }

    void Reset() {
        if (release) std::exchange(release, nullptr)();
    }
    bool IsActive() const { return static_cast<bool>(release); }

private:
    std::function<void()> release;
};

template <typename... Args>
class Signal {
public:
    using Handler = std::function<void(Args...)>;

    Signal() : state(std::make_shared<State>()) {}
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    [[nodiscard]] Subscription Subscribe(Handler handler) {
        const std::uint64_t id = state->nextId++;
        state->slots.push_back({id, std::make_shared<Handler>(std::move(handler))});
        std::weak_ptr<State> weak = state;
        return Subscription([weak, id] {
            if (auto s = weak.lock()) s->Remove(id);
        });
    }

    void Emit(Args... args) const {
        State& s = *state;
        const std::size_t count = s.slots.size();
        ++s.emitting;
        for (std::size_t i = 0; i < count && i < s.slots.size(); ++i) {
            // Hold the handler while it runs: it may subscribe (reallocating slots) or unsubscribe itself.
            if (std::shared_ptr<Handler> h = s.slots[i].handler) (*h)(args...);
        }
        if (--s.emitting == 0 && s.dirty) s.Compact();
    }
    std::size_t HandlerCount() const {
        std::size_t n = 0;
        for (const auto& slot : state->slots) n += static_cast<bool>(slot.handler);
        return n;
    }

private:
    struct Slot {
        std::uint64_t id;
        std::shared_ptr<Handler> handler;
    };
    struct State {
        std::vector<Slot> slots;
        std::uint64_t nextId = 1;
        int emitting = 0;
        bool dirty = false;
        void Remove(std::uint64_t id) {
            for (auto& slot : slots)
                if (slot.id == id) slot.handler.reset();
            dirty = true;
            if (emitting == 0) Compact();
        }
        void Compact() {
            std::erase_if(slots, [](const Slot& slot) { return !slot.handler; });
            dirty = false;
        }
    };
    std::shared_ptr<State> state;
};

}  // namespace Engine
