#include "menus/settings_scenes.h"

#include "engine/world.h"
#include "menus/language_chooser.h"
#include "menus/settings_scene_controller.h"

namespace Kesto::Orvane {

void RegisterSettingsScenes(Engine::World& world) {
    world.RegisterScene(SettingSceneController::SCENE_NAME, &SettingSceneController::Build);
    world.RegisterScene(ChooseLanguagePopUp::SCENE_NAME, &ChooseLanguagePopUp::Build);
}

}  // namespace Kesto::Orvane
