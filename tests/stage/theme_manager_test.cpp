// Theme resources: what each theme index resolves to, loading through the graphics once per theme,
// the fall-back to the default folder, change announcements only with listeners, the locked preview.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "economy/theme_manager.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "engine/world.h"
#include "platform/headless/headless_graphics.h"

namespace {

// Counts the texture loads that reach the graphics.
class CountingGraphics final : public Engine::IGraphics {
public:
    Engine::TextureInfo LoadTexture(const std::filesystem::path& file) override {
        files.push_back(file);
        return inner.LoadTexture(file);
    }
    Engine::TextureInfo CreateTexture(int w, int h, const std::uint8_t* rgba) override {
        return inner.CreateTexture(w, h, rgba);
    }
    Engine::FontId LoadFont(const std::filesystem::path& file, int face) override { return inner.LoadFont(file, face); }
    void SetDefaultFont(Engine::FontId font) override { inner.SetDefaultFont(font); }
    Engine::Vec2 MeasureText(Engine::FontId f, float s, std::string_view t, float w) override {
        return inner.MeasureText(f, s, t, w);
    }
    void Render(const Engine::DrawList& list) override { inner.Render(list); }
    std::vector<std::filesystem::path> files;
    Headless::Graphics inner;
};

TEST(ThemeResources, EachIndexResolvesToItsFolderBackgroundsAndDecoration) {
    struct Case {
        int index;
        int folder;
        std::array<const char*, 5> bgs;
        ThemeDecoration decoration;
        bool space;
    };
    const Case cases[] = {
        {0, 1, {"1", "2", "3", "4", "5"}, ThemeDecoration::Notes, false},
        {1, 2, {"1", "2", "3", "4", "5"}, ThemeDecoration::Cat, false},
        {2, 3, {"1", "2", "3", "4", "5"}, ThemeDecoration::Unicorn, false},
        {3, 4, {"1", "2", "3", "4", "5"}, ThemeDecoration::None, false},
        {4, 5, {"1", "2", "3", "4", "5"}, ThemeDecoration::Space, true},
        {5, 6, {"1", "2", "3", "1", "2"}, ThemeDecoration::Snow, false},
        {6, 7, {"1", "2", "1", "2", "1"}, ThemeDecoration::Snow, false},
        {7, 8, {"1", "2", "1", "2", "1"}, ThemeDecoration::Notes, false},
        {8, 9, {"1", "2", "1", "2", "1"}, ThemeDecoration::Notes, false},
        {9, 1, {"1", "2", "3", "4", "5"}, ThemeDecoration::Notes, false},
        {-1, 1, {"1", "2", "3", "4", "5"}, ThemeDecoration::Notes, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("theme " + std::to_string(c.index));
        const ThemeResourcePaths paths = ThemeResourcesFor(c.index);
        const std::string folder = "Themes/Theme" + std::to_string(c.folder);
        EXPECT_EQ(paths.folder, c.folder);
        EXPECT_EQ(paths.tiles[0], folder + "/longtile_body");
        EXPECT_EQ(paths.tiles[11], folder + "/tile");
        EXPECT_EQ(paths.tiles[12], folder + "/tile_start");
        for (std::size_t i = 0; i < 5; ++i)
            EXPECT_EQ(paths.bgs[i], folder + "/Bgs/ingame_bg" + c.bgs[i]) << "bg" << i + 1;
        EXPECT_EQ(paths.decoration, c.decoration);
        EXPECT_EQ(paths.playSpaceAnimation, c.space);
        if (c.space) {
            EXPECT_FLOAT_EQ(paths.animationStart, 0.25f);
        }
    }
}

TEST(ThemeResources, DefaultFolderHoldsEveryNamedSprite) {
    // Every file the first folder must hold is packaged and loads as an image with a size.
    Engine::WorldOptions options;
    Headless::Graphics graphics;
    options.graphics = &graphics;
    Engine::World world(options);
    const ThemeResourcePaths paths = ThemeResourcesFor(0);
    for (const std::string& path : paths.tiles) {
        const auto file = world.GetResources().FilePath(path);
        ASSERT_TRUE(file) << path;
        const Engine::TextureInfo info = graphics.LoadTexture(*file);
        EXPECT_GT(info.width, 0) << path;
    }
    for (int k = 1; k <= 5; ++k)
        EXPECT_TRUE(world.GetResources().Exists("Themes/Theme1/Bgs/ingame_bg" + std::to_string(k)));
}

class ThemeManagerTest : public ::testing::Test {
protected:
    ThemeManagerTest() : world(Options()) {}
    Engine::WorldOptions Options() {
        Engine::WorldOptions options;
        options.graphics = &graphics;
        return options;
    }
    CountingGraphics graphics;
    Engine::World world;
};

TEST_F(ThemeManagerTest, SpritesLoadOncePerThemeAndBecomeCurrent) {
    ThemeManager& themes = ThemeManager::Instance();  // shown: loads theme 0
    const std::size_t firstLoad = graphics.files.size();
    EXPECT_EQ(firstLoad, 19u);  // 13 tile sprites, 5 backgrounds and the notes decoration
    EXPECT_NE(themes.tile.id, 0u);
    EXPECT_EQ(themes.tile.width, 272);
    EXPECT_EQ(themes.tile.height, 480);
    EXPECT_NE(themes.noteStart.id, themes.tile.id);
    EXPECT_EQ(themes.bgMain.id, themes.bg1.id);

    themes.GetResourceTheme(0);
    themes.GetResourceTheme(0);
    EXPECT_EQ(graphics.files.size(), firstLoad) << "a loaded theme is not loaded again";
    EXPECT_EQ(themes.LoadCount(), 1);

    // Theme 6 shows picture 1 on the third layer, from its own packaged folder.
    Engine::LogCapture log;
    themes.GetResourceTheme(6);
    EXPECT_EQ(log.Count(Engine::LogLevel::Warning), 0);
    EXPECT_EQ(themes.CurrentPaths().folder, 7);
    EXPECT_EQ(themes.bg3.id, themes.bg1.id);
    EXPECT_NE(themes.bg3.id, 0u);
    EXPECT_EQ(themes.decoration, ThemeDecoration::Snow);
    EXPECT_EQ(themes.LoadCount(), 2);
}

TEST_F(ThemeManagerTest, SpritesComeFromTheThemesOwnFolderWhenPackaged) {
    // A resource root with a second folder holding its own tile.
    const std::filesystem::path root = world.DataFolder() / "assets";
    const std::filesystem::path source = Engine::FindAssetsRoot("") / "Themes" / "Theme1";
    std::filesystem::create_directories(root / "Themes");
    std::filesystem::copy(source, root / "Themes" / "Theme1", std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(root / "Themes" / "Theme2");
    std::filesystem::copy_file(source / "tile_start.png", root / "Themes" / "Theme2" / "tile.png");

    Engine::WorldOptions options;
    options.graphics = &graphics;
    options.assetsRoot = root;
    Engine::World own(options);
    ThemeManager& themes = ThemeManager::Instance();
    const Engine::TextureId defaultTile = themes.tile.id;
    Engine::LogCapture fallbackLog;
    themes.GetResourceTheme(1);
    EXPECT_TRUE(fallbackLog.Contains(Engine::LogLevel::Warning, "Theme 1 lacks sprites"));
    EXPECT_NE(themes.tile.id, defaultTile);
    EXPECT_EQ(themes.tile.id, graphics.inner.LoadTexture(root / "Themes" / "Theme2" / "tile.png").id);
    EXPECT_EQ(themes.CurrentPaths().folder, 2);
    EXPECT_EQ(themes.decoration, ThemeDecoration::Cat);
    EXPECT_EQ(themes.noteStart.id, graphics.inner.LoadTexture(root / "Themes" / "Theme1" / "tile_start.png").id)
        << "what the folder lacks comes from the first folder";

    // A sprite missing from the first folder too stays empty, with one error line.
    std::filesystem::remove(root / "Themes" / "Theme1" / "longtile_head_43.png");
    Engine::LogCapture log;
    themes.GetResourceTheme(2);
    EXPECT_EQ(themes.longtile_head_43.id, 0u);
    EXPECT_NE(themes.longtile_head.id, 0u);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "Theme sprite missing: Themes/Theme3/longtile_head_43"));
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 1);
}

