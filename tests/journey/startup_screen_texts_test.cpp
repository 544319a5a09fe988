// The start-up and splash screens speak the player's language: English until the localisation table
// is read (the splash shows while it loads), then the table's texts, following every change of language.

#include <gtest/gtest.h>

#include "app/startup_screen.h"
#include "engine/world.h"
#include "platform/headless/runner.h"
#include "ui/localization.h"

namespace {

using Orvane::StartupScreen;

const char* TABLE =
    "Key,English,French\n"
    "common_loading,Loading...,Chargement...\n"
    "splash_play,PLAY,JOUER\n"
    "splash_ready,LET'S GO!,C'EST PARTI !\n"
    "splash_tagline,Tap the tiles. Feel the music.,Touchez les tuiles. Ressentez la musique.\n"
    "splash_ready_tagline,Get ready: the first song is on its way,Pr\xC3\xA9parez-vous\n"
    "splash_hint,Tap Play or press Enter,Touchez Jouer ou appuyez sur Entr\xC3\xA9"
    "e\n";

TEST(StartupScreenTexts, EnglishUntilTheTableThenTheLanguageInForce) {
    Headless::Runner runner;
    const Orvane::StartupArt art = Orvane::StartupArt::Make(&runner.GetGraphics());
    runner.Boot(StartupScreen::SCENE, [art](Engine::Node& root) { StartupScreen::Build(root, art); });
    StartupScreen* screen = runner.GetWorld().SceneRoot(StartupScreen::SCENE)->GetComponent<StartupScreen>();
    ASSERT_NE(screen, nullptr);
    runner.RunSeconds(1.5);
    Headless::Graphics& graphics = runner.GetGraphics();
    EXPECT_TRUE(graphics.LastFrameShowsText(StartupScreen::PLAY_TEXT));
    EXPECT_TRUE(graphics.LastFrameShowsText(StartupScreen::HINT_TEXT));

    Ui::Localization& localization = Ui::Localization::Instance();
    ASSERT_TRUE(localization.LoadCsv(TABLE));
    ASSERT_TRUE(localization.SetLanguage("French"));
    runner.RunFrames(2);
    EXPECT_TRUE(graphics.LastFrameShowsText("JOUER"));
    EXPECT_TRUE(graphics.LastFrameShowsText("Touchez les tuiles. Ressentez la musique."));
    EXPECT_FALSE(graphics.LastFrameShowsText(StartupScreen::PLAY_TEXT));

    // Play turns the screen ready, in French; back to English re-texts the ready state.
    screen->Play();
    runner.RunFrames(2);
    EXPECT_TRUE(graphics.LastFrameShowsText("C'EST PARTI !"));
    ASSERT_TRUE(localization.SetLanguage("English"));
    runner.RunFrames(2);
    EXPECT_TRUE(graphics.LastFrameShowsText(StartupScreen::READY_TEXT));
    EXPECT_TRUE(graphics.LastFrameShowsText(StartupScreen::READY_TAGLINE));
}

TEST(StartupScreenTexts, TheSplashReadsLoadingInTheLanguageInForce) {
    Headless::Runner runner;
    Ui::Localization::Instance().LoadCsv(TABLE);
    Ui::Localization::Instance().SetLanguage("French");
    const Orvane::StartupArt art = Orvane::StartupArt::Make(&runner.GetGraphics());
    runner.Boot(StartupScreen::SPLASH_SCENE, [art](Engine::Node& root) { StartupScreen::BuildSplash(root, art); });
    runner.RunSeconds(1.0);
    EXPECT_TRUE(runner.GetGraphics().LastFrameShowsText("Chargement..."));
    EXPECT_FALSE(runner.GetGraphics().LastFrameShowsText(StartupScreen::LOADING_TEXT));
}

}  // namespace
