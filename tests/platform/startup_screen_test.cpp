// The start-up screen driven through the headless platform the way a player uses it: it animates in,
// the Play button answers taps on it (and Enter), and taps elsewhere or dragged off do nothing.

#include <gtest/gtest.h>

#include "app/game.h"
#include "app/startup_screen.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/world.h"
#include "platform/headless/runner.h"
#include "ui/screen_manager.h"

namespace {

using Orvane::StartupScreen;

class StartupScreenTest : public ::testing::Test {
protected:
    Headless::Runner runner;
    StartupScreen* screen = nullptr;
    Engine::Vec2 buttonCentre;

    void SetUp() override {
        const Orvane::StartupArt art = Orvane::StartupArt::Make(&runner.GetGraphics());
        ASSERT_NE(art.pill.id, 0u);
        runner.Boot(StartupScreen::SCENE, [art](Engine::Node& root) { StartupScreen::Build(root, art); });
        Engine::Node* root = runner.GetWorld().SceneRoot(StartupScreen::SCENE);
        ASSERT_NE(root, nullptr);
        screen = root->GetComponent<StartupScreen>();
        ASSERT_NE(screen, nullptr);
        runner.RunSeconds(1.5);  // the intro has played
        Engine::Node* button = runner.GetWorld().FindByName("PlayButton");
        ASSERT_NE(button, nullptr);
        buttonCentre = button->WorldPosition();
    }
    bool Shows(const char* text) { return runner.GetGraphics().LastFrameShowsText(text); }
};

TEST_F(StartupScreenTest, ShowsTheNameAndAnimatesTheTitle) {
    EXPECT_TRUE(Shows("ORVANE"));
    EXPECT_TRUE(Shows(StartupScreen::PLAY_TEXT));
    EXPECT_TRUE(Shows(StartupScreen::TAGLINE));
    Engine::Node* title = runner.GetWorld().FindByName("Title");
    ASSERT_NE(title, nullptr);
    EXPECT_FLOAT_EQ(title->alpha, 1.0f);
    EXPECT_EQ(title->transform.position, (Engine::Vec2{540.0f, 700.0f}));
    const float before = title->transform.scale.x;
    runner.RunSeconds(0.5);
    EXPECT_NE(title->transform.scale.x, before);  // the title keeps pulsing
}

TEST_F(StartupScreenTest, PlayAnswersATapOnTheButtonOnly) {
    Engine::LogCapture log;
    runner.GetScript().Tap({540.0f, 1750.0f}, runner.FrameIndex());                               // below the button
    runner.GetScript().Tap(buttonCentre + Engine::Vec2{0.0f, -120.0f}, runner.FrameIndex() + 2);  // above it
    runner.RunFrames(5);
    EXPECT_EQ(screen->PlayPresses(), 0);

    runner.Tap(buttonCentre + Engine::Vec2{250.0f, 60.0f});  // near its corner
    runner.RunFrames(3);
    EXPECT_EQ(screen->PlayPresses(), 1);
    EXPECT_TRUE(screen->IsReady());
    EXPECT_TRUE(Shows(StartupScreen::READY_TEXT));
    EXPECT_TRUE(Shows(StartupScreen::READY_TAGLINE));
    EXPECT_FALSE(Shows(StartupScreen::TAGLINE));
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Info, "Play pressed"));

    runner.Press(Engine::Key::Enter);
    runner.RunFrames(2);
    EXPECT_EQ(screen->PlayPresses(), 2);
    EXPECT_TRUE(Shows(StartupScreen::PLAY_TEXT));
    EXPECT_FALSE(Shows(StartupScreen::READY_TEXT));
}

TEST_F(StartupScreenTest, AFingerDraggedOffTheButtonDoesNotPlay) {
    runner.GetScript().Drag(buttonCentre, {540.0f, 300.0f}, runner.FrameIndex(), 10);
    runner.RunFrames(15);
    EXPECT_EQ(screen->PlayPresses(), 0);
    // A second finger cannot click a button the first one holds.
    runner.GetScript().Hold(buttonCentre, runner.FrameIndex(), 10, 0).Tap(buttonCentre, runner.FrameIndex() + 2, 1);
    runner.RunFrames(6);
    EXPECT_EQ(screen->PlayPresses(), 0);
    runner.RunFrames(6);
    EXPECT_EQ(screen->PlayPresses(), 1);  // the first finger lifted on the button
}

TEST(Game, KeepsTheStartupScreenBehindItsMenusAndSavesWhenItQuits) {
    Engine::FakeClock clock;
    Headless::Graphics graphics;
    Orvane::Game game({.clock = &clock, .graphics = &graphics});
    Headless::Runner runner(game.GetWorld(), clock, graphics);
    runner.RunSeconds(0.8);
    EXPECT_TRUE(graphics.LastFrameShowsText("ORVANE"));  // the splash's title
    EXPECT_NE(game.Art().titleFont, 0u);                 // the system's Noto fonts
    ASSERT_TRUE(runner.RunUntil([&] { return game.StartupDone(); }, 3.0));
    EXPECT_EQ(game.GetWorld().FindByName("PlayButton"), nullptr);  // the menus came up instead

    // The game still registers the start-up screen (a --play run's end leads to it).
    Ui::ScreenManager::Instance().ShowScreen(StartupScreen::SCENE);
    runner.RunSeconds(1.5);
    EXPECT_TRUE(graphics.LastFrameShowsText("ORVANE"));
    Engine::Node* button = game.GetWorld().FindByName("PlayButton");
    ASSERT_NE(button, nullptr);
    runner.Tap(button->WorldPosition());
    runner.RunFrames(2);
    EXPECT_TRUE(graphics.LastFrameShowsText(StartupScreen::READY_TEXT));

    bool quitting = false;
    auto subscription = game.GetWorld().quitting.Subscribe([&] { quitting = true; });
    game.RequestQuit();
    EXPECT_TRUE(quitting);
    EXPECT_TRUE(game.QuitRequested());
    EXPECT_TRUE(std::filesystem::is_regular_file(game.GetWorld().DataFolder() / "settings.json"));
}

}  // namespace
