#include "menus/menu_scenes.h"

#include "engine/world.h"
#include "menus/home_scene_controller.h"
#include "menus/main_menu_controller.h"
#include "menus/song_list_scene_controller.h"
#include "songimport/import_screen.h"

namespace Kesto::Orvane {

void RegisterMenuScenes(Engine::World& world) {
    world.RegisterScene(MainMenuController::SCENE_NAME, &MainMenuController::Build);
    world.RegisterScene(HomeSceneController::SCENE_NAME, &HomeSceneController::Build);
    world.RegisterScene(SongListSceneController::SCENE_NAME, &SongListSceneController::Build);
    // The import popup opens from the song list's My songs tab.
    if (!world.HasScene(SongImportController::SCENE_NAME)) RegisterSongImportScenes(world);
}

}  // namespace Kesto::Orvane
