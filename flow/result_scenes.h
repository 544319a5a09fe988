#pragma once
// Registers the scenes of the play flow with the world: the play screen (MainGame) with its
// MainGameSceneController and loading panel, the continue offer (ContinuePopup) and the result screen
// (ResultUI). The play screen registered here replaces a single-song one registered before it.

#include <functional>

namespace Engine {
class World;
}

namespace Kesto::Orvane {

struct PlaySceneOptions;
class PlayScreen;

void RegisterResultScenes(Engine::World& world);

// One run of the current level, as the game's --play asks for it: the play screen is built as for any
// run (the same options, the controller with its loading panel, pause menu and tap-to-continue hint),
// then `adjust` changes its options (the listening mode, the touch bot) and `built` sees the screen.
// The run's end, and leaving it, call `over` instead of the continue offer and the result screen.
struct SingleRunSetup {
    std::function<void(PlaySceneOptions&)> adjust;
    std::function<void(PlayScreen&)> built;
    std::function<void()> over;
};
void RegisterSingleRunScene(Engine::World& world, SingleRunSetup setup);

}  // namespace Kesto::Orvane
