// The game's own popups and advert panels drawn by the desktop renderer (SDL's offscreen driver,
// software) and read back: house colours where the cards and buttons are, rounded corners, and the
// panels above the screen below. ORVANE_PANEL_FRAMES=<folder> also writes each frame as a PNG.

#include <gtest/gtest.h>

#include "tests/support/render_frame.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "economy/lives_popup_style.h"
#include "engine/resources.h"
#include "engine/world.h"
#include "flow/flow_scenes.h"
#include "flow/orvane_scene_manager.h"
#include "flow/rating_popup.h"
#include "flow/scene_manager.h"
#include "platform/sdl/sdl_platform.h"
#include "services/adverts.h"
#include "services/adverts_panel_style.h"
#include "services/house_ads.h"
#include "services/analytics_helper.h"
#include "ui/button.h"
#include "ui/localization.h"

namespace {

using Engine::Color;
namespace Style = Kesto::Utils::PanelStyle;

bool Near(Color got, Color want, float tolerance = 0.06f) {
    return std::fabs(got.r - want.r) <= tolerance && std::fabs(got.g - want.g) <= tolerance &&
           std::fabs(got.b - want.b) <= tolerance;
}

class PanelsRender : public Testing::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        if (HasFatalFailure()) return;
        world->PersistentRoot()
            .AddChild("ScreenManager")
            .AddComponent<Kesto::Orvane::OrvaneSceneManager>()
            .popupFadeSeconds = 0.0f;
        Kesto::Utils::AnalyticsHelper::Instance().SetBackend(nullptr);
        Kesto::Orvane::RegisterFlowScenes(*world);
        // A bright green screen below, so a panel that lets it through shows.
        world->RegisterScene("SplashScreen", [](Engine::Node& root) {
            Engine::Node& node = root.AddChild("Fill");
            node.transform.position = {540, 960};
            auto& sprite = node.AddComponent<Ui::Sprite>();
            sprite.size = {1080, 1920};
            sprite.look.color = Color::Rgba8(30, 200, 60);
        });
        // The packaged texts, as the game shows them.
        const auto table = world->GetResources().LoadText("Localization");
        ASSERT_TRUE(table.has_value());
        Ui::Localization::Instance().LoadCsv(*table);
        Kesto::Orvane::SceneManager::Instance().Initialize();
        world->Step();
    }

    // The next frame, read back (and written out when asked).
    Sdl::Image Frame(const char* name) { return Testing::CaptureFrame(*platform, *world, name, "ORVANE_PANEL_FRAMES"); }
    // Window pixel of a reference-screen point (the window is half the reference size).
    static Color At(const Sdl::Image& image, float x, float y) { return Testing::AtReference(image, x, y); }
};

TEST_F(PanelsRender, MessageBoxIsARoundedPurpleCardWithPinkYes) {
    Kesto::Orvane::SceneManager::Instance().OpenExitConfirmation();
    world->Step();
    const Sdl::Image frame = Frame("message_box");
    // Card 860 x 560 around the centre, in the economy popups' face; the backdrop dims what lies outside.
    EXPECT_TRUE(Near(At(frame, 540, 760), Kesto::Orvane::EconomyUi::CARD_TOP)) << "card";
    EXPECT_FALSE(Near(At(frame, 114, 684), Kesto::Orvane::EconomyUi::CARD_TOP)) << "rounded top-left corner";
    EXPECT_FALSE(Near(At(frame, 540, 660), Kesto::Orvane::EconomyUi::PINK)) << "a box without a title has no header";
    // Yes centred on x 370, No on x 710, both on y 1140.
    EXPECT_TRUE(Near(At(frame, 250, 1140), Style::PINK)) << "yes";
    EXPECT_TRUE(Near(At(frame, 830, 1140), Style::MUTED)) << "no";
}

TEST_F(PanelsRender, RatingPopupShowsItsStarsOnTheCard) {
    Kesto::Orvane::SceneManager::Instance().OpenPopup(ProjectConstants::Scenes::RatePopUp);
    world->Step();
    Sdl::Image frame = Frame("rating_popup");
    EXPECT_TRUE(Near(At(frame, 540, 1500), Style::CARD)) << "card";
    EXPECT_TRUE(Near(At(frame, 240, 670), Style::MUTED)) << "first star, unlit, at its middle";
    EXPECT_FALSE(Near(At(frame, 185, 605), Style::MUTED)) << "beside the star's upper arms";
    EXPECT_TRUE(Near(At(frame, 440, 900), Style::PINK)) << "rate button";

    // Two stars: the options unfold under the rate button; a ticked option brings the send button.
    auto* popup = world->SceneRoot("RatePopUp")->GetComponentInChildren<Kesto::Orvane::RatingPopUpController>();
    ASSERT_NE(popup, nullptr);
    popup->Rating(2);
    popup->listRatingOption[1]->toggle->SetIsOn(true);
    for (int i = 0; i < 40; ++i) world->Step();
    frame = Frame("rating_feedback");
    EXPECT_TRUE(Near(At(frame, 240, 670), Style::GOLD)) << "first star, lit";
    EXPECT_TRUE(Near(At(frame, 840, 670), Style::MUTED)) << "fifth star, unlit";
    EXPECT_TRUE(Near(At(frame, 210, 1220), Style::PINK)) << "tick of the second option";
    EXPECT_TRUE(Near(At(frame, 420, 1510), Style::PINK)) << "send button";
}

TEST_F(PanelsRender, AdvertPanelsCoverTheScreen) {
    auto& adverts = Kesto::Utils::Advertisements::Instance();
    adverts.Initialize();
    for (int i = 0; i < 30; ++i) world->Step();
    adverts.House()->interstitialCloseDelay = 0.0f;  // buttons in their live colours
    adverts.ShowInterstitial({});
    world->Step();
    Sdl::Image frame = Frame("interstitial");
    EXPECT_FALSE(Near(At(frame, 20, 20), Color::Rgba8(30, 200, 60), 0.2f)) << "the screen below is covered";
    EXPECT_TRUE(Near(At(frame, 310, 1480), Style::PINK)) << "play button";
    EXPECT_TRUE(Near(At(frame, 300, 1210), Style::CARD)) << "card";
    adverts.House()->ClosePanel();

    for (int i = 0; i < 30; ++i) world->Step();
    adverts.ShowRewardedVideo({});
    for (int i = 0; i < 60; ++i) world->Step();
    frame = Frame("rewarded_video");
    EXPECT_TRUE(Near(At(frame, 190, 1450), Style::PINK)) << "progress so far";
    EXPECT_TRUE(Near(At(frame, 880, 1450), Style::MUTED)) << "progress to come";
    adverts.House()->ClosePanel();

    adverts.ShowBanner(Kesto::Utils::BannerPosition::BOTTOM, Kesto::Utils::BannerType::Banner);
    for (int i = 0; i < 30; ++i) world->Step();
    frame = Frame("banner");
    EXPECT_TRUE(Near(At(frame, 540, 1836), Style::CARD)) << "banner strip";
    EXPECT_TRUE(Near(At(frame, 540, 960), Color::Rgba8(30, 200, 60))) << "the screen stays visible above it";
}

}  // namespace
