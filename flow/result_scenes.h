#pragma once
// Registers the scenes of the play flow with the world: the play screen (MainGame) with its
// MainGameSceneController and loading panel, the continue offer (ContinuePopup) and the result screen
// (ResultUI). The play screen registered here replaces a single-song one registered before it.

namespace Engine {
class World;
}

namespace Kesto::Orvane {

void RegisterResultScenes(Engine::World& world);

}  // namespace Kesto::Orvane
