#pragma once
// INavigator: opening the game's screens and popups by identifier, for the layers below the game flow
// (economy, the song import, services). The flow's SceneManager is the world's navigator: it registers
// itself when it is made and unregisters when it goes. Main thread only.

#include "engine/world.h"
#include "ui/project_constants.h"
#include "ui/scene_controller.h"

namespace Ui {

class INavigator {
public:
    virtual ~INavigator() = default;
    // Opens a screen (`playAnm`: the animated change of the navigation buttons).
    virtual void OpenScene(ProjectConstants::Scenes scene, SceneData data = {}, bool playAnm = false) = 0;
    virtual void OpenPopup(ProjectConstants::Scenes popup, SceneData data = {}) = 0;
    // Closes the topmost popup (or goes back from the top screen).
    virtual void CloseScene() = 0;
    // A price the player cannot pay was tapped: says "Not enough diamonds" and offers the ways to get them.
    virtual void OpenNotEnoughDiamonds() {}

    // The current world's navigator, or null where no game flow runs (logic-only worlds).
    static INavigator* Current() {
        Engine::World* world = Engine::World::TryCurrent();
        return world ? world->Services().Find<INavigator>() : nullptr;
    }
};

}  // namespace Ui
