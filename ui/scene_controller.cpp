#include "ui/scene_controller.h"

#include "ui/screen_manager.h"

namespace Ui {

void SceneController::OnKeyBack() {
    if (popup) Close();
}

void SceneController::Close() {
    ScreenManager* manager = ScreenManager::TryInstance();
    if (manager && manager->TopController() == this) manager->CloseTop();
}

}  // namespace Ui
