#include "menus/welcome_panel_scenes.h"

#include "engine/world.h"
#include "menus/welcome_panel.h"

namespace Kesto::Orvane {

void RegisterWelcomePanelScene(Engine::World& world) {
    world.RegisterScene(WelcomPanel::SCENE_NAME, &WelcomPanel::Build);
}

}  // namespace Kesto::Orvane
