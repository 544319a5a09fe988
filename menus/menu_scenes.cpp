#include "menus/menu_scenes.h"

#include "engine/world.h"
#include "menus/main_menu_controller.h"

namespace Kesto::Orvane {

void RegisterMenuScenes(Engine::World& world) {
    world.RegisterScene(MainMenuController::SCENE_NAME, &MainMenuController::Build);
}

} // namespace Kesto::Orvane
