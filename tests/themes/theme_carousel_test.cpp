// The theme carousel: the fish-eye sizing, opening on the applied theme, centring on the nearest item,
// previewing by a swipe or a tap against applying by the Select button, the ten-minute video unlock
// (also across a restart), and the no-network and no-video panels.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <unistd.h>

#include "economy/theme_carousel.h"
#include "economy/theme_fish_eye.h"
#include "economy/theme_item_view.h"
#include "economy/theme_manager.h"
#include "engine/clock.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/stored_settings.h"
#include "engine/world.h"
#include "tests/economy/economy_fixture.h"
#include "ui/localization.h"
#include "ui/scroll_view.h"
#include "ui/widget.h"

namespace {

using Testing::EconomyFixture;
using Testing::NOW;

TEST(ThemeFishEye, WidthShrinksWithTheDistanceFromTheCentre) {
    struct Case {
        float pos;
        float width;
    };
    const Case cases[] = {
        {0.0f, 270.0f},   {270.0f, 243.0f},   {-270.0f, 243.0f},
        {540.0f, 243.0f}, {-1000.0f, 243.0f}, {135.0f, 256.0f},  // 256.5: halves go to the even neighbour
        {125.0f, 258.0f},                                        // 257.5
        {5.0f, 270.0f},                                          // 269.5
        {15.0f, 268.0f},                                         // 268.5
        {-42.0f, 266.0f},                                        // 265.8
    };
    for (const Case& c : cases) EXPECT_EQ(FishEyeWidth(c.pos, 270.0f, 0.1f), c.width) << "pos " << c.pos;
}

// Stands in for the rewarded video: remembers the pending callback so a test can finish the video.
struct FakeVideos {
    bool online = true;
    bool available = true;
    int shown = 0;
    std::function<void(bool)> pending;
    ThemeVideoSource Source() {
        return {[this] { return online; }, [this] { return available; },
                [this](std::function<void(bool)> done) {
                    ++shown;
                    pending = std::move(done);
                }};
    }
    void Finish(bool completed) {
        auto done = std::move(pending);
        pending = nullptr;
        ASSERT_TRUE(done);
        done(completed);
    }
};

class ThemeCarouselTest : public EconomyFixture {
protected:
    ThemeCarouselTest() {
        themes = &ThemeManager::Instance();
        // A shown tile view: theme changes load and announce.
        listener = themes->OnThemeChange.Subscribe([this](int index) { announced = index; });
    }
    ~ThemeCarouselTest() override {
        if (root && world.Find(rootId)) root->Destroy();
        StepFrames(1);
    }

    void Open() {
        root = &OpenThemeCarousel(world);
        rootId = root->Id();
        carousel = root->GetComponent<ThemeCarousel>();
        carousel->videos = videos.Source();
        Settle();
    }
    // Runs frames until the strip's centring move (and any it starts) has ended.
    void Settle() { StepFrames(40); }
    ThemeItemView& Item(int themeIndex) { return *carousel->ItemForTheme(themeIndex); }
    void Center(int themeIndex) {
        Item(themeIndex).SelectTheme();
        Settle();
    }
    // Centres the theme, then taps its Select button as a player does.
    void Apply(int themeIndex) {
        Center(themeIndex);
        ASSERT_TRUE(world.Find(Item(themeIndex).btnSelect)->IsActiveSelf()) << "theme " << themeIndex;
        Tap(*world.Find(Item(themeIndex).btnSelect));
        Settle();
    }
    // A finger dragged across the strip by `dx` and lifted.
    void Swipe(float dx) {
        const Engine::Vec2 from{540.0f, 700.0f};
        Engine::Input& input = world.GetInput();
        input.QueueTouch(0, Engine::TouchPhase::Began, from, world.GetTime().RealtimeSinceStartup());
        world.Step();
        for (int i = 1; i <= 10; ++i) {
            input.QueueTouch(0, Engine::TouchPhase::Moved, from + Engine::Vec2{dx * i / 10.0f, 0.0f},
                             world.GetTime().RealtimeSinceStartup());
            world.Step();
        }
        input.QueueTouch(0, Engine::TouchPhase::Ended, from + Engine::Vec2{dx, 0.0f},
                         world.GetTime().RealtimeSinceStartup());
        world.Step();
        Settle();
    }
    int Centred() { return carousel->CenteredItem()->themeItemView->themeIndex; }
    void SetWall(std::int64_t unix) { world.OwnFakeClock()->SetUnixSeconds(unix); }
    void UnlockByVideo(int themeIndex) {
        Center(themeIndex);
        Item(themeIndex).ChangeTheme();
        StepFrames(2);
        videos.Finish(true);
        Settle();
    }

