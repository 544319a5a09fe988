#include "engine/input.h"

#include <algorithm>

namespace Engine {
namespace {

constexpr std::uint8_t KEY_HELD = 1;
constexpr std::uint8_t KEY_DOWN = 2;
constexpr std::uint8_t KEY_UP = 4;

int KeyIndex(Key key) {
    const int index = static_cast<int>(key);
    return index > 0 && index < static_cast<int>(Key::Count) ? index : -1;
}

} // namespace

void Input::QueueTouch(int fingerId, TouchPhase phase, Vec2 position, double timestamp) {
    rawTouches.push_back({fingerId, phase, position, timestamp});
}

void Input::QueueKey(Key key, bool down, double timestamp) {
    if (KeyIndex(key) < 0) return;
    rawKeys.push_back({key, down, timestamp});
}

void Input::QueueText(std::string_view utf8) { pendingText.append(utf8); }

void Input::BeginFrame() {
    touches.clear();
    // Fingers held since the last frame: those without an event this frame report Stationary.
    const std::size_t heldBefore = held.size();
    for (const RawTouch& raw : rawTouches) {
        touches.push_back({raw.fingerId, raw.phase, raw.position, raw.timestamp});
        auto it = std::find_if(held.begin(), held.end(), [&](const Touch& t) { return t.fingerId == raw.fingerId; });
        const bool lifts = raw.phase == TouchPhase::Ended || raw.phase == TouchPhase::Canceled;
        if (lifts) {
            if (it != held.end()) it->phase = TouchPhase::Ended;  // removed below, after the Stationary pass
        } else if (it != held.end()) {
            it->position = raw.position;
            it->timestamp = raw.timestamp;
            it->phase = TouchPhase::Moved;
        } else {
            held.push_back({raw.fingerId, TouchPhase::Moved, raw.position, raw.timestamp});
        }
    }
    for (std::size_t i = 0; i < heldBefore; ++i) {
        Touch& finger = held[i];
        if (finger.phase == TouchPhase::Stationary)
            touches.push_back({finger.fingerId, TouchPhase::Stationary, finger.position, finger.timestamp});
    }
    std::erase_if(held, [](const Touch& t) { return t.phase == TouchPhase::Ended; });
    for (Touch& finger : held) finger.phase = TouchPhase::Stationary;
    rawTouches.clear();

    for (std::uint8_t& state : keyState) state &= KEY_HELD;
    for (const RawKey& raw : rawKeys) {
        const int index = KeyIndex(raw.key);
        std::uint8_t& state = keyState[index];
        keyTime[index] = raw.timestamp;
        if (raw.down) {
            if (!(state & KEY_HELD)) state |= KEY_HELD | KEY_DOWN;  // key repeat is not a new press
        } else if (state & KEY_HELD) {
            state = static_cast<std::uint8_t>((state & ~KEY_HELD) | KEY_UP);
        }
    }
    rawKeys.clear();

    text.swap(pendingText);
    pendingText.clear();
}

bool Input::IsFingerDown(int fingerId) const {
    return std::any_of(held.begin(), held.end(), [&](const Touch& t) { return t.fingerId == fingerId; });
}

bool Input::KeyDown(Key key) const {
    const int index = KeyIndex(key);
    return index >= 0 && (keyState[index] & KEY_DOWN);
}

bool Input::KeyUp(Key key) const {
    const int index = KeyIndex(key);
    return index >= 0 && (keyState[index] & KEY_UP);
}

bool Input::KeyHeld(Key key) const {
    const int index = KeyIndex(key);
    return index >= 0 && (keyState[index] & KEY_HELD);
}

double Input::KeyTimestamp(Key key) const {
    const int index = KeyIndex(key);
    return index >= 0 ? keyTime[index] : 0.0;
}

} // namespace Engine
