#include "app/game.h"

namespace Orvane {

Game::Game(GameOptions options) : audio(std::move(options.audio)) {
    Engine::WorldOptions worldOptions;
    worldOptions.clock = options.clock;
    worldOptions.graphics = options.graphics;
    worldOptions.dataFolder = std::move(options.dataFolder);
    worldOptions.assetsRoot = std::move(options.assetsRoot);
    worldOptions.randomSeed = options.randomSeed;
    world = std::make_unique<Engine::World>(std::move(worldOptions));
    if (audio) world->Services().Register<Kesto::Utils::IAudioPlugin>(audio.get());

    startupArt = StartupArt::Make(world->Graphics());
    world->RegisterScene(StartupScreen::SCENE, [this](Engine::Node& root) { StartupScreen::Build(root, startupArt); });
    world->LoadScene(StartupScreen::SCENE);
}

Game::~Game() {
    // The audio manager keeps the plug-in it found until it goes with the world, so the plug-in is
    // destroyed only after the world.
    if (audio) world->Services().Unregister<Kesto::Utils::IAudioPlugin>(audio.get());
    world.reset();
    audio.reset();
}

} // namespace Orvane