    ThemeManager* themes = nullptr;
    Engine::Subscription listener;
    int announced = -1;
    FakeVideos videos;
    Engine::Node* root = nullptr;
    Engine::NodeId rootId;
    ThemeCarousel* carousel = nullptr;
};

TEST_F(ThemeCarouselTest, OpensCentredOnTheAppliedThemeAndStoresFreeThemesAsAvailable) {
    Open();
    ASSERT_EQ(carousel->items.size(), 9u);
    EXPECT_EQ(carousel->CenteredItem()->themeItemView->themeIndex, 0);
    EXPECT_TRUE(Item(0).isCenter);
    EXPECT_TRUE(Item(0).IsShowingSelected());
    EXPECT_EQ(themes->sharedThemeItem, &Item(0));
    Engine::StoredSettings& settings = world.Settings();
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE("theme " + std::to_string(i));
        const bool free = !THEME_NEEDS_VIDEO[static_cast<std::size_t>(i)];
        EXPECT_EQ(settings.GetInt("isActiveTheme" + std::to_string(i), 0), free ? 1 : 0);
        EXPECT_EQ(Item(i).isThisThemeUnlock, free);
        EXPECT_EQ(Item(i).IsShowingVideoButton(), !free);
    }
}

// Whether `inner` lies inside `outer`.
bool Inside(const Engine::Rect& inner, const Engine::Rect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

TEST_F(ThemeCarouselTest, TheStripIsClippedInsideThePanelWithTheCentredCardWhole) {
    Open();
    const Engine::Rect panel = root->Find("Card")->Find("Face")->GetComponent<Ui::Widget>()->WorldRect();
    const Engine::Rect strip = carousel->scroll->WorldRect();
    EXPECT_TRUE(Inside(strip, panel)) << "the cards are drawn beyond the panel";
    ASSERT_TRUE(carousel->scroll->ChildClip());
    for (const int theme : {0, 4, 8}) {
        SCOPED_TRACE("theme " + std::to_string(theme));
        Center(theme);
        const ThemeFishEyeView& centred = *carousel->CenteredItem();
        EXPECT_TRUE(
            Inside(world.Find(centred.myWidget)->Find("Background")->GetComponent<Ui::Widget>()->WorldRect(), strip));
        int buttons = 0;
        for (const Engine::NodeId id : {Item(theme).btnSelected, Item(theme).btnSelect, Item(theme).btnAds}) {
            const Engine::Node* button = world.Find(id);
            if (!button->IsActiveSelf()) continue;
            ++buttons;
            EXPECT_TRUE(Inside(button->GetComponent<Ui::Widget>()->WorldRect(), strip)) << button->Name();
        }
        EXPECT_EQ(buttons, 1);
    }
}

TEST_F(ThemeCarouselTest, CentringPicksTheNearestItemAndSizesItsNeighbours) {
    Open();
    struct Case {
        float cells;  // where a drag left the strip, in cells from the start
        int nearest;
    };
    const Case cases[] = {{3.4f, 3}, {3.6f, 4}, {0.2f, 0}, {7.9f, 8}, {5.5001f, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE("at " + std::to_string(c.cells));
        carousel->scroll->SetScrollOffset({c.cells * 270.0f, 0.0f});
        ThemeFishEyeView* nearest = carousel->CenteredItem();
        ASSERT_NE(nearest, nullptr);
        EXPECT_EQ(nearest->themeItemView->themeIndex, c.nearest);
        carousel->CenterOn(*nearest);
        Settle();
        EXPECT_FLOAT_EQ(carousel->scroll->ScrollOffset().x, c.nearest * 270.0f);
        EXPECT_FLOAT_EQ(nearest->pos, 0.0f);
        const Engine::Node* face = world.Find(nearest->myWidget);
        EXPECT_FLOAT_EQ(face->transform.scale.x, 1.0f);
        const ThemeFishEyeView* neighbour =
            carousel->items[static_cast<std::size_t>(c.nearest == 8 ? 7 : c.nearest + 1)];
        EXPECT_FLOAT_EQ(world.Find(neighbour->myWidget)->transform.scale.x, 243.0f / 270.0f);
    }
}

TEST_F(ThemeCarouselTest, TapsDuringAMoveAreIgnored) {
    Open();
    Item(3).SelectTheme();
    StepFrames(2);
    EXPECT_TRUE(themes->centering);
    Item(7).SelectTheme();
    Settle();
    EXPECT_FALSE(themes->centering);
    EXPECT_EQ(carousel->CenteredItem()->themeItemView->themeIndex, 3);
    // Tapping the centred item leaves the carousel ready for the next tap.
    Item(3).SelectTheme();
    EXPECT_FALSE(themes->centering);
    Center(1);
    EXPECT_EQ(carousel->CenteredItem()->themeItemView->themeIndex, 1);
}

TEST_F(ThemeCarouselTest, CentringPreviewsOnlyTheSelectButtonApplies) {
    Open();
    Center(3);
    EXPECT_EQ(announced, 3);        // shown on the play field
    EXPECT_EQ(themes->idTheme, 0);  // but not applied
    EXPECT_FALSE(themes->IsPreviewedThemeLocked());
    EXPECT_FALSE(Item(3).IsShowingSelected());
    EXPECT_TRUE(world.Find(Item(3).btnSelect)->IsActiveSelf());
    EXPECT_TRUE(Item(0).IsShowingSelected());  // still the applied one

    Tap(*world.Find(Item(3).btnSelect));
    Settle();
    EXPECT_EQ(themes->idTheme, 3);
    EXPECT_EQ(themes->currentTheme, 3);
    EXPECT_TRUE(themes->isThemeUnlock);
    EXPECT_TRUE(Item(3).IsShowingSelected());
    EXPECT_FALSE(Item(0).IsShowingSelected());

    Center(5);
    EXPECT_EQ(announced, 5);        // shown on the play field
    EXPECT_EQ(themes->idTheme, 3);  // but not applied
    EXPECT_FALSE(themes->isThemeUnlock);
    EXPECT_EQ(themes->sharedThemeItem, &Item(5));
    EXPECT_TRUE(themes->IsPreviewedThemeLocked());  // the start tile refuses to start
    EXPECT_TRUE(Item(5).IsShowingVideoButton());

    // The Select button of the neighbour applies it and brings it to the middle.
    Center(0);
    Tap(*world.Find(Item(1).btnSelect));
    Settle();
    EXPECT_EQ(themes->idTheme, 1);
    EXPECT_EQ(Centred(), 1);
    EXPECT_FALSE(themes->IsPreviewedThemeLocked());
    EXPECT_TRUE(Item(1).IsShowingSelected());
    EXPECT_FALSE(Item(3).IsShowingSelected());
}

TEST_F(ThemeCarouselTest, ASwipeOnlyPreviewsWhereItStops) {
    Open();
    Swipe(-2.0f * 270.0f);  // two cells to the left: theme 2 comes to the middle
    EXPECT_EQ(Centred(), 2);
    EXPECT_EQ(announced, 2);
    EXPECT_EQ(themes->idTheme, 0);
    EXPECT_FALSE(themes->isThemeUnlock);  // closing the carousel puts the applied theme back
    EXPECT_TRUE(Item(0).IsShowingSelected());
    Swipe(-270.0f);  // on to theme 3, free: still only a preview
    EXPECT_EQ(Centred(), 3);
    EXPECT_EQ(announced, 3);
    EXPECT_EQ(themes->idTheme, 0);
    EXPECT_FALSE(Item(3).IsShowingSelected());
    Swipe(3.0f * 270.0f);  // back to the applied theme
    EXPECT_EQ(Centred(), 0);
    EXPECT_EQ(themes->idTheme, 0);
    EXPECT_TRUE(themes->isThemeUnlock);
    EXPECT_TRUE(Item(0).IsShowingSelected());
}

// In a right-to-left language the next themes lie to the left of theme 1, a swipe to the right brings
// them to the middle and the close button stands at the title's left; opened again in English the strip
// runs from the left as before. Opening on the applied theme and the item sizes stay.
TEST_F(ThemeCarouselTest, TheStripRunsFromTheRightInARightToLeftLanguage) {
    Ui::Localization& localization = Ui::Localization::Instance();
    ASSERT_TRUE(localization.LoadCsv("Key,English,Arabic\nthemes_title,Themes,Themes-ar\n"));
    const auto x = [&](int themeIndex) { return carousel->ItemForTheme(themeIndex)->GetNode().WorldPosition().x; };
    struct Case {
        const char* language;
        float next;  // the side theme 2 lies on, seen from theme 1
    };
    for (const Case c : {Case{"English", 1.0f}, Case{"Arabic", -1.0f}, Case{"English", 1.0f}}) {
        SCOPED_TRACE(c.language);
        ASSERT_TRUE(localization.SetLanguage(c.language));
        Open();
        EXPECT_EQ(Centred(), 0);
        EXPECT_NEAR(x(0), 540.0f, 0.5f) << "theme 1 in the middle";
        EXPECT_NEAR(x(1) - x(0), c.next * 270.0f, 0.5f);
        EXPECT_NEAR(x(8) - x(0), c.next * 8.0f * 270.0f, 0.5f);
        EXPECT_EQ((root->Find("Card")->Find("Close")->transform.position.x > 0.0f) ? 1.0f : -1.0f, c.next);
        EXPECT_FLOAT_EQ(world.Find(carousel->items[1]->myWidget)->transform.scale.x, 243.0f / 270.0f);
        Swipe(-c.next * 2.0f * 270.0f);  // the finger moves toward theme 1: theme 3 comes to the middle
        EXPECT_EQ(Centred(), 2);
        EXPECT_NEAR(x(2), 540.0f, 0.5f);
        Swipe(c.next * 5.0f * 270.0f);  // past the strip's start: it stops on theme 1
        EXPECT_EQ(Centred(), 0);
        Apply(3);
        root->Destroy();
        StepFrames(1);
        Open();  // opens on the applied theme
        EXPECT_EQ(Centred(), 3);
        EXPECT_NEAR(x(3), 540.0f, 0.5f);
        Apply(0);
        root->Destroy();
        StepFrames(1);
        root = nullptr;
    }
}

TEST_F(ThemeCarouselTest, OpensOnTheAppliedTheme) {
    struct Case {
        int applied;
        int unlocked;  // by video, -1: none
    };
    // A free theme, the last one, the video theme whose unlock runs, and a free theme applied while
    // another theme's unlock runs.
    for (const Case c : {Case{3, -1}, Case{8, 8}, Case{5, 5}, Case{1, 5}}) {
        SCOPED_TRACE("theme " + std::to_string(c.applied));
        Open();
        if (c.unlocked >= 0) UnlockByVideo(c.unlocked);
        if (c.applied != c.unlocked) Apply(c.applied);
        ASSERT_EQ(themes->idTheme, c.applied);
        root->Destroy();
        StepFrames(1);
        root = &OpenThemeCarousel(world);
        rootId = root->Id();
        carousel = root->GetComponent<ThemeCarousel>();
        carousel->videos = videos.Source();
        StepFrames(1);
        EXPECT_EQ(Centred(), c.applied) << "at once";
        Settle();
        EXPECT_EQ(Centred(), c.applied);
        EXPECT_EQ(themes->idTheme, c.applied);
        EXPECT_TRUE(Item(c.applied).IsShowingSelected());
        EXPECT_FALSE(themes->IsPreviewedThemeLocked());
        root->Destroy();
        StepFrames(1);
        root = nullptr;
        Profile().SetTimeToLockTheme(0);
        themes->idTheme = 0;
    }
}

TEST_F(ThemeCarouselTest, AVideoUnlocksATenMinuteWindowOfWallClockTime) {
    Open();
    const std::int64_t start = UnixNow();
    UnlockByVideo(5);
    EXPECT_EQ(videos.shown, 1);
    EXPECT_GE(Profile().TimeToLockTheme(), start + 600);
    EXPECT_LE(Profile().TimeToLockTheme(), UnixNow() + 600);
    const std::int64_t lock = Profile().TimeToLockTheme();
    EXPECT_EQ(themes->idTheme, 5);
    EXPECT_TRUE(themes->isThemeUnlock);
    EXPECT_TRUE(Item(5).IsShowingSelected());

    // Another theme applied: the unlocked one stays available until the stamp, then asks for a video.
    Apply(0);
    SetWall(lock - 1);
    StepFrames(1);
    EXPECT_TRUE(Item(5).isThisThemeUnlock);
    EXPECT_FALSE(Item(5).IsShowingVideoButton());
    SetWall(lock - 30);
    Apply(5);
    EXPECT_EQ(themes->idTheme, 5);
    EXPECT_FALSE(themes->IsPreviewedThemeLocked());
    Apply(0);
    SetWall(lock);
    StepFrames(1);
    EXPECT_FALSE(Item(5).isThisThemeUnlock);
    EXPECT_TRUE(Item(5).IsShowingVideoButton());
    Center(5);
    EXPECT_EQ(themes->idTheme, 0);
    EXPECT_TRUE(themes->IsPreviewedThemeLocked());
}

TEST_F(ThemeCarouselTest, TheAppliedVideoThemeKeepsItsStateAfterTheWindow) {
    Open();
    UnlockByVideo(4);
    SetWall(Profile().TimeToLockTheme() + 3600);
    StepFrames(2);
    EXPECT_TRUE(Item(4).isThisThemeUnlock);
    EXPECT_FALSE(Item(4).IsShowingVideoButton());
    EXPECT_FALSE(themes->IsPreviewedThemeLocked());
    // Once another theme is applied it asks for a video again.
    Apply(3);
    EXPECT_FALSE(Item(4).isThisThemeUnlock);
    EXPECT_TRUE(Item(4).IsShowingVideoButton());
    Center(4);
    EXPECT_EQ(themes->idTheme, 3);
    EXPECT_TRUE(themes->IsPreviewedThemeLocked());
}

TEST_F(ThemeCarouselTest, AVideoClosedEarlyOrMissingChangesNothing) {
    Open();
    Center(6);
    Engine::LogCapture log;
    Item(6).ChangeTheme();
    StepFrames(2);
    videos.Finish(false);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Info, "Video closed"));
    EXPECT_EQ(Profile().TimeToLockTheme(), 0);
    EXPECT_FALSE(Item(6).isThisThemeUnlock);

    struct Case {
        bool online, available;
        bool networkPanel, videoPanel;
    };
    const Case cases[] = {{false, true, true, false}, {false, false, true, false}, {true, false, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.online ? "online" : "offline") + (c.available ? " video" : " no video"));
        videos.online = c.online;
        videos.available = c.available;
        const int shownBefore = videos.shown;
        Item(6).ChangeTheme();
        StepFrames(2);
        EXPECT_EQ(videos.shown, shownBefore);
        EXPECT_EQ(world.Find(carousel->panelNoNetwork)->IsActiveSelf(), c.networkPanel);
        EXPECT_EQ(world.Find(carousel->panelNoVideo)->IsActiveSelf(), c.videoPanel);
        RunSeconds(2);
        EXPECT_TRUE(world.Find(carousel->panelNoNetwork)->IsActiveSelf() ||
                    world.Find(carousel->panelNoVideo)->IsActiveSelf());
        RunSeconds(2);  // past 3 seconds: hidden again
        EXPECT_FALSE(world.Find(carousel->panelNoNetwork)->IsActiveSelf());
        EXPECT_FALSE(world.Find(carousel->panelNoVideo)->IsActiveSelf());
        EXPECT_FALSE(Item(6).isThisThemeUnlock);
        EXPECT_FALSE(themes->centering);
    }
    carousel->ShowPanel(carousel->panelNoVideo);
    carousel->CloseVideoPanel();
    EXPECT_FALSE(world.Find(carousel->panelNoVideo)->IsActiveSelf());
}

