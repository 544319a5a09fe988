#pragma once
// The game's scene-manager package: the package as it is (its default depths, shield and scene
// distance), which opens the start-up screen through SceneManager once the package has loaded its
// first scene. Place it under the world's persistent root before anything reaches SceneManager or
// Ui::ScreenManager::Instance().

#include "ui/screen_manager.h"

namespace Kesto::Orvane {

class OrvaneSceneManager final : public Ui::ScreenManager {
protected:
    void OnFirstSceneLoaded() override;
};

}  // namespace Kesto::Orvane