TEST_F(ThemeManagerTest, PicturesLoadedAheadOnePerFrameAreAllTheManagerAsksFor) {
    // Theme 1's own folder lacks most pictures: the loader must take the first folder's, as the manager does.
    const std::filesystem::path root = world.DataFolder() / "assets";
    const std::filesystem::path source = Engine::FindAssetsRoot("") / "Themes" / "Theme1";
    std::filesystem::create_directories(root / "Themes" / "Theme2");
    std::filesystem::copy(source, root / "Themes" / "Theme1", std::filesystem::copy_options::recursive);
    std::filesystem::copy_file(source / "tile_start.png", root / "Themes" / "Theme2" / "tile.png");
    Engine::WorldOptions options;
    options.graphics = &graphics;
    options.assetsRoot = root;
    Engine::World own(options);

    // Theme 0: 13 tiles, 5 backgrounds, the notes. Theme 1: its own tile, the rest from the first folder,
    // no cat picture in either.
    const struct {
        int theme;
        std::size_t files;
        std::filesystem::path tile;
    } cases[] = {{0, 19, root / "Themes" / "Theme1" / "tile.png"}, {1, 18, root / "Themes" / "Theme2" / "tile.png"}};
    for (const auto& c : cases) {
        SCOPED_TRACE("theme " + std::to_string(c.theme));
        graphics.files.clear();
        ThemePictureLoader::Start(own, c.theme);
        for (int frame = 0; own.PersistentRoot().Find("ThemePictureLoader") != nullptr && frame < 100; ++frame) {
            const std::size_t before = graphics.files.size();
            own.Step(1.0f / 60.0f);
            EXPECT_LE(graphics.files.size(), before + 1) << "one picture a frame, at frame " << frame;
        }
        EXPECT_EQ(own.PersistentRoot().Find("ThemePictureLoader"), nullptr) << "the loader goes when done";
        const std::vector<std::filesystem::path> ahead = graphics.files;
        EXPECT_EQ(ahead.size(), c.files);
        EXPECT_NE(std::find(ahead.begin(), ahead.end(), c.tile), ahead.end());

        ThemeManager::Instance().GetResourceTheme(c.theme);
        ASSERT_GT(graphics.files.size(), ahead.size());
        for (std::size_t i = ahead.size(); i < graphics.files.size(); ++i)
            EXPECT_NE(std::find(ahead.begin(), ahead.end(), graphics.files[i]), ahead.end())
                << graphics.files[i] << " was not loaded ahead";
    }
}

