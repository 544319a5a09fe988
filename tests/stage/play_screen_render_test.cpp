// A frame of the play screen drawn by the desktop renderer (offscreen driver, software) at the
// reference size, saved as PNG and read back: the start tile and the first tile land in their columns
// with the default theme's art, the background fills the rest and the HUD sits above the field.

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "economy/theme_manager.h"
#include "engine/resources.h"
#include "engine/world.h"
#include "gameplay/in_game_ui_controller.h"
#include "gameplay/ingame_display.h"
#include "gameplay/play_scene.h"
#include "gameplay/start_tile.h"
#include "platform/sdl/sdl_platform.h"
#include "ui/accessibility.h"
#include "ui/localization.h"

namespace {

using namespace Kesto::Orvane;
using Engine::Color;

// A pixel of a packaged PNG, straight RGBA.
Color ArtPixel(const std::filesystem::path& file, int x, int y) {
    SDL_Surface* loaded = IMG_Load(file.string().c_str());
    if (loaded == nullptr) return {};
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    const auto* row = static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch + x * 4;
    const Color c = Color::Rgba8(row[0], row[1], row[2], row[3]);
    SDL_FreeSurface(rgba);
    return c;
}

::testing::AssertionResult Near(Color got, Color want, float tolerance = 0.05f) {
    if (std::fabs(got.r - want.r) <= tolerance && std::fabs(got.g - want.g) <= tolerance &&
        std::fabs(got.b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "rgb(" << got.r * 255 << ", " << got.g * 255 << ", " << got.b * 255
                                         << ") expected rgb(" << want.r * 255 << ", " << want.g * 255 << ", "
                                         << want.b * 255 << ")";
}

TEST(PlayScreenRender, StartTileFirstTileAndHudLandOnTheirPixels) {
    const Sdl::PlatformOptions platformOptions = Sdl::PlatformOptions::Offscreen(1080, 1920);
    std::string error;
    auto platform = Sdl::Platform::Create(platformOptions, error);
    ASSERT_NE(platform, nullptr) << error;
    if (Sdl::Graphics::SystemFont().empty()) GTEST_SKIP() << "Noto Sans is not installed";
    Sdl::Graphics& graphics = platform->GetGraphics();

    Engine::WorldOptions worldOptions;
    worldOptions.graphics = &graphics;
    Engine::World world(worldOptions);
    world.MakeCurrent();
    ThemeManager::Instance();  // the field wears the applied theme, as in the game
    PlaySceneOptions options;
    options.storeID = "fur_elise";
    RegisterPlayScene(world, options);
    world.LoadScene(PLAY_SCENE);
    for (int i = 0; i < 70; ++i) world.Step();  // past the start tile's loading second
    graphics.CaptureNextFrame();
    world.Step();
    const Sdl::Image* frame = graphics.CapturedFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->width, 1080);

    const std::filesystem::path shot = world.DataFolder() / "play_screen.png";
    ASSERT_TRUE(Sdl::Platform::SavePng(*frame, shot, error)) << error;
    if (const char* keep = std::getenv("ORVANE_STAGE_SHOT"))
        std::filesystem::copy_file(shot, keep, std::filesystem::copy_options::overwrite_existing);
    SDL_Surface* reread = IMG_Load(shot.string().c_str());
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->w, 1080);
    SDL_FreeSurface(reread);

    const InGameUIController& field =
        *world.SceneRoot(PLAY_SCENE)->Find("NoteField")->GetComponent<InGameUIController>();
    const std::filesystem::path theme = world.GetResources().Root() / "Themes" / "Theme1";
    const auto screenOf = [&](float fieldX, float fieldY) {
        const Engine::Vec2 p = field.FieldToScreen({fieldX, fieldY});
        return frame->At(static_cast<int>(p.x), static_cast<int>(p.y));
    };
    // The start tile, away from its text and play mark: its art's own pixel (the art is opaque there).
    const float startX = 272.0f * static_cast<float>(field.startColumn);
    EXPECT_TRUE(Near(screenOf(startX + 60.0f, 480.0f - 100.0f), ArtPixel(theme / "tile_start.png", 60, 100)));
    EXPECT_TRUE(Near(screenOf(startX + 200.0f, 480.0f - 420.0f), ArtPixel(theme / "tile_start.png", 200, 420)));
    // The first tile, column 0, the row above: the short tile's art.
    const NoteSimple& first = *field.ActiveNotes().front();
    ASSERT_EQ(first.indexColumn, 0);
    EXPECT_TRUE(Near(screenOf(136.0f, first.Bottom() + 240.0f), ArtPixel(theme / "tile.png", 136, 240)));
    // An empty spot of the field shows the first background, not a tile: a column with no tile in the
    // third row above the start row.
    const Engine::Vec2 bgPoint = field.FieldToScreen({272.0f * ((field.startColumn + 2) % 4) + 136.0f, 240.0f});
    const Color background = frame->At(static_cast<int>(bgPoint.x), static_cast<int>(bgPoint.y));
    EXPECT_LT(background.r, 0.45f);
    EXPECT_GT(background.b, background.g) << "the night purple";
    // The score "0" in white at the top centre, above the field.
    int white = 0;
    for (int y = 120; y < 260; ++y)
        for (int x = 480; x < 600; ++x) {
            const Color c = frame->At(x, y);
            white += c.r > 0.9f && c.g > 0.9f && c.b > 0.9f;
        }
    EXPECT_GT(white, 300);

    // The listening button under the song card: its lilac face right of the text, white text inside.
    const ListenButton& listen =
        *world.SceneRoot(PLAY_SCENE)->Find("Hud")->Find("BtnListen")->GetComponent<ListenButton>();
    const Engine::Vec2 centre = listen.GetNode().WorldPosition();
    EXPECT_TRUE(Near(frame->At(static_cast<int>(centre.x) + 160, static_cast<int>(centre.y) + 10),
                     Color{0.46f, 0.31f, 0.86f, 1.0f}));
    int text = 0;
    for (int y = static_cast<int>(centre.y) - 30; y < static_cast<int>(centre.y) + 30; ++y)
        for (int x = static_cast<int>(centre.x) - 80; x < static_cast<int>(centre.x) + 140; ++x) {
            const Color c = frame->At(x, y);
            text += c.r > 0.9f && c.g > 0.9f && c.b > 0.9f;
        }
    EXPECT_GT(text, 200) << "the word is drawn on the button";
}

TEST(PlayScreenRender, ListeningModeTilesLandInTheirColumnsAsTheFieldScrolls) {
    const Sdl::PlatformOptions platformOptions = Sdl::PlatformOptions::Offscreen(1080, 1920);
    std::string error;
    auto platform = Sdl::Platform::Create(platformOptions, error);
    ASSERT_NE(platform, nullptr) << error;
    Sdl::Graphics& graphics = platform->GetGraphics();

    Engine::WorldOptions worldOptions;
    worldOptions.graphics = &graphics;
    Engine::World world(worldOptions);
    world.MakeCurrent();
    ThemeManager::Instance();  // the field wears the applied theme, as in the game
    PlaySceneOptions options;
    options.storeID = "twinkle";
    options.autoplay = true;
    RegisterPlayScene(world, options);
    world.LoadScene(PLAY_SCENE);
    for (int i = 0; i < 60 * 4; ++i) world.Step();  // the song is playing itself by now
    graphics.CaptureNextFrame();
    world.Step();
    const Sdl::Image* frame = graphics.CapturedFrame();
    ASSERT_NE(frame, nullptr);
    const std::filesystem::path shot = world.DataFolder() / "listening.png";
    ASSERT_TRUE(Sdl::Platform::SavePng(*frame, shot, error)) << error;

    const InGameUIController& field =
        *world.SceneRoot(PLAY_SCENE)->Find("NoteField")->GetComponent<InGameUIController>();
    const std::filesystem::path theme = world.GetResources().Root() / "Themes" / "Theme1";
    const Color tileArt = ArtPixel(theme / "tile.png", 136, 240);
    int checked = 0;
    for (const NoteSimple* note : field.ActiveNotes()) {
        // Tiles still to be played, a normal row high, whose middle is on screen.
        if (note->GetFinish() || note->Top() - note->Bottom() != 480.0f) continue;
        const float x = 272.0f * static_cast<float>(note->indexColumn) + 136.0f;
        const Engine::Vec2 p = field.FieldToScreen({x, note->Bottom() + 240.0f});
        if (p.x < 0 || p.y < 300 || p.x >= 1080 || p.y >= 1900) continue;
        EXPECT_TRUE(Near(frame->At(static_cast<int>(p.x), static_cast<int>(p.y)), tileArt))
            << "tile in column " << note->indexColumn << " at screen y " << p.y;
        ++checked;
    }
    EXPECT_GE(checked, 2) << "tiles on screen while the song plays";
}

// The start tile's word in every language of the table, at 100 % and 150 % text size: the renderer
// draws it on one line inside the tile.
TEST(PlayScreenRender, StartTileWordFitsTheTileInEveryLanguage) {
    std::string error;
    auto platform = Sdl::Platform::Create(Sdl::PlatformOptions::Offscreen(), error);
    ASSERT_NE(platform, nullptr) << error;
    Sdl::Graphics& graphics = platform->GetGraphics();
    Engine::WorldOptions worldOptions;
    worldOptions.graphics = &graphics;
    Engine::World world(worldOptions);
    world.MakeCurrent();
    ThemeManager::Instance();
    Ui::Localization& localization = Ui::Localization::Instance();
    ASSERT_TRUE(localization.LoadCsv(*world.GetResources().LoadText("Localization")));
    PlaySceneOptions options;
    options.storeID = "fur_elise";
    RegisterPlayScene(world, options);
    world.LoadScene(PLAY_SCENE);
    for (int i = 0; i < 70; ++i) world.Step();  // past the start tile's loading second
    const NoteStart& tile = *world.SceneRoot(PLAY_SCENE)->GetComponentInChildren<NoteStart>();
    ASSERT_GE(localization.Languages().size(), 14u);
    for (const std::string& language : localization.Languages()) {
        ASSERT_TRUE(localization.SetLanguage(language));
        for (const int percent : {100, 150}) {
            SCOPED_TRACE(language + " at " + std::to_string(percent) + " %");
            Ui::Accessibility::SetTextScalePercent(percent);
            world.Step();
            const Engine::DrawList& list = world.GetDrawList();
            int drawn = 0;
            for (const Engine::DrawCommand& command : list.Commands()) {
                if (command.kind != Engine::DrawCommand::Kind::Text || list.Text(command) != tile.text) continue;
                ++drawn;
                const Engine::Vec2 measured = graphics.MeasureText(command.font, command.fontSize, tile.text);
                EXPECT_LE(measured.x, command.rect.w) << "\"" << tile.text << "\" is wider than the tile";
            }
            EXPECT_EQ(drawn, 1);
        }
    }
    Ui::Accessibility::SetTextScalePercent(100);
}

}  // namespace
