#pragma once
// A player that does not miss, for trying a build end to end (`--play STOREID --bot`): on the play
// screen it presses the start tile's column once the screen is ready, then the column of each tile that
// may be touched as it nears the bottom of the screen, holding a long tile until its top comes down.
// It goes through the world's input as the column keys do, so the run is judged, scored and sounded
// as a player's.

#include <cstdint>

#include "engine/input.h"

namespace Engine {
class World;
}

namespace Kesto::Orvane {
class NoteSimple;
class PlayScreen;
} // namespace Kesto::Orvane

namespace Orvane {

class BotPlayer {
public:
    // Seconds the play screen stands before the start tile is pressed (its loading second and more).
    static constexpr double START_DELAY_SECONDS = 1.5;

    // Queues this frame's key presses and releases; call before the world's step.
    void BeforeStep(Engine::World& world);
    // Tiles pressed so far (the start tile included).
    std::int64_t Presses() const { return presses; }

private:
    void Release(Engine::World& world, double now);

    const Kesto::Orvane::PlayScreen* screen = nullptr;
    double screenSeen = 0.0;
    double lastStartPress = -1.0;
    Engine::Key down = Engine::Key::Unknown;
    const Kesto::Orvane::NoteSimple* held = nullptr;  // the tile the key is down on
    std::int64_t presses = 0;
};

} // namespace Orvane
