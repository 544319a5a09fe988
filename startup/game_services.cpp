#include "startup/game_services.h"

#include <utility>

#include "data/game_manager.h"

namespace Kesto::Orvane {

GameInitializer& InstallGameServices(Engine::World& world, StartupHooks hooks) {
    world.MakeCurrent();
    GameManager::Instance();
    Engine::Node& node = world.PersistentRoot().AddChild("GameStartup");
    SplashScreenController& splash = node.AddComponent<SplashScreenController>();
    GameInitializer& initializer = node.AddComponent<GameInitializer>();
    initializer.splashScreen = &splash;
    initializer.hooks = std::move(hooks);
    LinkConstants& constants = node.AddComponent<LinkConstants>();
    node.AddComponent<XMLParsing>(constants.values);
    return initializer;
}

}  // namespace Kesto::Orvane
