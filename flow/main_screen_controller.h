#pragma once
// Base of the controllers of the game's main screens (home, song list, settings, achievements): the
// back key asks whether to leave the game.

#include "ui/scene_controller.h"

namespace Kesto::Orvane {

class MainScreenController : public Ui::SceneController {
public:
    void OnKeyBack() override;
};

}  // namespace Kesto::Orvane
