// The result screen and the continue offer drawn by the desktop renderer (SDL's offscreen driver,
// software) and read back: the gradient backdrop, lit stars, the pink replay button, the offer's card.
// ORVANE_PANEL_FRAMES=<folder> also writes each frame as a PNG.

#include <gtest/gtest.h>

#include "tests/support/render_frame.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "data/game_manager.h"
#include "data/high_score_manager.h"
#include "data/message_bus.h"
#include "data/profile_helper.h"
#include "engine/stored_settings.h"
#include "engine/world.h"
#include "flow/flow_scenes.h"
#include "flow/orvane_scene_manager.h"
#include "flow/result_scene_controller.h"
#include "flow/result_scene_style.h"
#include "flow/main_game_scene_controller.h"
#include "flow/message_box.h"
#include "flow/result_scenes.h"
#include "flow/scene_manager.h"
#include "engine/resources.h"
#include "gameplay/game_state.h"
#include "song/save_binary_song_data_system.h"
#include "platform/sdl/sdl_platform.h"
#include "services/ad_helper.h"
#include "services/analytics_helper.h"
#include "ui/localization.h"

namespace {

using Engine::Color;
using ProjectConstants::Scenes;

// Compares red, green and blue one by one and leaves alpha out. The limit is inclusive; the
// default of 0.08 allows a channel to be about 20 of 255 steps off, enough to absorb rounding and
// soft edges.
bool Near(Color got, Color want, float tolerance = 0.08f) {
    return std::fabs(got.r - want.r) <= tolerance && std::fabs(got.g - want.g) <= tolerance &&
           std::fabs(got.b - want.b) <= tolerance;
}

// Builds the game's scenes and shared state on top of the render world, so that a test can open a
// real screen, step it and sample the drawn pixels. SetUp runs before each test and TearDown after
// it. The managers are reached through Instance() and outlive a single test, so whatever a test
// depends on is set again here.
class ResultRender : public Testing::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so without this
        // check the lines below would go on with a world that may not exist.
        if (HasFatalFailure()) return;
        // With no fade time a popup does not spend frames half transparent, so a captured frame
        // shows its full colours.
        world->PersistentRoot()
            .AddChild("ScreenManager")
            .AddComponent<Kesto::Orvane::OrvaneSceneManager>()
            .popupFadeSeconds = 0.0f;
        Kesto::Utils::AnalyticsHelper::Instance().SetBackend(nullptr);
        Kesto::Orvane::RegisterFlowScenes(*world);
        Kesto::Orvane::RegisterResultScenes(*world);
        // These scenes get empty builders: they can be opened by name, but nothing is built in
        // them.
        for (const char* name : {"SplashScreen", "SongList", "HomeUI"})
            world->RegisterScene(name, [](Engine::Node&) {});
        Kesto::Utils::MessageBus::Instance().Initialize();
        Kesto::Orvane::GameManager::Instance().configs = std::make_shared<Kesto::Orvane::GameConfigModel>();
        Kesto::Orvane::ProfileHelper::Instance().InitializeUserData();
        Kesto::Orvane::HighScoreManager::Instance().Initialize();
        // One key and one English text per row. "No, thanks" stands in quotes because its comma
        // would otherwise start another column. Tests that need other texts load their own table
        // over this one.
        Ui::Localization::Instance().LoadCsv(
            "Key,English\nresult_score,SCORE\nresult_replay,Replay\nmenu_songs,Songs\nresult_new_best,NEW BEST!\n"
            "result_highscore,Best\ncontinue_title,Continue?\ncontinue_by_diamond,Continue\n"
            "continue_by_video,Watch a video\ncontinue_free,Continue for free\ncontinue_no_thanks,\"No, thanks\"\n");
        // Set before any play screen opens. The how-to-play test deletes this key again, because
        // it needs the rules to appear.
        world->Settings().SetInt(Kesto::Utils::AdHelper::WELCOME_PANEL_SETTING, 1);
        Kesto::Orvane::SceneManager::Instance().Initialize();
        world->Step();
    }
    // The counters are static and keep the score and stars a test has counted, so they are cleared
    // before the next test could read them.
    void TearDown() override {
        Kesto::Orvane::Counter::Clear();
        RenderTest::TearDown();
    }

    // Steps the world 60 times for each second. Adding 0.5 before the cast rounds to the nearest
    // whole step, so a product a hair below a whole number does not lose a frame: 3.2 seconds give
    // 192 steps, 4.5 give 270.
    void Run(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60.0 + 0.5); ++i) world->Step();
    }
    Sdl::Image Frame(const char* name) { return Testing::CaptureFrame(*platform, *world, name, "ORVANE_PANEL_FRAMES"); }
    // Positions are given in the 1080 by 1920 layout with y growing downwards, so (540, 960) is
    // the centre whatever the size of the captured image.
    static Color At(const Sdl::Image& image, float x, float y) { return Testing::AtReference(image, x, y); }
};

