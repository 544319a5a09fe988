#include "flow/main_screen_controller.h"

#include "flow/scene_manager.h"

namespace Kesto::Orvane {

void MainScreenController::OnKeyBack() { SceneManager::Instance().OpenExitConfirmation(); }

}  // namespace Kesto::Orvane
