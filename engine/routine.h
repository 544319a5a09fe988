#pragma once
// Timed routines: C++20 coroutines that the world's scheduler resumes once per frame.
//
//   Engine::Routine Blink(int times) {            // parameters by value
//       for (int i = 0; i < times; ++i) {
//           co_await Engine::Wait{0.5f};           // game time: stops while the game is paused
//           co_await Engine::NextFrame{};
//       }
//       co_await Engine::WaitRealtime{1.0f};       // real time: runs on while paused
//       co_await Engine::WaitUntil{[this] { return ready; }};
//       co_await OtherRoutine();                   // runs a nested routine to its end
//   }
//   node.StartRoutine(Blink(3));
//
// Rules: a routine belongs to a node (and optionally the component that started it) and is destroyed
// when that node is deactivated or destroyed, or the component removed; destroying a suspended routine
// runs its locals' destructors. Creating a Routine runs nothing: the body first runs when the scheduler
// resumes it, which StartRoutine does at once, up to the first suspension; later resumptions happen in
// the routine phase of later frames (at most once per frame, never in the frame the routine suspended).
// Only the scheduler resumes or destroys a started routine. A routine that throws logs the error and
// ends, together with every routine awaiting it. Prefer member functions to capturing lambdas as
// coroutines, and build awaitables in a named local rather than inside a co_await expression that also
// creates a capturing lambda.

#include "engine/coroutine.h"
#include <cstdint>
#include <functional>
#include <utility>

namespace Engine {

class Scheduler;

// What the innermost running coroutine of a scheduled routine is waiting for.
struct RoutineWait {
    enum class Kind : std::uint8_t { None, NextFrame, GameTime, Realtime, Until };
    Kind kind = Kind::None;
    double resumeAt = 0.0;            // GameTime or Realtime deadline (seconds from now while `relative`)
    bool relative = false;            // set on suspension; the scheduler adds the current time
    std::function<bool()> predicate;  // Until
    std::coroutine_handle<> leaf;     // the coroutine to resume
    bool failed = false;              // a coroutine of the chain threw: the whole routine ends
};

class Routine {
public:
    struct promise_type {
        promise_type() = default;  // declared: keeps g++ 12 from aggregate-initialising from arguments

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }

        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                const promise_type& promise = h.promise();
                const bool failed = promise.wait && promise.wait->failed;
                if (promise.parent && !failed) return promise.parent;  // resume the routine that awaited this one
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();  // logs the error; the routine (with its awaiting parents) ends

        RoutineWait* wait = nullptr;     // shared by the whole chain of nested routines
        std::coroutine_handle<> parent;  // the routine awaiting this one, if nested
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle(h) {}
    Routine(Routine&& o) noexcept : handle(std::exchange(o.handle, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            handle = std::exchange(o.handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    bool IsValid() const { return static_cast<bool>(handle); }
    Handle Release() { return std::exchange(handle, {}); }

    // Awaiting a routine inside another runs it nested, to its end.
    struct NestedAwaiter {
        Handle child;
        bool await_ready() const noexcept { return !child || child.done(); }
        template <typename Promise>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> parentHandle) noexcept {
            child.promise().parent = parentHandle;
            child.promise().wait = parentHandle.promise().wait;
            return child;
        }
        void await_resume() const noexcept {}
    };
    NestedAwaiter operator co_await() const& noexcept { return {handle}; }

private:
    void Reset() {
        if (handle) handle.destroy();
        handle = {};
    }
    Handle handle;
};

// Identifies a started routine; stale handles (finished or stopped routines) are ignored safely.
struct RoutineHandle {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    constexpr bool IsValid() const { return generation != 0; }
    constexpr bool operator==(const RoutineHandle&) const = default;
};

namespace detail {
inline void SuspendOn(RoutineWait& wait, std::coroutine_handle<> leaf, RoutineWait::Kind kind, double seconds) {
    wait.kind = kind;
    wait.resumeAt = seconds;
    wait.relative = kind == RoutineWait::Kind::GameTime || kind == RoutineWait::Kind::Realtime;
    wait.predicate = nullptr;
    wait.leaf = leaf;
}
}  // namespace detail

// Resume at the next frame's routine phase.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
        detail::SuspendOn(*h.promise().wait, h, RoutineWait::Kind::NextFrame, 0.0);
    }
    void await_resume() const noexcept {}
};

// Resume after `seconds` of game time (scaled; frozen while the time scale is 0).
struct Wait {
    float seconds = 0.0f;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
        detail::SuspendOn(*h.promise().wait, h, RoutineWait::Kind::GameTime, seconds);
    }
    void await_resume() const noexcept {}
};

// Resume after `seconds` of real time.
struct WaitRealtime {
    float seconds = 0.0f;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
        detail::SuspendOn(*h.promise().wait, h, RoutineWait::Kind::Realtime, seconds);
    }
    void await_resume() const noexcept {}
};

// Resume at the first routine phase in which `predicate` returns true (checked once per frame; true at
// once does not suspend).
struct WaitUntil {
    std::function<bool()> predicate;
    bool await_ready() const { return !predicate || predicate(); }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) {
        RoutineWait& wait = *h.promise().wait;
        detail::SuspendOn(wait, h, RoutineWait::Kind::Until, 0.0);
        wait.predicate = std::move(predicate);
    }
    void await_resume() const noexcept {}
};

}  // namespace Engine
