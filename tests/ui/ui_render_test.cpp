// A UI screen drawn by the desktop renderer (SDL's offscreen driver, software) and read back: a list
// clipped to its viewport, a progress ring filled a quarter, a right-aligned label with real text
// metrics, a popup shield dimming what lies below, and single-line labels that stay on one line however
// they are scaled.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "engine/world.h"
#include "platform/sdl/sdl_platform.h"
#include "ui/label.h"
#include "ui/panel.h"
#include "ui/scroll_view.h"
#include "ui/sprite.h"

namespace {

using Engine::Color;

constexpr Color RED = Color::Rgba8(220, 30, 40);
constexpr Color GREEN = Color::Rgba8(30, 200, 60);

bool Near(Color got, Color want, float tolerance = 0.04f) {
    return std::fabs(got.r - want.r) <= tolerance && std::fabs(got.g - want.g) <= tolerance &&
           std::fabs(got.b - want.b) <= tolerance;
}

// Window pixel of a reference-screen point (the window is half the reference size).
Color At(const Sdl::Image& image, float x, float y) {
    return image.At(static_cast<int>(x / 2), static_cast<int>(y / 2));
}

TEST(UiRender, ListRingLabelAndShieldLandOnTheirPixels) {
    const Sdl::PlatformOptions options = Sdl::PlatformOptions::Offscreen();
    std::string error;
    auto platform = Sdl::Platform::Create(options, error);
    ASSERT_NE(platform, nullptr) << error;
    if (Sdl::Graphics::SystemFont().empty()) GTEST_SKIP() << "Noto Sans is not installed";

    Engine::WorldOptions worldOptions;
    worldOptions.graphics = &platform->GetGraphics();
    Engine::World world(worldOptions);
    Engine::Node& screen = world.Root().AddChild("Screen");

    // A list viewport y 200..600 holding three 300-high rows: green, red, green; scrolled by 100.
    Engine::Node& viewNode = screen.AddChild("List");
    viewNode.transform.position = {540, 400};
    auto& view = viewNode.AddComponent<Ui::ScrollView>();
    view.size = {1080, 400};
    view.contentSize = {1080, 900};
    Engine::Node& content = viewNode.AddChild("Content");
    for (int i = 0; i < 3; ++i) {
        Engine::Node& row = content.AddChild("Row");
        row.transform.position = {540, 150.0f + 300.0f * i};
        auto& sprite = row.AddComponent<Ui::Sprite>();
        sprite.size = {1080, 300};
        sprite.look.color = i == 1 ? RED : GREEN;
    }
    view.SetContent(content);
    view.SetScrollOffset({0, 100});

    // A ring a quarter full from the top, clockwise: only its top-right quadrant shows.
    Engine::Node& ringNode = screen.AddChild("Ring");
    ringNode.transform.position = {540, 1000};
    auto& ring = ringNode.AddComponent<Ui::Sprite>();
    ring.size = {400, 400};
    ring.look.color = GREEN;
    ring.look.fillMethod = Ui::FillMethod::Radial360;
    ring.look.fillOrigin = Ui::FillOrigin::Top;
    ring.SetFillAmount(0.25f);

    // A right-aligned white label in a 1000-wide box at y 1300..1450.
    Engine::Node& labelNode = screen.AddChild("Score");
    labelNode.transform.position = {540, 1375};
    auto& label = labelNode.AddComponent<Ui::Label>();
    label.size = {1000, 150};
    label.fontSize = 100;
    label.align = Engine::TextAlign::Right;
    label.SetText("12345");

    // A white panel at the bottom under a popup shield.
    Engine::Node& panelNode = screen.AddChild("Panel");
    panelNode.transform.position = {540, 1750};
    auto& panel = panelNode.AddComponent<Ui::Panel>();
    panel.size = {1080, 200};
    panel.background.color = Color::White();
    Engine::Node& shieldNode = world.Root().AddChild("Popup").AddChild("PopupShield");
    shieldNode.AddComponent<Ui::Shield>();

    world.Step();
    Sdl::Graphics& graphics = platform->GetGraphics();
    graphics.CaptureNextFrame();
    graphics.Render(world.GetDrawList());
    ASSERT_NE(graphics.CapturedFrame(), nullptr);
    const Sdl::Image frame = *graphics.CapturedFrame();

    const float dim = 0.75f;  // black at 0.25 over everything
    auto dimmed = [&](Color c) { return Color{c.r * dim, c.g * dim, c.b * dim, 1.0f}; };
    const Color background = dimmed(Color::Black());

    // The list: rows shifted up by 100 and cut at the viewport.
    EXPECT_TRUE(Near(At(frame, 540, 250), dimmed(GREEN)));  // first row, 0..300 -> 100..400 visible part
    EXPECT_TRUE(Near(At(frame, 540, 450), dimmed(RED)));    // second row now at 200..500 of the content
    EXPECT_TRUE(Near(At(frame, 540, 150), background));     // above the viewport: cut
    EXPECT_TRUE(Near(At(frame, 540, 650), background));     // the third row lies below it: cut

    // The ring: top-right quadrant only.
    EXPECT_TRUE(Near(At(frame, 640, 900), dimmed(GREEN)));
    EXPECT_TRUE(Near(At(frame, 440, 900), background));
    EXPECT_TRUE(Near(At(frame, 640, 1100), background));

    // The label's ink sits at the right end of its box.
    int inkLeft = 1 << 30, inkRight = -1;
    for (int y = 650; y < 725; ++y)
        for (int x = 0; x < 540; ++x)
            if (frame.At(x, y).r > 0.5f) {
                inkLeft = std::min(inkLeft, x);
                inkRight = std::max(inkRight, x);
            }
    ASSERT_GE(inkRight, 0) << "no text drawn";
    EXPECT_NEAR(inkRight * 2.0f, 1040.0f, 16.0f);
    EXPECT_GT(inkLeft * 2.0f, 540.0f);

    // The panel under the shield.
    EXPECT_TRUE(Near(At(frame, 540, 1750), dimmed(Color::White())));
}

// A label that does not wrap, scaled by its node as a pulse or a fish-eye scales it: its box and its
// text grow by slightly different amounts at every size, and the words must never break between letters.
TEST(UiRender, ANonWrappingLabelStaysOnOneLineAtEveryScale) {
    std::string error;
    auto platform = Sdl::Platform::Create(Sdl::PlatformOptions::Offscreen(), error);
    ASSERT_NE(platform, nullptr) << error;
    if (Sdl::Graphics::SystemFont().empty()) GTEST_SKIP() << "Noto Sans is not installed";
    Sdl::Graphics& graphics = platform->GetGraphics();
    Engine::WorldOptions worldOptions;
    worldOptions.graphics = &graphics;

    for (const char* text : {"ORVANE", "Choose", "\xD8\xA7\xD8\xAE\xD8\xAA\xD9\x8A\xD8\xA7\xD8\xB1"}) {
        SCOPED_TRACE(text);
        Engine::World world(worldOptions);
        Engine::Node& node = world.Root().AddChild("Title");
        node.transform.position = {540, 960};
        auto& label = node.AddComponent<Ui::Label>();
        label.size = {1000, 200};
        label.fontSize = 120;
        label.SetText(text);
        for (int percent = 80; percent <= 140; ++percent) {
            const float scale = static_cast<float>(percent) / 100.0f;
            node.transform.scale = {scale, scale};
            world.Step();
            graphics.CaptureNextFrame();
            graphics.Render(world.GetDrawList());
            ASSERT_NE(graphics.CapturedFrame(), nullptr);
            const Sdl::Image& frame = *graphics.CapturedFrame();
            int top = 1 << 30, bottom = -1;
            for (int y = 0; y < 960; ++y)
                for (int x = 0; x < 540; ++x)
                    if (frame.At(x, y).r > 0.5f) {
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                    }
            ASSERT_GE(bottom, 0) << "no text drawn at " << percent << " %";
            // One line's ink is at most a line high (in window pixels, half the reference size); two
            // lines would be about twice that.
            const float lineHeight = label.fontSize * scale * 1.4f / 2.0f;
            EXPECT_LT(static_cast<float>(bottom - top + 1), lineHeight) << "broken at " << percent << " %";
        }
    }
}

}  // namespace
