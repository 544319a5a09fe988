#include "flow/navigation_buttons.h"

#include "flow/scene_manager.h"

namespace Kesto::Orvane {

void SceneNavigationButton::Clicked() {
    SceneManager& scenes = SceneManager::Instance();
    if (navigateTo == ProjectConstants::Scenes::SongList) scenes.songListChosen.Emit();
    scenes.OpenScene(navigateTo, {}, true);
}

void PopupButton::Clicked() { SceneManager::Instance().OpenPopup(popupScene); }

}  // namespace Kesto::Orvane
