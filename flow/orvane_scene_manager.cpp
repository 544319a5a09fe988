#include "flow/orvane_scene_manager.h"

#include "flow/scene_manager.h"

namespace Kesto::Orvane {

void OrvaneSceneManager::OnFirstSceneLoaded() {
    Ui::ScreenManager::OnFirstSceneLoaded();
    SceneManager::Instance().OpenScene(Scenes::SplashScreen, {}, false);
}

}  // namespace Kesto::Orvane
