#pragma once
// Registers the newly-unlocked-songs popup (SongUnlockedPopup) with the world. The game calls it once,
// next to the other modules' scene registrations.

namespace Engine {
class World;
}

namespace Kesto::Orvane {

void RegisterUnlockedSongsScenes(Engine::World& world);

}  // namespace Kesto::Orvane
