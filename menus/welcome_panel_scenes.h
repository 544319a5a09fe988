#pragma once
// Registers the welcome panel (WelcomPanel) with the world. The game calls it once, next to the other
// modules' scene registrations.

namespace Engine {
class World;
}

namespace Kesto::Orvane {

void RegisterWelcomePanelScene(Engine::World& world);

}  // namespace Kesto::Orvane