// Gives the result screen a finished run without playing one, then samples single points. Each
// point is chosen on a flat area, away from captions and edges, so that one pixel is enough to
// judge the colour.
TEST_F(ResultRender, ResultScreenShowsTheGradientTheLitStarsAndThePinkReplay) {
    auto song = std::make_shared<Kesto::Orvane::SongDataModel>();
    song->storeID = "render";
    song->name = "Moonlight Walk";
    auto level = std::make_shared<Kesto::Orvane::LevelDataModel>();
    level->songData = song;
    Kesto::Orvane::GameManager::Instance().SessionData().currentLevel = level;
    // The run's result reaches the screen through these counters, so they are filled before the
    // scene opens. Two stars should light the first two slots and leave the third dark.
    Kesto::Orvane::Counter::Count(Kesto::Orvane::Counter::KeyScore, 1234);
    Kesto::Orvane::Counter::Count(Kesto::Orvane::Counter::KeyStar, 2);
    Kesto::Orvane::SceneManager::Instance().OpenScene(Scenes::ResultUI);
    // A first score is a new best, and then the buttons start to slide in only after about 3.25
    // seconds. At 4.5 seconds they have come to rest and the replay button can be sampled.
    Run(4.5);
    const Sdl::Image frame = Frame("result_screen");
    namespace S = Kesto::Orvane::ResultStyle;
    EXPECT_TRUE(Near(At(frame, 40, 40), S::BACKDROP_TOP)) << "top of the backdrop";
    // The sample lies 40 above the lower edge, where the gradient has not quite reached its end
    // colour, hence the wider tolerance.
    EXPECT_TRUE(Near(At(frame, 40, 1880), S::BACKDROP_BOTTOM, 0.1f)) << "bottom of the backdrop";
    // The outer stars stand 200 to either side of the centre: 540 - 200 = 340 for the first, 540 +
    // 200 = 740 for the third.
    EXPECT_TRUE(Near(At(frame, 340, 930), S::GOLD)) << "first star lit";
    EXPECT_FALSE(Near(At(frame, 740, 930), S::GOLD)) << "third star unlit";
    // The replay button sits 350 above the bottom, right of the centre; its caption is centred.
    EXPECT_TRUE(Near(At(frame, 690 - 110, 1570), S::PINK)) << "replay button face";
}

}  // namespace

namespace {

// Starts a real run, ends it by hand and samples the offer that comes up over the play screen.
TEST_F(ResultRender, ContinueOfferIsAPurpleCardWithTheRingAndPinkButtons) {
    Engine::Resources& resources = world->GetResources();
    // The play screen needs real tiles, so a packaged song is loaded. The loader gets its text
    // through the callback, which reads from this world's resources.
    auto tiles = Kesto::Orvane::SaveBinarySongDataSystem::LoadTileDataFromResource(
        "fur_elise", [&resources](const std::string& path) { return resources.LoadText(path); });
    ASSERT_TRUE(tiles && tiles->songDataModel);
    auto level = std::make_shared<Kesto::Orvane::LevelDataModel>();
    level->songData = tiles->songDataModel;
    Kesto::Orvane::GameManager::Instance().SessionData().currentLevel = level;
    // Starting a run costs a life, and the diamonds let the offer include its diamond button. Both
    // are set before the play screen opens.
    Kesto::Orvane::ProfileHelper::Instance().SetCurrentLife(5);
    Kesto::Orvane::ProfileHelper::Instance().SetCurrentDiamond(10);
    Kesto::Orvane::SceneManager::Instance().OpenScene(Scenes::MainGame);
    Run(1.5);
    Engine::Node* root = world->SceneRoot("MainGame");
    ASSERT_NE(root, nullptr);
    auto* game = root->GetComponentInChildren<Kesto::Orvane::MainGameSceneController>();
    ASSERT_NE(game, nullptr);
    // Ends the run directly, without having to miss a tile. The offer appears some time later, so
    // the frame is taken after a wait.
    game->OnGameOver();
    Run(3.2);
    ASSERT_NE(world->SceneRoot("ContinuePopup"), nullptr);
    const Sdl::Image frame = Frame("continue_offer");
    namespace P = Kesto::Utils::PanelStyle;
    EXPECT_TRUE(Near(At(frame, 540, 960 - 530), P::CARD)) << "card below its title";
    // Diamonds and a video (the house adverts need no network): the diamond button 180 above the button
    // row's centre, the video button below it.
    EXPECT_TRUE(Near(At(frame, 540 - 250, 960 + 300 - 180), P::PINK)) << "diamond button face";
    // Checks that something other than the bare card is drawn at (290, 1248), without fixing the
    // button's colour.
    EXPECT_FALSE(Near(At(frame, 540 - 250, 960 + 300 - 12), P::CARD)) << "video button face";
}

}  // namespace

