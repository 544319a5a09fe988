#pragma once
// Scripted input for headless runs: touches and keys planned for given frame numbers and fed into the
// world's input just before that frame runs. Frame numbers count the runner's steps from 0; an event
// planned for a frame already run is fed with the next frame.

#include <cstdint>
#include <map>
#include <string>

#include "engine/input.h"
#include "engine/types.h"

namespace Headless {

class Script {
public:
    // Finger down on `frame`, up on the next frame.
    Script& Tap(Engine::Vec2 position, std::uint64_t frame, int fingerId = 0);
    // Finger down on `frame`, up on `frame + frames` (at least one frame later).
    Script& Hold(Engine::Vec2 position, std::uint64_t frame, std::uint64_t frames, int fingerId = 0);
    // Finger down at `from` on `frame`, moved in a straight line to reach `to` on `frame + frames`,
    // lifted there on the frame after.
    Script& Drag(Engine::Vec2 from, Engine::Vec2 to, std::uint64_t frame, std::uint64_t frames, int fingerId = 0);
    // Key down on `frame`, up on `frame + frames` (at least one frame later).
    Script& Press(Engine::Key key, std::uint64_t frame, std::uint64_t frames = 1);
    // Text typed on `frame`.
    Script& Type(std::string utf8, std::uint64_t frame);

    // Queues into `input` every event planned up to `frame` and not fed yet, stamped `timestamp`.
    void Feed(std::uint64_t frame, Engine::Input& input, double timestamp);
    bool HasPending() const { return !events.empty(); }
    void Clear() { events.clear(); }

private:
    struct Event {
        enum class Kind : std::uint8_t { Touch, Key, Text } kind = Kind::Touch;
        int fingerId = 0;
        Engine::TouchPhase phase = Engine::TouchPhase::Began;
        Engine::Vec2 position;
        Engine::Key key = Engine::Key::Unknown;
        bool down = false;
        std::string text;
    };
    void Add(std::uint64_t frame, Event event) { events.emplace(frame, std::move(event)); }
    std::multimap<std::uint64_t, Event> events;  // equal frames keep the order they were planned in
};

}  // namespace Headless
