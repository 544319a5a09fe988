#pragma once
// One call that brings the start-up into a world: the game manager (which saves the profile
// when the app pauses, resumes or closes) and a persistent start-up node running the start-up sequence
// from the next frame, with the link-constants loader beside it.

#include "startup/game_initializer.h"
#include "data/link_constants.h"
#include "engine/node.h"
#include "engine/world.h"

namespace Kesto::Orvane {

// Holds the scene-level link constants for the loader and the game manager.
class LinkConstants final : public Engine::Component {
public:
    Constants values;
};

// Adds the node "GameStartup" (SplashScreenController, GameInitializer, LinkConstants, XMLParsing) under
// the persistent root and creates GameManager. Call once, before the first frame. Answers the driver.
GameInitializer& InstallGameServices(Engine::World& world, StartupHooks hooks = {});

}  // namespace Kesto::Orvane
