#include "flow/flow_scenes.h"

#include "engine/world.h"
#include "flow/message_box.h"
#include "flow/rating_popup.h"

namespace Kesto::Orvane {

void RegisterFlowScenes(Engine::World& world) {
    world.RegisterScene(MessageBoxController::SCENE_NAME, &MessageBoxController::Build);
    world.RegisterScene(RatingPopUpController::SCENE_NAME, &RatingPopUpController::Build);
}

}  // namespace Kesto::Orvane
