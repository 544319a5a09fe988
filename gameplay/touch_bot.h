#pragma once
// A player made of code, for headless runs and the demo: it plays the open run by queueing touches on
// the world's input, the same path a finger takes. It touches the start tile once it takes touches,
// then each tile as it reaches the judgement line, in its own column and on the line, holds long tiles
// until their hold is complete, and touches each bonus tile it meets once.
//
// It sits on the run controller's node after OrvaneGamePlay, so it sees the field as this frame's logic
// left it; the touches it queues arrive with the next frame, before that frame scrolls the field.

#include <array>
#include <cstdint>
#include <optional>

#include "engine/node.h"

namespace Kesto::Orvane {

class OrvaneGamePlay;
class InGameUIController;
class NoteSimple;

class TouchBot final : public Engine::Component {
public:
    static constexpr int FIRST_FINGER = 1;  // finger 0 is the mouse's
    static constexpr int FINGERS = 10;

    void Update(float deltaTime) override;

    OrvaneGamePlay* gameplay = nullptr;
    InGameUIController* field = nullptr;
    // The tile (1 = the first after the start tile, in play order across repeats) the bot lets pass
    // untouched; from then on it touches nothing. 0: it misses none.
    std::int32_t missAfter = 0;

    // Tiles touched so far (bonus tiles not counted) and whether the planned miss has happened.
    std::int32_t TilesTouched() const { return touched; }
    bool Missed() const { return missed; }

private:
    struct Finger {
        bool down = false;
        bool queuedThisFrame = false;
        NoteSimple* note = nullptr;   // the tile it touched
        std::int32_t tileIndex = -1;  // that tile's index in the run, to notice a recycled tile
        bool holding = false;         // a long tile: held until its hold completes
        Engine::Vec2 position{0.0f, 0.0f};
    };
    // The judgement line in field coordinates (its y).
    float LineY() const;
    bool Pending(const NoteSimple& note) const;
    void Touch(NoteSimple& note, bool hold);
    void ReleaseDone();
    std::optional<int> FreeFinger() const;

    std::array<Finger, FINGERS> fingers{};
    std::int32_t touched = 0;
    bool missed = false;
    bool startTouched = false;
};

}  // namespace Kesto::Orvane
