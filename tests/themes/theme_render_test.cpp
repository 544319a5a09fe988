// Every theme's play field drawn by the desktop renderer (offscreen driver, software). With the
// environment variable ORVANE_THEME_FRAMES naming a folder, each frame is written there as
// play_field_theme<N>.png. The cat, the unicorn and the space scene land on their pixels of the
// background; each theme's field looks different from the others.

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "economy/theme_manager.h"
#include "engine/resources.h"
#include "engine/world.h"
#include "gameplay/backgrounds.h"
#include "gameplay/play_scene.h"
#include "tests/support/render_frame.h"

namespace {

using Engine::Color;
using Kesto::Orvane::PlayBackground;

// A pixel of a packaged PNG, straight RGBA; x and y in [0, 1) of its size.
Color ArtPixel(const std::filesystem::path& file, float u, float v) {
    SDL_Surface* loaded = IMG_Load(file.string().c_str());
    if (loaded == nullptr) return {};
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    const int x = static_cast<int>(u * static_cast<float>(rgba->w));
    const int y = static_cast<int>(v * static_cast<float>(rgba->h));
    const auto* p = static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch + x * 4;
    const Color c = Color::Rgba8(p[0], p[1], p[2], p[3]);
    SDL_FreeSurface(rgba);
    return c;
}

::testing::AssertionResult Near(Color got, Color want, float tolerance) {
    if (std::fabs(got.r - want.r) <= tolerance && std::fabs(got.g - want.g) <= tolerance &&
        std::fabs(got.b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "rgb(" << got.r * 255 << ", " << got.g * 255 << ", " << got.b * 255
                                         << ") expected rgb(" << want.r * 255 << ", " << want.g * 255 << ", "
                                         << want.b * 255 << ")";
}

class ThemeRender : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        platform = Testing::MakeOffscreenPlatform(error);
        ASSERT_NE(platform, nullptr) << error;
    }
    std::unique_ptr<Sdl::Platform> platform;
};

TEST_F(ThemeRender, DecorationPicturesLandOverTheBackground) {
    struct Case {
        int theme;
        float u, v;  // a point inside the picture where it is opaque
    };
    // The cat's body, the unicorn's head, the planet (off the lane separator in the middle).
    const Case cases[] = {{1, 0.5f, 0.6f}, {2, 0.45f, 0.58f}, {4, 0.43f, 0.55f}};
    for (const Case& c : cases) {
        SCOPED_TRACE("theme " + std::to_string(c.theme));
        std::unique_ptr<Engine::World> world = Testing::MakeDrawingWorld(*platform);
        world->MakeCurrent();
        world->RegisterScene("Play", [](Engine::Node&) {});
        world->LoadScene("Play");
        world->ApplyStructureChanges();
        ThemeManager& themes = ThemeManager::Instance();
        PlayBackground& background = world->SceneRoot("Play")->AddChild("Background").AddComponent<PlayBackground>();
        themes.ChangeTheme(c.theme);
        const std::string name = "decoration_theme" + std::to_string(c.theme);
        const Sdl::Image frame = Testing::CaptureFrame(*platform, *world, name.c_str(), "ORVANE_THEME_FRAMES");

        const std::vector<PlayBackground::DecorationQuad> quads = background.DecorationQuads();
        ASSERT_EQ(quads.size(), 1u);
        const PlayBackground::DecorationQuad& quad = quads.front();
        const ThemeResourcePaths paths = ThemeResourcesFor(c.theme);
        const std::size_t picture = c.theme == 4 ? static_cast<std::size_t>(background.SpaceFrame()) : 0;
        const std::filesystem::path root = world->GetResources().Root();
        const Color art = ArtPixel(root / (paths.decorationPictures[picture] + ".png"), c.u, c.v);
        ASSERT_GT(art.a, 0.95f);
        const float x = quad.rect.x + c.u * quad.rect.w, y = quad.rect.y + c.v * quad.rect.h;
        const Color sky = ArtPixel(root / (paths.bgs[0] + ".png"), x / 1080.0f, y / 1920.0f);
        const float a = art.a * quad.alpha;
        const Color want{art.r * a + sky.r * (1 - a), art.g * a + sky.g * (1 - a), art.b * a + sky.b * (1 - a), 1};
        EXPECT_TRUE(Near(Testing::AtReference(frame, x, y), want, 0.07f));
        // Outside the picture only the background shows.
        EXPECT_TRUE(Near(Testing::AtReference(frame, 130.0f, 200.0f),
                         ArtPixel(root / (paths.bgs[0] + ".png"), 130.0f / 1080, 200.0f / 1920), 0.07f));
    }
}

TEST_F(ThemeRender, EveryThemesPlayFieldIsDrawn) {
    std::vector<Sdl::Image> frames;
    for (int theme = 0; theme < 9; ++theme) {
        std::unique_ptr<Engine::World> world = Testing::MakeDrawingWorld(*platform);
        world->MakeCurrent();
        ThemeManager::Instance();
        Kesto::Orvane::PlaySceneOptions options;
        options.storeID = "fur_elise";
        Kesto::Orvane::RegisterPlayScene(*world, options);
        world->LoadScene(Kesto::Orvane::PLAY_SCENE);
        world->Step();
        ThemeManager::Instance().ChangeTheme(theme);
        for (int i = 0; i < 10; ++i) world->Step();
        EXPECT_EQ(ThemeManager::Instance().CurrentPaths().folder, theme + 1);
        const std::string name = "play_field_theme" + std::to_string(theme);
        frames.push_back(Testing::CaptureFrame(*platform, *world, name.c_str(), "ORVANE_THEME_FRAMES"));
        ASSERT_GT(frames.back().width, 0);
    }
    // The field's art differs from theme to theme: sample a point of the background the field leaves
    // clear at the start and compare each theme with the one before.
    for (int theme = 1; theme < 9; ++theme) {
        int differing = 0;
        const Sdl::Image& a = frames[static_cast<std::size_t>(theme - 1)];
        const Sdl::Image& b = frames[static_cast<std::size_t>(theme)];
        for (std::size_t i = 0; i < a.rgba.size() && i < b.rgba.size(); i += 4 * 97)
            differing += std::abs(int(a.rgba[i]) - int(b.rgba[i])) + std::abs(int(a.rgba[i + 1]) - int(b.rgba[i + 1])) +
                             std::abs(int(a.rgba[i + 2]) - int(b.rgba[i + 2])) >
                         24;
        EXPECT_GT(differing, 100) << "themes " << theme - 1 << " and " << theme;
    }
}

}  // namespace
