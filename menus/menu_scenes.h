#pragma once
// Registers the scenes this module builds with the world: the persistent main menu (MainMenu), the
// home screen (HomeUI) and the song list (SongList), and the song import popup the song list opens
// when the game has not registered it yet. The game calls it once, next to the other
// modules' scene registrations, before navigation loads the menu.

namespace Engine {
class World;
}

namespace Kesto::Orvane {

void RegisterMenuScenes(Engine::World& world);

}  // namespace Kesto::Orvane
