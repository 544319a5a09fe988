#include "app/game.h"

namespace Orvane {

Game::Game(GameOptions options) {
    Engine::WorldOptions worldOptions;
    worldOptions.clock = options.clock;
    worldOptions.graphics = options.graphics;
    worldOptions.dataFolder = std::move(options.dataFolder);
    worldOptions.assetsRoot = std::move(options.assetsRoot);
    worldOptions.randomSeed = options.randomSeed;
    world = std::make_unique<Engine::World>(std::move(worldOptions));

    startupArt = StartupArt::Make(world->Graphics());
    world->RegisterScene(StartupScreen::SCENE, [this](Engine::Node& root) { StartupScreen::Build(root, startupArt); });
    world->LoadScene(StartupScreen::SCENE);
}

Game::~Game() = default;

} // namespace Orvane
