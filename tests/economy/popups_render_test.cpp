// The economy popups drawn by the desktop renderer (offscreen driver, software): the lives exchange,
// the daily reward with today's slot claimable and the lucky spin with its free spin. With the
// environment variable ORVANE_POPUP_FRAMES naming a folder, each frame is written there as
// <popup>.png. The buttons land on their pixels in the popup's pink, over the dimmed screen.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "economy/daily_reward.h"
#include "economy/daily_reward_popup.h"
#include "economy/lives_popup.h"
#include "economy/lives_popup_style.h"
#include "economy/lucky_spin.h"
#include "engine/world.h"
#include "tests/economy/economy_fixture.h"
#include "tests/support/render_frame.h"

namespace {

using Engine::Color;
constexpr const char* LIVES_POPUP_SCENE = Kesto::Orvane::LivesPopUpController::SCENE_NAME;

// The buttons' pink, shaded from top to bottom of the face: red well above green, blue between.
::testing::AssertionResult Pink(Color got) {
    if (got.r > 0.7f && got.g < 0.45f && got.b > 0.35f && got.b < 0.7f) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "rgb(" << got.r * 255 << ", " << got.g * 255 << ", " << got.b * 255
                                         << ") is not the buttons' pink";
}

class PopupsRender : public Testing::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        if (HasFatalFailure()) return;
        Testing::EconomyFixture::Boot(*world);
    }
    Sdl::Image Show(std::string_view scene, Ui::SceneData data, const char* name) {
        Kesto::Orvane::EconomyUi::OpenPopup(scene, std::move(data));
        for (int i = 0; i < 90; ++i) world->Step();  // the opening animation has settled
        return Testing::CaptureFrame(*platform, *world, name, "ORVANE_POPUP_FRAMES");
    }
    // A point of a button's face clear of its caption and shine, on the reference screen.
    static Engine::Vec2 FaceOf(const Engine::Node& button, float halfWidth) {
        const Engine::Vec2 centre = button.WorldPosition();
        return {centre.x - halfWidth * 0.75f, centre.y + 8.0f};
    }
    void ExpectDimmedCorner(const Sdl::Image& frame) {
        const Color corner = Testing::AtReference(frame, 20.0f, 20.0f);
        EXPECT_LT(corner.r + corner.g + corner.b, 0.6f) << "the shield dims the screen behind the popup";
    }
};

TEST_F(PopupsRender, LivesPopup) {
    const Sdl::Image frame = Show(LIVES_POPUP_SCENE, {}, "lives_popup");
    ASSERT_GT(frame.width, 0);
    const Engine::Node* buy = world->FindByName("Buy");
    ASSERT_NE(buy, nullptr);
    const Engine::Vec2 at = FaceOf(*buy, 160.0f);
    EXPECT_TRUE(Pink(Testing::AtReference(frame, at.x, at.y)));
    ExpectDimmedCorner(frame);
}

TEST_F(PopupsRender, DailyRewardPopup) {
    const Sdl::Image frame =
        Show(Kesto::Orvane::DailyReward::POPUP_SCENE, std::string("2026-03-04T09:00:00Z_1"), "daily_reward_popup");
    ASSERT_GT(frame.width, 0);
    Engine::Node* root = world->SceneRoot(Kesto::Orvane::DailyReward::POPUP_SCENE);
    ASSERT_NE(root, nullptr);
    const auto* popup = root->GetComponent<Kesto::Orvane::DailyRewardPopUp>();
    ASSERT_NE(popup, nullptr);
    const Engine::Node* claim = world->Find(popup->listDailyItem[1]->btnClaim);
    ASSERT_NE(claim, nullptr);
    const Engine::Vec2 at = FaceOf(*claim, 110.0f);
    EXPECT_TRUE(Pink(Testing::AtReference(frame, at.x, at.y)));
    // A locked slot shows no claim button where today's has one.
    const Engine::Node* lockedClaim = world->Find(popup->listDailyItem[2]->btnClaim);
    ASSERT_NE(lockedClaim, nullptr);
    const Engine::Vec2 there = FaceOf(*lockedClaim, 110.0f);
    EXPECT_FALSE(Pink(Testing::AtReference(frame, there.x, there.y)));
    ExpectDimmedCorner(frame);
}

TEST_F(PopupsRender, LuckySpinPopup) {
    const Sdl::Image frame = Show(Kesto::Orvane::WheelManager::SCENE_NAME, {}, "lucky_spin_popup");
    ASSERT_GT(frame.width, 0);
    const Engine::Node* spin = world->FindByName("SpinFree");
    ASSERT_NE(spin, nullptr);
    ASSERT_TRUE(spin->IsActiveInHierarchy());  // the first opening ever: the free spin
    const Engine::Vec2 at = FaceOf(*spin, 260.0f);
    EXPECT_TRUE(Pink(Testing::AtReference(frame, at.x, at.y)));
    ExpectDimmedCorner(frame);

    // The rim's outer edge is crisp: along rays clear of the needle, at most two pixels (a step of 2
    // reference units is one) lie between the rim's gold and the card behind it.
    const Engine::Node* rim = world->FindByName("Rim");
    ASSERT_NE(rim, nullptr);
    const Engine::Vec2 centre = rim->WorldPosition();
    const auto gold = [](Color c) { return c.r > 0.78f && c.g > 0.55f && c.b < 0.55f; };
    for (const float degrees : {100.0f, 160.0f, 200.0f, 250.0f, 290.0f, 340.0f}) {
        const float a = degrees * 3.14159265f / 180.0f;
        const auto sample = [&](float r) {
            return Testing::AtReference(frame, centre.x + r * std::cos(a), centre.y + r * std::sin(a));
        };
        EXPECT_TRUE(gold(sample(402.0f))) << "no rim at " << degrees << " degrees";
        const Color card = sample(450.0f);
        int between = 0;
        for (float r = 400.0f; r <= 440.0f; r += 2.0f) {
            const Color c = sample(r);
            const float fromCard = std::fabs(c.r - card.r) + std::fabs(c.g - card.g) + std::fabs(c.b - card.b);
            if (!gold(c) && fromCard > 0.15f) ++between;
        }
        EXPECT_LE(between, 2) << "a soft rim at " << degrees << " degrees";
    }
}

}  // namespace
