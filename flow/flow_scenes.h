#pragma once
// Registers the popups this module builds (MessageBoxPopup, RatePopUp) with the world's scenes.

namespace Engine {
class World;
}

namespace Kesto::Orvane {

void RegisterFlowScenes(Engine::World& world);

}  // namespace Kesto::Orvane
