#include "menus/unlocked_songs_scenes.h"

#include "engine/world.h"
#include "menus/unlocked_songs_popup.h"

namespace Kesto::Orvane {

void RegisterUnlockedSongsScenes(Engine::World& world) {
    world.RegisterScene(UnlockSongPopupController::SCENE_NAME, &UnlockSongPopupController::Build);
}

}  // namespace Kesto::Orvane
