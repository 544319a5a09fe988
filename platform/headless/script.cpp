#include "platform/headless/script.h"

#include <algorithm>

namespace Headless {

using Engine::TouchPhase;

Script& Script::Tap(Engine::Vec2 position, std::uint64_t frame, int fingerId) {
    return Hold(position, frame, 1, fingerId);
}

Script& Script::Hold(Engine::Vec2 position, std::uint64_t frame, std::uint64_t frames, int fingerId) {
    frames = std::max<std::uint64_t>(frames, 1);
    Add(frame, {.kind = Event::Kind::Touch, .fingerId = fingerId, .phase = TouchPhase::Began, .position = position});
    Add(frame + frames,
        {.kind = Event::Kind::Touch, .fingerId = fingerId, .phase = TouchPhase::Ended, .position = position});
    return *this;
}

Script& Script::Drag(Engine::Vec2 from, Engine::Vec2 to, std::uint64_t frame, std::uint64_t frames, int fingerId) {
    frames = std::max<std::uint64_t>(frames, 1);
    Add(frame, {.kind = Event::Kind::Touch, .fingerId = fingerId, .phase = TouchPhase::Began, .position = from});
    for (std::uint64_t i = 1; i <= frames; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(frames);
        Add(frame + i, {.kind = Event::Kind::Touch,
                        .fingerId = fingerId,
                        .phase = TouchPhase::Moved,
                        .position = Engine::Vec2::Lerp(from, to, t)});
    }
    Add(frame + frames + 1,
        {.kind = Event::Kind::Touch, .fingerId = fingerId, .phase = TouchPhase::Ended, .position = to});
    return *this;
}

Script& Script::Press(Engine::Key key, std::uint64_t frame, std::uint64_t frames) {
    frames = std::max<std::uint64_t>(frames, 1);
    Add(frame, {.kind = Event::Kind::Key, .key = key, .down = true});
    Add(frame + frames, {.kind = Event::Kind::Key, .key = key, .down = false});
    return *this;
}

Script& Script::Type(std::string utf8, std::uint64_t frame) {
    Add(frame, {.kind = Event::Kind::Text, .text = std::move(utf8)});
    return *this;
}

void Script::Feed(std::uint64_t frame, Engine::Input& input, double timestamp) {
    const auto end = events.upper_bound(frame);
    for (auto it = events.begin(); it != end; ++it) {
        const Event& e = it->second;
        switch (e.kind) {
            case Event::Kind::Touch: input.QueueTouch(e.fingerId, e.phase, e.position, timestamp); break;
            case Event::Kind::Key: input.QueueKey(e.key, e.down, timestamp); break;
            case Event::Kind::Text: input.QueueText(e.text); break;
        }
    }
    events.erase(events.begin(), end);
}

}  // namespace Headless