TEST_F(ThemeCarouselTest, ClosingTheCarouselClearsTheSharedItem) {
    Open();
    Center(5);
    ASSERT_NE(themes->sharedThemeItem, nullptr);
    root->Destroy();
    StepFrames(1);
    root = nullptr;
    EXPECT_EQ(themes->sharedThemeItem, nullptr);
    EXPECT_FALSE(themes->IsPreviewedThemeLocked());
}

TEST(ThemeUnlockRestart, TheUnlockOutlivesARestartUntilItsStamp) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("orvane-theme-restart-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::int64_t lock = 0;
    {
        Engine::WorldOptions options;
        options.dataFolder = folder;
        Engine::World world(options);
        EconomyFixture::Boot(world);
        FakeVideos videos;
        Engine::Node& root = OpenThemeCarousel(world);
        ThemeCarousel& carousel = *root.GetComponent<ThemeCarousel>();
        carousel.videos = videos.Source();
        for (int i = 0; i < 40; ++i) world.Step();
        ThemeItemView& item = *carousel.ItemForTheme(7);
        item.SelectTheme();
        for (int i = 0; i < 40; ++i) world.Step();
        item.ChangeTheme();
        world.Step();
        world.Step();
        videos.Finish(true);
        lock = Kesto::Orvane::ProfileHelper::Instance().TimeToLockTheme();
        ASSERT_GT(lock, NOW);
        root.Destroy();
        world.Step();
    }
    for (const std::int64_t at : {lock - 1, lock}) {
        SCOPED_TRACE("restart at lock " + std::to_string(at - lock));
        Engine::WorldOptions options;
        options.dataFolder = folder;
        Engine::World world(options);
        EconomyFixture::Boot(world);
        world.OwnFakeClock()->SetUnixSeconds(at);
        EXPECT_EQ(Kesto::Orvane::ProfileHelper::Instance().TimeToLockTheme(), lock);
        ThemeManager& themes = ThemeManager::Instance();
        EXPECT_EQ(themes.idTheme, 0);  // the applied theme is not kept
        Engine::Node& root = OpenThemeCarousel(world);
        ThemeCarousel& carousel = *root.GetComponent<ThemeCarousel>();
        for (int i = 0; i < 40; ++i) world.Step();
        const bool running = at < lock;
        EXPECT_EQ(carousel.ItemForTheme(7)->isThisThemeUnlock, running);
        EXPECT_EQ(carousel.ItemForTheme(7)->IsShowingVideoButton(), !running);
        EXPECT_FALSE(carousel.ItemForTheme(5)->isThisThemeUnlock);  // only the unlocked theme
        root.Destroy();
        world.Step();
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
