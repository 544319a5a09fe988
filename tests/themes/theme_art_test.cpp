// The packaged themes: every theme finds each sprite it names in its own folder, and its decoration's
// pictures are there too.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "economy/theme_manager.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "engine/world.h"
#include "platform/headless/headless_graphics.h"

namespace {

TEST(PackagedThemes, EveryThemeLoadsAllItsSpritesFromItsOwnFolder) {
    Headless::Graphics graphics;
    Engine::WorldOptions options;
    options.graphics = &graphics;
    Engine::World world(options);
    world.MakeCurrent();
    ThemeManager& themes = ThemeManager::Instance();
    for (int index = 0; index < 9; ++index) {
        SCOPED_TRACE("theme " + std::to_string(index));
        const ThemeResourcePaths paths = ThemeResourcesFor(index);
        const std::string own = "Themes/Theme" + std::to_string(index + 1) + "/";
        for (const std::string& path : paths.tiles) {
            EXPECT_EQ(path.rfind(own, 0), 0u) << path;
            EXPECT_TRUE(world.GetResources().Exists(path)) << path;
        }
        for (const std::string& path : paths.bgs) EXPECT_TRUE(world.GetResources().Exists(path)) << path;
        for (const std::string& path : paths.decorationPictures) {
            EXPECT_EQ(path.rfind(own + "Decor/", 0), 0u) << path;
            EXPECT_TRUE(world.GetResources().Exists(path)) << path;
        }

        Engine::LogCapture log;
        themes.GetResourceTheme(index);
        EXPECT_EQ(log.Count(Engine::LogLevel::Warning), 0);
        EXPECT_EQ(log.Count(Engine::LogLevel::Error), 0);
        EXPECT_NE(themes.tile.id, 0u);
        EXPECT_NE(themes.noteStart.id, 0u);
        EXPECT_NE(themes.bg5.id, 0u);
    }
}

TEST(PackagedThemes, DecorationPicturesArePackagedWithTheirThemes) {
    Engine::World world;
    struct Case {
        int folder;
        std::vector<const char*> pictures;
    };
    const Case cases[] = {
        {1, {"notes"}},
        {2, {"cat"}},
        {3, {"unicorn"}},
        {5, {"space_0", "space_1", "space_2", "space_3"}},
        {6, {"snow", "snow_far"}},
        {7, {"snow", "snow_far"}},
        {8, {"notes"}},
        {9, {"notes"}},
    };
    for (const Case& c : cases)
        for (const char* picture : c.pictures) {
            const std::string path = "Themes/Theme" + std::to_string(c.folder) + "/Decor/" + picture;
            EXPECT_TRUE(world.GetResources().Exists(path)) << path;
        }
}

}  // namespace