TEST_F(ThemeManagerTest, ChangeAnnouncesOnlyToListenersAfterTheSpritesChanged) {
    ThemeManager& themes = ThemeManager::Instance();
    themes.ChangeTheme(4);
    themes.ShowThemeDemo(4);
    EXPECT_EQ(themes.LoadCount(), 1) << "nobody listens: nothing is loaded";
    EXPECT_EQ(themes.decoration, ThemeDecoration::Notes);

    std::vector<int> heard;
    ThemeDecoration seen = ThemeDecoration::None;
    Engine::Subscription subscription = themes.OnThemeChange.Subscribe([&](int index) {
        heard.push_back(index);
        seen = themes.decoration;
    });
    themes.ChangeTheme(4);
    themes.ShowThemeDemo(2);
    EXPECT_EQ(heard, (std::vector<int>{4, 2}));
    EXPECT_EQ(seen, ThemeDecoration::Unicorn);
    subscription.Reset();
    themes.ChangeTheme(5);
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_EQ(themes.decoration, ThemeDecoration::Unicorn);
}

TEST_F(ThemeManagerTest, LockedPreviewAndItsLabel) {
    ThemeManager& themes = ThemeManager::Instance();
    struct Case {
        bool haveItem;
        ThemeItemState item;
        bool themeUnlock;
        bool locked;
    };
    const Case cases[] = {
        {false, {}, false, false},                // no carousel built
        {true, {3, true, false}, false, true},    // a video theme previewed
        {true, {3, true, true}, false, false},    // it is available
        {true, {3, true, false}, true, false},    // an applied theme is in force
        {true, {0, true, false}, false, false},   // theme 0 never locks
        {true, {3, false, false}, false, false},  // a free theme
    };
    for (const Case& c : cases) {
        themes.sharedThemeItem = c.haveItem ? &c.item : nullptr;
        themes.isThemeUnlock = c.themeUnlock;
        EXPECT_EQ(themes.IsPreviewedThemeLocked(), c.locked)
            << c.haveItem << c.item.themeIndex << c.item.adsBlock << c.item.isThisThemeUnlock << c.themeUnlock;
    }
    themes.sharedThemeItem = nullptr;

    Engine::Node& label = world.Root().AddChild("ThemeLocked");
    label.SetActive(false);
    themes.themelb = label.Id();
    themes.ShowThemeLockedLabel();
    EXPECT_TRUE(label.IsActiveSelf());
    for (int i = 0; i < 55; ++i) world.Step();
    EXPECT_TRUE(themes.IsThemeLockedLabelShown());
    themes.ShowThemeLockedLabel();  // shown again: a fresh second
    for (int i = 0; i < 55; ++i) world.Step();
    EXPECT_TRUE(label.IsActiveSelf());
    for (int i = 0; i < 10; ++i) world.Step();
    EXPECT_FALSE(label.IsActiveSelf());
    EXPECT_FALSE(themes.IsThemeLockedLabelShown());
}

}  // namespace