namespace {

// Opens the play screen with one rule far longer than the others and compares the font sizes that
// the layout really uses.
TEST_F(ResultRender, HowToPlaySetsItsRulesInOneSize) {
    // A long rule needs a smaller size to fit its box; the short ones follow it, so the three read alike.
    Ui::Localization::Instance().LoadCsv(
        "Key,English\nhowto_title,How to play\nhowto_tap,Tap\nhowto_hold,Hold the long tiles\n"
        "howto_miss,A touch beside the tiles ends the run and every tile after it waits for the next try, "
        "so look before you touch the field\nhowto_dismiss,Tap anywhere\n");
    // SetUp has stored this key. It has to go before the play screen opens, or the rules asserted
    // below would not be shown.
    world->Settings().DeleteKey(Kesto::Utils::AdHelper::WELCOME_PANEL_SETTING);
    Engine::Resources& resources = world->GetResources();
    auto tiles = Kesto::Orvane::SaveBinarySongDataSystem::LoadTileDataFromResource(
        "fur_elise", [&resources](const std::string& path) { return resources.LoadText(path); });
    ASSERT_TRUE(tiles && tiles->songDataModel);
    auto level = std::make_shared<Kesto::Orvane::LevelDataModel>();
    level->songData = tiles->songDataModel;
    Kesto::Orvane::GameManager::Instance().SessionData().currentLevel = level;
    Kesto::Orvane::ProfileHelper::Instance().SetCurrentLife(5);
    Kesto::Orvane::SceneManager::Instance().OpenScene(Scenes::MainGame);
    Run(1.5);
    Engine::Node* root = world->SceneRoot("MainGame");
    ASSERT_NE(root, nullptr);
    auto* game = root->GetComponentInChildren<Kesto::Orvane::MainGameSceneController>();
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(game->IsHowToPlayShown());
    Frame("how_to_play");
    // Checked fatally because back() on an empty list is undefined.
    ASSERT_EQ(game->howToSteps.size(), 3u);
    // ComputeLayout gives the size after fitting the text into its box. The last step carries the
    // long rule, so its size is the one the others must follow.
    const float longest = game->howToSteps.back()->ComputeLayout(world->Graphics()).fontSize;
    EXPECT_LT(longest, 50.0f) << "the long rule is set smaller than the rules' 52 to fit";
    for (const Ui::Label* step : game->howToSteps)
        EXPECT_NEAR(step->ComputeLayout(world->Graphics()).fontSize, longest, 0.5f) << step->Text();
}

}  // namespace

namespace {

// Opens the message box for missing diamonds and compares fitted font sizes and vertical
// positions, using a long caption on one button and a short one on the other.
TEST_F(ResultRender, NotEnoughDiamondsHasAHeadingAndTwoButtonsOfOneCaptionSize) {
    Ui::Localization::Instance().LoadCsv(
        "Key,English\ncommon_not_enough_diamonds,Not enough diamonds\ndiamonds_ways,Watch a video\n"
        "home_free_diamonds,Free diamonds for watching a whole video\ncommon_close,Close\n");
    Kesto::Orvane::SceneManager::Instance().OpenNotEnoughDiamonds();
    Run(0.5);
    Engine::Node* root = world->SceneRoot("MessageBoxPopup");
    ASSERT_NE(root, nullptr);
    auto* box = root->GetComponentInChildren<Kesto::Orvane::MessageBoxController>();
    ASSERT_NE(box, nullptr);
    Frame("not_enough_diamonds");
    const float yes = box->lbYes->ComputeLayout(world->Graphics()).fontSize;
    const float no = box->lbNo->ComputeLayout(world->Graphics()).fontSize;
    // The label's own fontSize is the size asked for, the layout's the size after fitting. A
    // smaller fitted size shows that the caption really was too long, without which the comparison
    // of the two buttons would prove little.
    EXPECT_LT(yes, box->lbYes->fontSize) << "the long caption is shrunk to fit its button";
    EXPECT_NEAR(yes, no, 0.5f) << "\"Close\" beside a smaller \"" << box->lbYes->Text() << "\"";

    // The heading stands in the card's header bar, above the explanation and larger than it.
    ASSERT_NE(box->lbTitle, nullptr);
    // Being active in the hierarchy also requires every parent to be active, so a title inside a
    // hidden header would fail here.
    EXPECT_TRUE(box->lbTitle->GetNode().IsActiveInHierarchy());
    EXPECT_EQ(box->lbTitle->Text(), "Not enough diamonds");
    EXPECT_EQ(box->lbMessage->Text(), "Watch a video");
    const Engine::Node* header = root->Find("Card/Header");
    ASSERT_NE(header, nullptr);
    EXPECT_TRUE(header->IsActiveInHierarchy());
    // World y grows downwards: title and header share a height to within one unit, and the smaller
    // y of the header puts it above the message.
    EXPECT_NEAR(box->lbTitle->GetNode().WorldPosition().y, header->WorldPosition().y, 1.0f);
    EXPECT_LT(header->WorldPosition().y, box->lbMessage->GetNode().WorldPosition().y);
    EXPECT_GT(box->lbTitle->ComputeLayout(world->Graphics()).fontSize,
              box->lbMessage->ComputeLayout(world->Graphics()).fontSize);
}

}  // namespace
