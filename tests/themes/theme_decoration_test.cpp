// The play background's decoration drawn from the theme's pictures: which pictures each theme shows,
// the space scene's frames in their loop, the snow falling at two depths, and a theme change reaching a
// shown background at once.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "economy/theme_manager.h"
#include "engine/world.h"
#include "gameplay/backgrounds.h"
#include "platform/headless/headless_graphics.h"

namespace {

using Kesto::Orvane::PlayBackground;

class ThemeDecorationTest : public ::testing::Test {
protected:
    ThemeDecorationTest() {
        options.graphics = &graphics;
        world = std::make_unique<Engine::World>(options);
        world->MakeCurrent();
        world->RegisterScene("Play", [](Engine::Node&) {});
        world->LoadScene("Play");
        world->ApplyStructureChanges();
        themes = &ThemeManager::Instance();
        background = &world->SceneRoot("Play")->AddChild("Background").AddComponent<PlayBackground>();
    }
    void Show(int theme) {
        themes->ChangeTheme(theme);
        world->Step();
    }
    void Seconds(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60.0f + 0.5f); ++i) world->Step();
    }
    std::set<Engine::TextureId> Drawn() const {
        std::set<Engine::TextureId> ids;
        for (const PlayBackground::DecorationQuad& quad : background->DecorationQuads()) ids.insert(quad.texture);
        return ids;
    }

    Headless::Graphics graphics;
    Engine::WorldOptions options;
    std::unique_ptr<Engine::World> world;
    PlayBackground* background = nullptr;
    ThemeManager* themes = nullptr;
};

TEST_F(ThemeDecorationTest, EachThemeDrawsItsOwnDecorationPictures) {
    struct Case {
        int theme;
        ThemeDecoration decoration;
        std::vector<std::string> pictures;
    };
    const Case cases[] = {
        {0, ThemeDecoration::Notes, {"Themes/Theme1/Decor/notes"}},
        {1, ThemeDecoration::Cat, {"Themes/Theme2/Decor/cat"}},
        {2, ThemeDecoration::Unicorn, {"Themes/Theme3/Decor/unicorn"}},
        {3, ThemeDecoration::None, {}},
        {4,
         ThemeDecoration::Space,
         {"Themes/Theme5/Decor/space_0", "Themes/Theme5/Decor/space_1", "Themes/Theme5/Decor/space_2",
          "Themes/Theme5/Decor/space_3"}},
        {5, ThemeDecoration::Snow, {"Themes/Theme6/Decor/snow", "Themes/Theme6/Decor/snow_far"}},
        {6, ThemeDecoration::Snow, {"Themes/Theme7/Decor/snow", "Themes/Theme7/Decor/snow_far"}},
        {7, ThemeDecoration::Notes, {"Themes/Theme8/Decor/notes"}},
        {8, ThemeDecoration::Notes, {"Themes/Theme9/Decor/notes"}},
        {9, ThemeDecoration::Notes, {"Themes/Theme1/Decor/notes"}},  // out of range: the first folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("theme " + std::to_string(c.theme));
        EXPECT_EQ(ThemeResourcesFor(c.theme).decorationPictures, c.pictures);
        Show(c.theme);
        EXPECT_EQ(background->DecorationShown(), c.decoration);
        const std::set<Engine::TextureId> drawn = Drawn();
        EXPECT_EQ(drawn.empty(), c.decoration == ThemeDecoration::None);
        // Every texture drawn is one of this theme's decoration pictures, never a tile or background.
        for (Engine::TextureId id : drawn) {
            EXPECT_NE(id, 0u);
            EXPECT_NE(id, themes->tile.id);
            EXPECT_NE(id, themes->bg1.id);
        }
        if (c.decoration == ThemeDecoration::Snow) {
            EXPECT_EQ(drawn, (std::set<Engine::TextureId>{themes->snow.id, themes->snowFar.id}));
        }
    }
    // The current theme's pictures only: once the cat is gone its picture is no longer set.
    Show(1);
    EXPECT_NE(themes->cat.id, 0u);
    Show(3);
    EXPECT_EQ(themes->cat.id, 0u);
    EXPECT_TRUE(background->DecorationQuads().empty());
}

TEST_F(ThemeDecorationTest, TheSpaceSceneLoopsItsFourFramesFromAQuarterOfTheLoop) {
    Show(4);
    ASSERT_TRUE(themes->spaceAnimationPlaying);
    std::vector<int> frames;
    std::vector<Engine::TextureId> textures;
    const float step = PlayBackground::SPACE_LOOP_SECONDS / 4.0f;
    Seconds(step * 0.5f);  // the middle of each frame, clear of the changes
    for (int i = 0; i < 5; ++i) {
        frames.push_back(background->SpaceFrame());
        ASSERT_EQ(background->DecorationQuads().size(), 1u);
        textures.push_back(background->DecorationQuads().front().texture);
        Seconds(step);
    }
    // Shown from normalised time 0.25: the second frame first, then round the loop.
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 3, 0, 1}));
    for (std::size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(textures[i], themes->space[static_cast<std::size_t>(frames[i])].id);

    // Other themes do not animate: the cat rests where it is.
    Show(1);
    const Engine::Rect before = background->DecorationQuads().front().rect;
    Seconds(1.0f);
    const Engine::Rect after = background->DecorationQuads().front().rect;
    EXPECT_EQ(before.x, after.x);
    EXPECT_EQ(before.y, after.y);
}

TEST_F(ThemeDecorationTest, SnowFallsNearLayerFasterThanTheFarOneAndCoversTheScreen) {
    Show(6);
    const auto topOf = [&](Engine::TextureId id) {
        float top = 1e9f;
        for (const auto& quad : background->DecorationQuads())
            if (quad.texture == id) top = std::min(top, quad.rect.y);
        return top;
    };
    const auto covers = [&](Engine::TextureId id) {
        float top = 1e9f, bottom = -1e9f;
        for (const auto& quad : background->DecorationQuads())
            if (quad.texture == id) {
                top = std::min(top, quad.rect.y);
                bottom = std::max(bottom, quad.rect.y + quad.rect.h);
            }
        return top <= 0.0f && bottom >= 1920.0f;
    };
    const float nearBefore = topOf(themes->snow.id), farBefore = topOf(themes->snowFar.id);
    Seconds(0.5f);
    const float nearFall = topOf(themes->snow.id) - nearBefore, farFall = topOf(themes->snowFar.id) - farBefore;
    EXPECT_NEAR(nearFall, PlayBackground::SNOW_SPEED * 0.5f, 3.0f);
    EXPECT_NEAR(farFall, PlayBackground::SNOW_FAR_SPEED * 0.5f, 3.0f);
    // However long it snows, both layers still cover the whole screen.
    Seconds(20.0f);
    EXPECT_TRUE(covers(themes->snow.id));
    EXPECT_TRUE(covers(themes->snowFar.id));
}

TEST_F(ThemeDecorationTest, AHiddenBackgroundTakesNoThemeChange) {
    Show(1);
    EXPECT_EQ(background->DecorationShown(), ThemeDecoration::Cat);
    background->GetNode().SetActive(false);
    themes->ChangeTheme(6);  // nobody listens: nothing is loaded or applied
    EXPECT_EQ(themes->decoration, ThemeDecoration::Cat);
    background->GetNode().SetActive(true);
    Show(6);
    EXPECT_EQ(background->DecorationShown(), ThemeDecoration::Snow);
}

}  // namespace
