#pragma once
// Input of one frame: fingers (the mouse is finger 0) and keys. The platform queues raw events as they
// arrive; the world turns them into this frame's touch list at the start of World::Step.
// Positions are in reference-screen pixels (1080 x 1920, origin top-left, y down).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/types.h"

namespace Engine {

enum class TouchPhase : std::uint8_t { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    TouchPhase phase = TouchPhase::Began;
    Vec2 position;
    double timestamp = 0.0;  // real time of the event (IClock::Realtime)
};

// Physical keys the game uses (bound by position, not by layout).
enum class Key : std::uint16_t {
    Unknown, D, F, J, K, Escape, Back, Space, Enter, Up, Down, Left, Right, Tab, Backspace,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    A, B, C, E, G, H, I, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    Count
};

class Input {
public:
    // Platform side: raw events, in arrival order.
    void QueueTouch(int fingerId, TouchPhase phase, Vec2 position, double timestamp);
    void QueueKey(Key key, bool down, double timestamp);
    void QueueText(std::string_view utf8);

    // Called by the world at the start of a frame: this frame's touches become visible.
    void BeginFrame();

    // This frame's touches: every event of the frame plus a Stationary entry for each held finger.
    std::span<const Touch> Touches() const { return touches; }
    bool IsFingerDown(int fingerId) const;
    bool KeyDown(Key key) const;     // went down this frame
    bool KeyUp(Key key) const;       // went up this frame
    bool KeyHeld(Key key) const;     // down now
    double KeyTimestamp(Key key) const;  // time of the key's last event
    std::string_view TextEntered() const { return text; }  // typed this frame (UTF-8)

private:
    struct RawTouch { int fingerId; TouchPhase phase; Vec2 position; double timestamp; };
    struct RawKey { Key key; bool down; double timestamp; };
    std::vector<RawTouch> rawTouches;
    std::vector<RawKey> rawKeys;
    std::string pendingText;
    std::vector<Touch> touches;
    std::vector<Touch> held;  // fingers down after the last frame, with their last position
    std::uint8_t keyState[static_cast<int>(Key::Count)] = {};  // bit0 held, bit1 down now, bit2 up now
    double keyTime[static_cast<int>(Key::Count)] = {};
    std::string text;
};

} // namespace Engine
