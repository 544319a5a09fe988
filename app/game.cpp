#include "app/game.h"

#include <system_error>

namespace Orvane {

std::filesystem::path Game::SystemFont(std::string_view fileName) {
    static constexpr const char* FOLDERS[] = {"/usr/share/fonts/truetype/noto", "/usr/share/fonts/opentype/noto",
                                              "/usr/share/fonts/noto"};
    for (const char* folder : FOLDERS) {
        std::filesystem::path candidate = std::filesystem::path(folder) / fileName;
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error)) return candidate;
    }
    return {};
}

Game::Game(GameOptions options) {
    Engine::WorldOptions worldOptions;
    worldOptions.clock = options.clock;
    worldOptions.graphics = options.graphics;
    worldOptions.dataFolder = std::move(options.dataFolder);
    worldOptions.assetsRoot = std::move(options.assetsRoot);
    worldOptions.randomSeed = options.randomSeed;
    world = std::make_unique<Engine::World>(std::move(worldOptions));

    if (Engine::IGraphics* graphics = world->Graphics()) {
        for (const char* name : {"NotoSansDisplay-Bold.ttf", "NotoSans-Bold.ttf"}) {
            if (const auto file = SystemFont(name); !file.empty()) {
                fonts.title = graphics->LoadFont(file);
                if (fonts.title != 0) break;
            }
        }
        if (const auto file = SystemFont("NotoSans-Regular.ttf"); !file.empty()) fonts.body = graphics->LoadFont(file);
    }

    const StartupFonts startupFonts = fonts;
    world->RegisterScene(StartupScreen::SCENE,
                         [startupFonts](Engine::Node& root) { StartupScreen::Build(root, startupFonts); });
    world->LoadScene(StartupScreen::SCENE);
}

Game::~Game() = default;

} // namespace Orvane
