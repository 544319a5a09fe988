// Real frames of the desktop renderer, drawn by SDL's offscreen driver in software and read back pixel
// by pixel: solid and textured geometry, blending, text and its alignment, clipping, letterboxing and
// the text cache.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/draw_list.h"
#include "engine/log.h"
#include "engine/text_layout.h"
#include "platform/sdl/sdl_platform.h"

namespace {

using Engine::Color;

// Its channels stay near 0.08 to 0.16, far below the 0.8 that InkIn counts as bright, so
// background pixels are not mistaken for text.
constexpr Color CLEAR = Color::Rgba8(20, 30, 40);

// Uses EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a value. A
// failure is recorded with its reason and null is returned, so the caller has to ASSERT on the
// pointer before using it.
std::unique_ptr<Sdl::Platform> MakePlatform(int width, int height) {
    const Sdl::PlatformOptions options = Sdl::PlatformOptions::Offscreen(width, height);
    std::string error;
    auto platform = Sdl::Platform::Create(options, error);
    EXPECT_NE(platform, nullptr) << error;
    return platform;
}

// The capture has to be requested before Render, because it applies to the next frame. The frame
// is returned as a copy, so a test can keep one picture while it draws another with the same
// platform. Without a captured frame the result is a default Image, not a null pointer to follow.
Sdl::Image Draw(Sdl::Platform& platform, const Engine::DrawList& list) {
    Sdl::Graphics& graphics = platform.GetGraphics();
    graphics.CaptureNextFrame();
    graphics.Render(list);
    const Sdl::Image* frame = graphics.CapturedFrame();
    return frame ? *frame : Sdl::Image{};
}

::testing::AssertionResult Near(const Sdl::Image& image, int x, int y, Color expected, int tolerance = 6) {
    const Color got = image.At(x, y);
    // Channels are compared as rounded bytes, so a float of 0.5 becomes 127.5 and then 128.
    const auto byte = [](float v) { return static_cast<int>(std::lround(v * 255.0f)); };
    const int dr = std::abs(byte(got.r) - byte(expected.r));
    const int dg = std::abs(byte(got.g) - byte(expected.g));
    const int db = std::abs(byte(got.b) - byte(expected.b));
    // The tolerance holds per channel, not for the sum: with 6, a pixel may be off by 6 in red,
    // green and blue at once. Zero demands the exact bytes. Alpha is not compared.
    if (dr <= tolerance && dg <= tolerance && db <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is rgb(" << byte(got.r) << ", "
                                         << byte(got.g) << ", " << byte(got.b) << "), expected rgb(" << byte(expected.r)
                                         << ", " << byte(expected.g) << ", " << byte(expected.b) << ")";
}

// Bright pixels (text is drawn white) inside a window rectangle: how many, and their leftmost and
// rightmost columns.
struct Ink {
    // The start values lose to the first bright pixel in min and max. With a count of 0 they
    // remain, leaving left greater than right, so check the count before relying on the columns.
    int count = 0;
    int left = 1 << 30;
    int right = -1;
};
// Takes window pixels, with x1 and y1 excluded. A pixel counts when red and green both exceed 0.8;
// the faint antialiased rim of a glyph is therefore left out, and widths found here can be
// slightly smaller than the visible shape.
Ink InkIn(const Sdl::Image& image, int x0, int y0, int x1, int y1) {
    Ink ink;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (image.At(x, y).r > 0.8f && image.At(x, y).g > 0.8f) {
                ++ink.count;
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
            }
    return ink;
}

TEST(SdlRender, GeometryBlendingAndClippingLandOnTheRightPixels) {
    auto platform = MakePlatform(540, 960);  // exactly half the reference screen
    ASSERT_NE(platform, nullptr);
    Sdl::Graphics& graphics = platform->GetGraphics();

    // A 2 x 2 texture: red, green / blue, white.
    const std::uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    const Engine::TextureInfo texture = graphics.CreateTexture(2, 2, texels);
    ASSERT_NE(texture.id, 0u);

    Engine::DrawList list;
    list.clearColor = CLEAR;
    list.AddRect({0, 0, 540, 960}, Color::Rgba8(230, 40, 60));  // top-left quarter
    const Engine::Vec2 corners[4] = {{540, 0}, {1080, 0}, {1080, 960}, {540, 960}};
    list.AddQuad(texture.id, corners, {0, 0, 1, 1}, Color::White());  // top-right quarter
    list.AddRect({0, 960, 540, 400}, Color::White());
    list.AddRect({0, 960, 540, 400}, Color{0.0f, 0.0f, 1.0f, 0.5f});  // half blue over white
    list.PushClip({540, 1400, 270, 200});
    list.AddRect({0, 1300, 1080, 500}, Color::Rgba8(40, 200, 90));  // only the clip shows it
    list.PopClip();
    list.AddRect({0, 1800, 100, 100}, Color::Rgba8(250, 200, 0));  // after the pop: unclipped

    const Sdl::Image frame = Draw(*platform, list);
    ASSERT_EQ(frame.width, 540);
    ASSERT_EQ(frame.height, 960);

    EXPECT_TRUE(Near(frame, 135, 240, Color::Rgba8(230, 40, 60)));
    EXPECT_TRUE(Near(frame, 270 + 67, 120, Color::Rgba8(255, 0, 0), 12));  // texel centres
    EXPECT_TRUE(Near(frame, 270 + 202, 120, Color::Rgba8(0, 255, 0), 12));
    EXPECT_TRUE(Near(frame, 270 + 67, 360, Color::Rgba8(0, 0, 255), 12));
    EXPECT_TRUE(Near(frame, 270 + 202, 360, Color::Rgba8(255, 255, 255), 12));
    EXPECT_TRUE(Near(frame, 135, 580, Color::Rgba8(128, 128, 255), 8));  // blended
    EXPECT_TRUE(Near(frame, 300, 750, Color::Rgba8(40, 200, 90)));       // inside the clip
    EXPECT_TRUE(Near(frame, 100, 750, CLEAR));                           // left of the clip
    EXPECT_TRUE(Near(frame, 300, 670, CLEAR));                           // above the clip
    EXPECT_TRUE(Near(frame, 25, 925, Color::Rgba8(250, 200, 0)));
    EXPECT_TRUE(Near(frame, 400, 925, CLEAR));
}

TEST(SdlRender, GradientsAndOneColourTextureRegionsDrawTheirColours) {
    auto platform = MakePlatform(540, 960);
    ASSERT_NE(platform, nullptr);
    Sdl::Graphics& graphics = platform->GetGraphics();

    // 8 x 8: a clear ring two texels wide around a white 4 x 4 centre (a nine-slice's art).
    std::vector<std::uint8_t> texels(8 * 8 * 4, 0);
    for (int y = 2; y < 6; ++y)
        for (int x = 2; x < 6; ++x)
            for (int c = 0; c < 4; ++c) texels[static_cast<std::size_t>((y * 8 + x) * 4 + c)] = 255;
    const Engine::TextureInfo texture = graphics.CreateTexture(8, 8, texels.data());
    ASSERT_NE(texture.id, 0u);
    const auto quad = [&](Engine::DrawList& list, Engine::Rect at, Engine::Rect uv, Color tint) {
        const Engine::Vec2 corners[4] = {
            {at.x, at.y}, {at.x + at.w, at.y}, {at.x + at.w, at.y + at.h}, {at.x, at.y + at.h}};
        list.AddQuad(texture.id, corners, uv, tint);
    };

    Engine::DrawList list;
    list.clearColor = CLEAR;
    const Color top = Color::Rgba8(200, 20, 40), bottom = Color::Rgba8(20, 60, 240);
    const Engine::Vertex shade[4] = {
        {{0, 0}, top, {}}, {{1080, 0}, top, {}}, {{1080, 800}, bottom, {}}, {{0, 800}, bottom, {}}};
    const std::uint32_t corners[6] = {0, 1, 2, 0, 2, 3};
    list.AddTriangles(0, shade, 4, corners, 6);
    list.AddRect({0, 1000, 1080, 900}, Color::White());
    quad(list, {0, 1000, 400, 400}, {3 / 8.0f, 3 / 8.0f, 2 / 8.0f, 2 / 8.0f},
         Color::Rgba8(100, 150, 200));  // centre, tinted
    quad(list, {500, 1000, 400, 400}, {3 / 8.0f, 3 / 8.0f, 2 / 8.0f, 2 / 8.0f},
         Color{0.0f, 0.0f, 0.0f, 0.5f});                                                   // half black
    quad(list, {0, 1500, 400, 400}, {0, 0, 1 / 8.0f, 1 / 8.0f}, Color::Rgba8(255, 0, 0));  // clear corner
    quad(list, {500, 1500, 400, 400}, {0, 0, 1, 1}, Color::Rgba8(255, 0, 0));              // the whole art

    const Sdl::Image frame = Draw(*platform, list);
    EXPECT_TRUE(Near(frame, 270, 1, top, 8));
    EXPECT_TRUE(Near(frame, 270, 200, Color::Rgba8(110, 40, 140), 8));  // half way down
    EXPECT_TRUE(Near(frame, 270, 398, bottom, 8));
    EXPECT_TRUE(Near(frame, 100, 600, Color::Rgba8(100, 150, 200), 2));
    EXPECT_TRUE(Near(frame, 350, 600, Color::Rgba8(128, 128, 128), 3));
    EXPECT_TRUE(Near(frame, 100, 850, Color::White(), 0));
    EXPECT_TRUE(Near(frame, 260, 760, Color::White(), 0));           // the whole art's clear ring
    EXPECT_TRUE(Near(frame, 350, 850, Color::Rgba8(255, 0, 0), 8));  // and its centre
}

// The largest difference of any colour channel between two frames of the same size.
int LargestDifference(const Sdl::Image& a, const Sdl::Image& b) {
    if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size()) return 256;
    int largest = 0;
    for (std::size_t i = 0; i < a.rgba.size(); ++i)
        if (i % 4 != 3) largest = std::max(largest, std::abs(int{a.rgba[i]} - int{b.rgba[i]}));
    return largest;
}

TEST(SdlRender, ScaledTintedAndSeeThroughDrawsLookTheSameFromTheirKeptCopies) {
    // Scaled, tinted and see-through draws, once drawn directly and then from the copies the software
    // renderer keeps of them: every pixel the same, also at an opacity never drawn before (a fade).
    // The texture: colour and opacity changing from texel to texel, so no region of it is one colour.
    std::vector<std::uint8_t> texels(8 * 8 * 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            std::uint8_t* t = &texels[static_cast<std::size_t>((y * 8 + x) * 4)];
            t[0] = static_cast<std::uint8_t>(30 * x);
            t[1] = static_cast<std::uint8_t>(30 * y);
            t[2] = 200;
            t[3] = static_cast<std::uint8_t>(255 - 20 * x);
        }
    const bool text = !Sdl::Graphics::SystemFont().empty();
    const auto scene = [&](Engine::TextureId texture, float opacity) {
        Engine::DrawList list;
        list.clearColor = CLEAR;
        list.AddRect({0, 0, 1080, 1920}, Color::Rgba8(240, 230, 200));
        const Engine::Vec2 corners[4] = {{100, 100}, {700, 100}, {700, 500}, {100, 500}};  // 8 x 8 to 300 x 200
        list.AddQuad(texture, corners, {0, 0, 1, 1}, Color::Rgba8(200, 160, 90).WithAlpha(opacity));
        list.AddRect({300, 300, 600, 500}, Color{0.1f, 0.5f, 0.3f, 0.6f * opacity});
        const Color top = Color{0.8f, 0.2f, 0.4f, 0.0f}, bottom = Color{0.8f, 0.2f, 0.4f, opacity};
        const Engine::Vertex shade[4] = {
            {{0, 900}, top, {}}, {{1080, 900}, top, {}}, {{1080, 1300}, bottom, {}}, {{0, 1300}, bottom, {}}};
        const std::uint32_t quad[6] = {0, 1, 2, 0, 2, 3};
        list.AddTriangles(0, shade, 4, quad, 6);
        if (text)  // 45 reference pixels: 22.5 in the window, drawn stretched from a 23-pixel raster
            list.AddText("Kept copies", {0, 1400, 1080, 200}, 0, 45, Color{0.2f, 0.1f, 0.6f, opacity},
                         Engine::TextAlign::Center);
        return list;
    };

    auto platform = MakePlatform(540, 960);
    ASSERT_NE(platform, nullptr);
    Sdl::Graphics& graphics = platform->GetGraphics();
    const Engine::TextureInfo texture = graphics.CreateTexture(8, 8, texels.data());
    ASSERT_NE(texture.id, 0u);
    const Sdl::Image direct = Draw(*platform, scene(texture.id, 0.8f));
    EXPECT_EQ(graphics.SizedCopyCount(), 0u);  // a draw is kept once drawn in two frames running
    const Sdl::Image making = Draw(*platform, scene(texture.id, 0.8f));
    const std::size_t kept = graphics.SizedCopyCount();
    EXPECT_GE(kept, text ? 4u : 3u);  // the region, the fill, the gradient and the text
    const Sdl::Image fromCopies = Draw(*platform, scene(texture.id, 0.8f));
    EXPECT_EQ(graphics.SizedCopyCount(), kept);
    EXPECT_LE(LargestDifference(direct, making), 3);
    EXPECT_LE(LargestDifference(direct, fromCopies), 3);
    EXPECT_TRUE(Near(fromCopies, 20, 20, Color::Rgba8(240, 230, 200), 0));  // around them, untouched

    // A fade, a new opacity every frame, is drawn from the copies at full opacity from its second frame,
    // as a direct draw of that opacity would be.
    Draw(*platform, scene(texture.id, 0.3f));
    const Sdl::Image fading = Draw(*platform, scene(texture.id, 0.35f));
    EXPECT_GT(graphics.SizedCopyCount(), kept);
    platform.reset();
    auto fresh = MakePlatform(540, 960);
    ASSERT_NE(fresh, nullptr);
    const Engine::TextureInfo again = fresh->GetGraphics().CreateTexture(8, 8, texels.data());
    EXPECT_LE(LargestDifference(Draw(*fresh, scene(again.id, 0.35f)), fading), 3);
}

TEST(SdlRender, DrawsHiddenByALaterOpaqueRectangleAreSkippedAndTheFrameLooksTheSame) {
    // A screen under a popup: a backdrop, pieces of every kind (scaled and same-size textured quads,
    // triangles, text, a see-through fill, a clipped region), a see-through shade over the whole
    // window, and a card whose shaded, opaque centre hides most of it. Drawn with hidden draws skipped
    // and cut away, and drawn whole: every pixel the same, in the frames that keep copies and after.
    std::vector<std::uint8_t> varied(8 * 8 * 4);
    for (int i = 0; i < 64; ++i) {
        std::uint8_t* t = &varied[static_cast<std::size_t>(i) * 4];
        t[0] = static_cast<std::uint8_t>(30 * (i % 8));
        t[1] = static_cast<std::uint8_t>(30 * (i / 8));
        t[2] = 180;
        t[3] = static_cast<std::uint8_t>(255 - 20 * (i % 8));
    }
    // A rounded card: clear corners, a vertical shade, every texel of its centre opaque.
    constexpr int CARD = 48, RADIUS = 12;
    std::vector<std::uint8_t> card(CARD * CARD * 4);
    for (int y = 0; y < CARD; ++y)
        for (int x = 0; x < CARD; ++x) {
            const int dx = std::max({RADIUS - x, x - (CARD - 1 - RADIUS), 0});
            const int dy = std::max({RADIUS - y, y - (CARD - 1 - RADIUS), 0});
            std::uint8_t* t = &card[static_cast<std::size_t>((y * CARD + x) * 4)];
            t[0] = t[1] = t[2] = static_cast<std::uint8_t>(255 - 2 * y);
            t[3] = dx * dx + dy * dy <= RADIUS * RADIUS ? 255 : 0;
        }
    const bool text = !Sdl::Graphics::SystemFont().empty();
    const auto nineSlice = [](Engine::DrawList& list, Engine::TextureId texture, Engine::Rect r, Color tint) {
        const float c = 24.0f, u = static_cast<float>(RADIUS) / CARD;
        const float xs[4] = {r.x, r.x + c, r.x + r.w - c, r.x + r.w}, ys[4] = {r.y, r.y + c, r.y + r.h - c, r.y + r.h};
        const float us[4] = {0, u, 1 - u, 1};
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) {
                const Engine::Vec2 corners[4] = {
                    {xs[col], ys[row]}, {xs[col + 1], ys[row]}, {xs[col + 1], ys[row + 1]}, {xs[col], ys[row + 1]}};
                list.AddQuad(texture, corners, {us[col], us[row], us[col + 1] - us[col], us[row + 1] - us[row]}, tint);
            }
    };
    const auto scene = [&](Engine::TextureId variedId, Engine::TextureId cardId) {
        Engine::DrawList list;
        list.clearColor = CLEAR;
        list.AddRect({0, 0, 1080, 1920}, Color::Rgba8(240, 230, 200));
        for (int i = 0; i < 4; ++i) {
            const float y = 150.0f + 400.0f * static_cast<float>(i);
            const Engine::Vec2 scaled[4] = {{100, y}, {500, y}, {500, y + 300}, {100, y + 300}};
            list.AddQuad(variedId, scaled, {0, 0, 1, 1}, Color::Rgba8(200, 160, 90));
            const Engine::Vec2 own[4] = {{600, y}, {616, y}, {616, y + 16}, {600, y + 16}};  // 8 x 8 in the window
            list.AddQuad(variedId, own, {0, 0, 1, 1}, Color::White());
            const Engine::Vertex fan[3] = {{{700, y}, Color::Rgba8(20, 120, 60), {}},
                                           {{1000, y + 40}, Color::Rgba8(20, 60, 160), {}},
                                           {{760, y + 320}, Color::Rgba8(160, 20, 60), {}}};
            const std::uint32_t one[3] = {0, 1, 2};
            list.AddTriangles(0, fan, 3, one, 3);
            if (text)
                list.AddText("Hidden or not", {80, y + 310, 920, 60}, 0, 40, Color::Black(), Engine::TextAlign::Left);
        }
        list.AddRect({0, 1000, 1080, 300}, Color{0.1f, 0.5f, 0.3f, 0.6f});
        // An opaque rectangle under a clip hides only what is inside the clip.
        list.PushClip({0, 1700, 540, 220});
        list.AddRect({0, 1700, 1080, 220}, Color::Rgba8(90, 40, 20));
        list.PopClip();
        list.AddRect({0, 0, 1080, 1920}, Color{0.0f, 0.0f, 0.0f, 0.55f});           // the shade
        nineSlice(list, cardId, {60, 200, 960, 1400}, Color::Rgba8(140, 96, 230));  // the border
        nineSlice(list, cardId, {66, 206, 948, 1388}, Color::Rgba8(58, 26, 110));   // the card
        list.AddQuad(variedId, std::array<Engine::Vec2, 4>{{{300, 600}, {780, 600}, {780, 900}, {300, 900}}}.data(),
                     {0, 0, 1, 1}, Color::White());
        if (text) list.AddText("On the card", {66, 1000, 948, 80}, 0, 50, Color::White(), Engine::TextAlign::Center);
        return list;
    };
    const auto frames = [&](bool skip, std::uint64_t& skipped) {
        auto platform = MakePlatform(540, 960);
        std::vector<Sdl::Image> out;
        if (!platform) return out;
        Sdl::Graphics& graphics = platform->GetGraphics();
        graphics.SetSkipHiddenDraws(skip);
        const Engine::TextureId variedId = graphics.CreateTexture(8, 8, varied.data()).id;
        const Engine::TextureId cardId = graphics.CreateTexture(CARD, CARD, card.data()).id;
        for (int i = 0; i < 3; ++i) out.push_back(Draw(*platform, scene(variedId, cardId)));
        skipped = graphics.HiddenDrawsSkipped();
        return out;
    };
    std::uint64_t skipped = 0, skippedWhole = 0;
    const std::vector<Sdl::Image> cut = frames(true, skipped);
    const std::vector<Sdl::Image> whole = frames(false, skippedWhole);
    ASSERT_EQ(cut.size(), 3u);
    ASSERT_EQ(whole.size(), 3u);
    EXPECT_GT(skipped, 0u);
    EXPECT_EQ(skippedWhole, 0u);
    for (std::size_t i = 0; i < cut.size(); ++i) EXPECT_EQ(LargestDifference(cut[i], whole[i]), 0) << "frame " << i;
}

TEST(SdlRender, NewTextFadingInIsPreparedOverSeveralFramesUntilTheFrameIsWhole) {
    if (Sdl::Graphics::SystemFont().empty()) GTEST_SKIP() << "no system font";
    // A screen's first frame, fading in, with more new strings than one frame's time for text allows.
    Engine::DrawList list;
    list.clearColor = CLEAR;
    for (int i = 0; i < 240; ++i)
        list.AddText("Label " + std::to_string(i) + " of the screen",
                     {static_cast<float>(i % 4) * 270.0f, static_cast<float>(i / 4) * 32.0f, 270, 32}, 0,
                     18 + static_cast<float>(i % 7), Color::White().WithAlpha(0.5f), Engine::TextAlign::Left);
    auto platform = MakePlatform(1080, 1920);
    ASSERT_NE(platform, nullptr);
    Sdl::Graphics& graphics = platform->GetGraphics();
    graphics.Render(list);
    const std::uint64_t putOff = graphics.TextsPutOff();
    EXPECT_GT(putOff, 0u);
    EXPECT_LT(putOff, 240u);  // the frame drew some of them
    // The same list is drawn again (the picture is not whole yet) until every string is in it.
    int frames = 1;
    for (std::uint64_t before = 0; before != graphics.TextsPutOff() && frames < 100; ++frames) {
        before = graphics.TextsPutOff();
        graphics.Render(list);
        EXPECT_TRUE(graphics.LastFramePresented());
    }
    EXPECT_LT(frames, 100);
    graphics.Render(list);
    EXPECT_FALSE(graphics.LastFramePresented());  // whole now: the window shows it
    graphics.Draw(list);
    Sdl::Image whole;
    ASSERT_TRUE(graphics.ReadPixels(whole));

    // A frame captured (a screenshot) waits for nothing: drawn whole at once, as the frames above end. A
    // string missing from the last one would differ by far more than the copies' rounding.
    auto fresh = MakePlatform(1080, 1920);
    ASSERT_NE(fresh, nullptr);
    const Sdl::Image captured = Draw(*fresh, list);
    EXPECT_EQ(fresh->GetGraphics().TextsPutOff(), 0u);
    EXPECT_LE(LargestDifference(whole, captured), 3);  // drawn from kept copies after a few frames
}

TEST(SdlRender, MeasuringWhileTheListIsBuiltSpendsTheFramesTextTimeToo) {
    if (Sdl::Graphics::SystemFont().empty()) GTEST_SKIP() << "no system font";
    auto platform = MakePlatform(540, 960);
    ASSERT_NE(platform, nullptr);
    Sdl::Graphics& graphics = platform->GetGraphics();
    EXPECT_FALSE(graphics.TextTimeSpent());
    int measured = 0;
    for (; !graphics.TextTimeSpent() && measured < 2000; ++measured)
        graphics.MeasureText(0, 20.0f + static_cast<float>(measured % 60), "Label " + std::to_string(measured));
    EXPECT_LT(measured, 2000);
    Engine::DrawList list;
    list.clearColor = CLEAR;
    graphics.Render(list);
    EXPECT_FALSE(graphics.TextTimeSpent()) << "each frame has its own time";
    graphics.MeasureText(0, 20.0f, "Label 1");
    EXPECT_FALSE(graphics.TextTimeSpent()) << "a measure already made costs nothing";
}

TEST(SdlRender, AFrameEqualToTheOneShownIsNotDrawnAgain) {
    auto platform = MakePlatform(540, 960);
    ASSERT_NE(platform, nullptr);
    Sdl::Graphics& graphics = platform->GetGraphics();
    Engine::DrawList list;
    list.clearColor = CLEAR;
    list.AddRect({100, 100, 200, 200}, Color::Rgba8(250, 200, 0));

    graphics.Render(list);
    EXPECT_TRUE(graphics.LastFramePresented());
    graphics.Render(list);
    EXPECT_FALSE(graphics.LastFramePresented());

    Engine::DrawList moved;
    moved.clearColor = CLEAR;
    moved.AddRect({101, 100, 200, 200}, Color::Rgba8(250, 200, 0));
    graphics.Render(moved);
    EXPECT_TRUE(graphics.LastFramePresented());
    graphics.Invalidate();  // the window was uncovered
    graphics.Render(moved);
    EXPECT_TRUE(graphics.LastFramePresented());
    const Sdl::Image frame = Draw(*platform, moved);  // a capture always draws
    EXPECT_TRUE(graphics.LastFramePresented());
    EXPECT_TRUE(Near(frame, 100, 100, Color::Rgba8(250, 200, 0)));
    EXPECT_EQ(graphics.FramesPresented(), 4u);
}

TEST(SdlRender, TextIsDrawnWhereItsAlignmentPutsItAndRasterisedOnce) {
    auto platform = MakePlatform(540, 960);
    ASSERT_NE(platform, nullptr);
    // Font id 0 below is the default font, so without a system font the text checks could not mean
    // anything.
    ASSERT_FALSE(Sdl::Graphics::SystemFont().empty()) << "Noto Sans is not installed";
    Sdl::Graphics& graphics = platform->GetGraphics();

    Engine::DrawList list;
    list.clearColor = CLEAR;
    // The boxes span the full reference width and start 300 apart. Halved, they occupy window rows
    // 50 to 150, 200 to 300, 350 to 450 and 500 to 600, which are the bands searched for ink
    // below.
    list.AddText("Orvane", {0, 100, 1080, 200}, 0, 120, Color::White(), Engine::TextAlign::Left);
    list.AddText("Orvane", {0, 400, 1080, 200}, 0, 120, Color::White(), Engine::TextAlign::Center);
    list.AddText("Orvane", {0, 700, 1080, 200}, 0, 120, Color::White(), Engine::TextAlign::Right);
    list.AddText("", {0, 1000, 1080, 200}, 0, 120, Color::White(), Engine::TextAlign::Center);

    const Sdl::Image frame = Draw(*platform, list);
    const Ink left = InkIn(frame, 0, 50, 540, 150);
    const Ink centre = InkIn(frame, 0, 200, 540, 300);
    const Ink right = InkIn(frame, 0, 350, 540, 450);
    const Ink empty = InkIn(frame, 0, 500, 540, 600);
    // Guards the equalities that follow: three blank bands would also have equal counts.
    ASSERT_GT(left.count, 500);
    // There is no tolerance here, so alignment may move the string but must not change how its
    // edges fall on the pixels.
    EXPECT_EQ(centre.count, left.count);  // the same string, the same pixels
    EXPECT_EQ(right.count, left.count);
    EXPECT_EQ(empty.count, 0);
    // Twenty pixels of slack at either edge leave room for the blank space that glyphs carry
    // beside their ink.
    EXPECT_LT(left.left, 20);
    EXPECT_GT(right.right, 520);
    EXPECT_NEAR((centre.left + centre.right) / 2.0, 270.0, 3.0);
    // The measured width (glyph advances, in reference pixels: two a window pixel here) holds the
    // drawn ink with little to spare.
    const float measured = graphics.MeasureText(0, 120, "Orvane").x / 2.0f;
    const auto inkWidth = static_cast<float>(left.right - left.left + 1);
    EXPECT_GE(measured, inkWidth);
    EXPECT_LE(measured, inkWidth * 1.1f);

    // Taken after the first drawing, so the count already includes whatever these strings needed.
    // Drawing the unchanged list again must add nothing to it.
    const std::uint64_t rasterised = graphics.TextRasterisations();
    Draw(*platform, list);
    EXPECT_EQ(graphics.TextRasterisations(), rasterised);  // reused, not drawn again
    // Uses the box that held the empty string, so ink in that band can come from the new word
    // alone. The older strings are still in the list, and a rise of exactly one shows they were
    // not rasterised again.
    list.AddText("Tiles", {0, 1000, 1080, 200}, 0, 120, Color::White(), Engine::TextAlign::Center);
    const Sdl::Image withNew = Draw(*platform, list);
    EXPECT_EQ(graphics.TextRasterisations(), rasterised + 1);
    EXPECT_GT(InkIn(withNew, 0, 500, 540, 600).count, 200);
}

TEST(SdlRender, WrappedTextMeasuresAndDrawsOnSeveralLines) {
    auto platform = MakePlatform(540, 960);
    ASSERT_NE(platform, nullptr);
    Sdl::Graphics& graphics = platform->GetGraphics();
    const Engine::Vec2 oneLine = graphics.MeasureText(0, 60, "every tile a note");
    // The last argument is the width to wrap at, in reference pixels like the result.
    const Engine::Vec2 wrapped = graphics.MeasureText(0, 60, "every tile a note", 300);
    EXPECT_LE(wrapped.x, 300.0f);
    EXPECT_GE(wrapped.y, oneLine.y * 1.9f);  // at least two lines

    Engine::DrawList list;
    list.clearColor = CLEAR;
    // The box's width sets where the lines break; its height of 0 must not hide the text.
    list.AddText("every tile a note", {0, 0, 300, 0}, 0, 60, Color::White(), Engine::TextAlign::Left);
    const Sdl::Image frame = Draw(*platform, list);
    // The 300 reference pixels end at window column 150, so the search starts just past it.
    EXPECT_EQ(InkIn(frame, 151, 0, 540, 960).count, 0);  // nothing beyond the 300-pixel box
    // Half the measured height is the bottom of the block in the window. Ink in the 40 rows above
    // it shows that the later lines are drawn too, and that drawing agrees with measuring about
    // the height.
    EXPECT_GT(InkIn(frame, 0, static_cast<int>(wrapped.y / 2) - 40, 150, static_cast<int>(wrapped.y / 2)).count, 50);
}

TEST(SdlRender, EachStringIsShapedInTheScriptOfItsLetters) {
    struct Case {
        const char* text;
        const char* script;
        bool rightToLeft;
    };
    const Case cases[] = {
        {"Play", "Latn", false},
        {"123 !", "Latn", false},                                    // no letters: the default
        {"\xC3\x89t\xC3\xA9", "Latn", false},                        // accented Latin
        {"\xD0\x98\xD0\xB3\xD1\x80\xD0\xB0", "Cyrl", false},         // Cyrillic
        {"\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7", "Arab", true},  // Arabic
        {"3 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", "Hebr", true},        // digits first, then Hebrew
        {"\xE6\x97\xA5\xE6\x9C\xAC", "Hani", false},                 // Han
        {"\xE3\x81\x82", "Hira", false},                             // Hiragana
        {"\xED\x95\x9C", "Hang", false},                             // Hangul
        {"\xE0\xB8\x81", "Thai", false},                             // Thai
        {"\xFF\xFE", "Latn", false},                                 // malformed bytes
        {"100\xD9\xAA", "Latn", false},                              // a number with an Arabic percent sign
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Sdl::Graphics::Shaping shaping = Sdl::Graphics::ShapingOf(c.text);
        EXPECT_STREQ(shaping.script, c.script);
        EXPECT_EQ(shaping.rightToLeft, c.rightToLeft);
    }

    auto platform = MakePlatform(540, 960);
    ASSERT_NE(platform, nullptr);
    const auto file = Sdl::Graphics::SystemFont().parent_path() / "NotoSansArabic-Regular.ttf";
    ASSERT_TRUE(std::filesystem::is_regular_file(file)) << file;
    Sdl::Graphics& graphics = platform->GetGraphics();
    const Engine::FontId arabic = graphics.LoadFont(file);
    ASSERT_NE(arabic, 0u);
    const char* word = "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7";
    Engine::DrawList list;
    list.clearColor = CLEAR;
    list.AddText(word, {0, 100, 1080, 300}, arabic, 120, Color::White(), Engine::TextAlign::Right);
    const Sdl::Image frame = Draw(*platform, list);
    const Ink ink = InkIn(frame, 0, 50, 540, 200);
    ASSERT_GT(ink.count, 300);
    EXPECT_GT(ink.right, 520);  // right-aligned
    const float measured = graphics.MeasureText(arabic, 120, word).x / 2.0f;
    EXPECT_NEAR(measured, static_cast<float>(ink.right - ink.left + 1), measured * 0.15f);

    // Right to left: the first letter of a Hebrew word is its rightmost glyph, drawn exactly as that
    // letter alone at the same right edge.
    const Engine::FontId hebrew = graphics.LoadFont(file.parent_path() / "NotoSansHebrew-Regular.ttf");
    ASSERT_NE(hebrew, 0u);
    Engine::DrawList words;
    words.clearColor = CLEAR;
    words.AddText("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", {0, 100, 1080, 300}, hebrew, 120, Color::White(),
                  Engine::TextAlign::Right);
    words.AddText("\xD7\xA9", {0, 500, 1080, 300}, hebrew, 120, Color::White(), Engine::TextAlign::Right);
    const Sdl::Image hebrewFrame = Draw(*platform, words);
    const Ink letter = InkIn(hebrewFrame, 0, 250, 540, 400);
    ASSERT_GT(letter.count, 100);
    EXPECT_GT(InkIn(hebrewFrame, 0, 50, 540, 200).count, letter.count * 2);
    int differing = 0;
    for (int y = 0; y < 150; ++y)
        for (int x = letter.left; x <= letter.right; ++x)
            if (std::abs(hebrewFrame.At(x, 50 + y).r - hebrewFrame.At(x, 250 + y).r) > 0.1f) ++differing;
    EXPECT_LT(differing, letter.count / 20);
}

TEST(SdlRender, NumbersAndLatinKeepTheirOrderInsideRightToLeftText) {
    const std::string word = "\xD9\x86\xD8\xAC\xD9\x85\xD8\xA9";  // an Arabic word
    const std::string other = "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7";
    // The expected runs own their texts: a run found in a line only views it.
    struct Run {
        std::string text;
        bool rightToLeft;
    };
    struct Case {
        std::string line;
        std::vector<Run> runs;  // left to right
    };
    const Case cases[] = {
        {word, {{word, true}}},
        {"36 " + word, {{" " + word, true}, {"36", false}}},
        {word + " 36.", {{".", true}, {"36", false}, {word + " ", true}}},
        {word + " 1,250 " + other, {{" " + other, true}, {"1,250", false}, {word + " ", true}}},
        {word + " Orvane 2 " + other, {{" " + other, true}, {"Orvane 2", false}, {word + " ", true}}},
        {"\xD9\xA3\xD9\xA6 " + word, {{" " + word, true}, {"\xD9\xA3\xD9\xA6", false}}},  // Arabic-Indic digits
        // Signs touching a left-to-right word go with it; a sentence's full stop does not.
        {word + " /root", {{"/root", false}, {word + " ", true}}},
        {word + " /home/me/songs " + other, {{" " + other, true}, {"/home/me/songs", false}, {word + " ", true}}},
        {word + " (MIDI) " + other, {{" " + other, true}, {"(MIDI)", false}, {word + " ", true}}},
        {word + " 80% \xC2\xB7 " + other, {{" \xC2\xB7 " + other, true}, {"80%", false}, {word + " ", true}}},
        // Two numbers apart in the sentence, or a name and a number set off from it, keep their places:
        // each number stays beside its own word.
        {word + " 0:32\xD8\x8C 2 " + other,
         {{" " + other, true}, {"2", false}, {"\xD8\x8C ", true}, {"0:32", false}, {word + " ", true}}},
        {word + " Piano \"Song\" - 511 " + other,
         {{" " + other, true}, {"511", false}, {" - ", true}, {"Piano \"Song\"", false}, {word + " ", true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::vector<Engine::TextRun> runs = Engine::VisualRuns(c.line);
        ASSERT_EQ(runs.size(), c.runs.size());
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(std::string(runs[i].text), c.runs[i].text) << i;
            EXPECT_EQ(runs[i].rightToLeft, c.runs[i].rightToLeft) << i;
        }
    }

    // Drawn: right-aligned, the number ends the sentence at its right edge, as "36" alone draws there,
    // not as "63".
    auto platform = MakePlatform(540, 960);
    ASSERT_NE(platform, nullptr);
    const auto file = Sdl::Graphics::SystemFont().parent_path() / "NotoSansArabic-Regular.ttf";
    ASSERT_TRUE(std::filesystem::is_regular_file(file)) << file;
    Sdl::Graphics& graphics = platform->GetGraphics();
    const Engine::FontId arabic = graphics.LoadFont(file);
    ASSERT_NE(arabic, 0u);
    const std::string mixed = "36 " + word;
    Engine::DrawList list;
    list.clearColor = CLEAR;
    list.AddText(mixed, {0, 100, 1080, 300}, arabic, 120, Color::White(), Engine::TextAlign::Right);
    list.AddText("36", {0, 500, 1080, 300}, arabic, 120, Color::White(), Engine::TextAlign::Right);
    list.AddText("63", {0, 900, 1080, 300}, arabic, 120, Color::White(), Engine::TextAlign::Right);
    const Sdl::Image frame = Draw(*platform, list);
    const Ink digits = InkIn(frame, 0, 250, 540, 400);
    ASSERT_GT(digits.count, 100);
    EXPECT_GT(InkIn(frame, 0, 50, 540, 200).count, digits.count * 2) << "the word is drawn too";
    const auto differing = [&](int otherTop) {
        int count = 0;
        for (int y = 0; y < 150; ++y)
            for (int x = digits.left; x <= digits.right; ++x)
                if (std::abs(frame.At(x, 50 + y).r - frame.At(x, otherTop + y).r) > 0.1f) ++count;
        return count;
    };
    EXPECT_LT(differing(250), digits.count / 20);
    EXPECT_GT(differing(450), digits.count / 4) << "the reversed number looks different";
    EXPECT_NEAR(graphics.MeasureText(arabic, 120, mixed).x / 2.0f,
                static_cast<float>(InkIn(frame, 0, 50, 540, 200).right - InkIn(frame, 0, 50, 540, 200).left + 1),
                graphics.MeasureText(arabic, 120, mixed).x / 2.0f * 0.15f);

    // A number with the Arabic percent sign at the sentence's end: the number's run is at the left end
    // and keeps its digits' order, drawn as "36%" alone draws, not as "63%".
    const std::string percent = "36\xD9\xAA";
    Engine::DrawList ending;
    ending.clearColor = CLEAR;
    ending.AddText(word + " " + percent, {0, 100, 1080, 300}, arabic, 120, Color::White(), Engine::TextAlign::Left);
    ending.AddText(percent, {0, 500, 1080, 300}, arabic, 120, Color::White(), Engine::TextAlign::Left);
    ending.AddText("63\xD9\xAA", {0, 900, 1080, 300}, arabic, 120, Color::White(), Engine::TextAlign::Left);
    const Sdl::Image endingFrame = Draw(*platform, ending);
    const Ink alone = InkIn(endingFrame, 0, 250, 540, 400);
    ASSERT_GT(alone.count, 100);
    const auto differs = [&](int top, int otherTop) {
        int count = 0;
        for (int y = 0; y < 150; ++y)
            for (int x = alone.left; x <= alone.right; ++x)
                if (std::abs(endingFrame.At(x, top + y).r - endingFrame.At(x, otherTop + y).r) > 0.1f) ++count;
        return count;
    };
    EXPECT_LT(differs(50, 250), alone.count / 20);
    EXPECT_GT(differs(450, 250), alone.count / 4) << "the reversed number looks different";
}

// A Latin name inside an Arabic sentence, asked in the Arabic font (which has no Latin letters): the
// name is drawn in the Latin font, exactly as that font draws it alone, and measured the same way.
TEST(SdlRender, ALatinNameInsideArabicTextIsDrawnInAFontThatHasItsLetters) {
    auto platform = MakePlatform(540, 960);
    ASSERT_NE(platform, nullptr);
    Sdl::Graphics& graphics = platform->GetGraphics();
    const auto arabicFile = Sdl::Graphics::FindSystemFont("NotoSansArabic-Regular.ttf");
    ASSERT_FALSE(arabicFile.empty());
    const Engine::FontId arabic = graphics.LoadFont(arabicFile);
    ASSERT_NE(arabic, 0u);
    const std::string word = "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7";  // an Arabic word
    const std::string mixed = word + " Orvane";

    Engine::DrawList list;
    list.clearColor = CLEAR;
    list.AddText(mixed, {0, 100, 1080, 300}, arabic, 120, Color::White(), Engine::TextAlign::Left);
    list.AddText("Orvane", {0, 500, 1080, 300}, 0, 120, Color::White(), Engine::TextAlign::Left);
    const Sdl::Image frame = Draw(*platform, list);
    const Ink alone = InkIn(frame, 0, 250, 540, 400);
    ASSERT_GT(alone.count, 300);
    // Right to left, the name ends the line at its left edge: the same letters, not boxes.
    const Ink name = InkIn(frame, 0, 50, alone.right + 3, 200);
    EXPECT_EQ(name.left, alone.left);
    EXPECT_NEAR(name.count, alone.count, alone.count / 50);
    EXPECT_GT(InkIn(frame, alone.right + 3, 50, 540, 200).count, 300) << "the Arabic word follows on its right";

    // Measured as drawn: the name in the Latin font beside the Arabic word and space in the Arabic one.
    EXPECT_FLOAT_EQ(graphics.MeasureText(arabic, 120, mixed).x,
                    graphics.MeasureText(0, 120, "Orvane").x + graphics.MeasureText(arabic, 120, word + " ").x);
    // Each code point is drawn in the font that has it; signs and digits stay with the piece they continue.
    EXPECT_EQ(graphics.FontFor(arabic, 'O'), graphics.FontFor(0, 'O'));
    EXPECT_EQ(graphics.FontFor(arabic, 0x0645), arabic);
    EXPECT_EQ(graphics.FontFor(arabic, '2', graphics.FontFor(0, 'O')), graphics.FontFor(0, 'O'));
    EXPECT_EQ(graphics.FontFor(arabic, '2'), arabic);
}

// Arabic text sits in a line about as high as Latin text of the same size (its face's own line is
// half as high again); its letters and marks are drawn in that line, a hamza over an alef reaching at
// most a tenth of the size over its edge, on every line of a wrapped text.
TEST(SdlRender, ArabicTextIsLaidOutInALineLikeLatinTextAndDrawnInsideIt) {
    auto platform = MakePlatform(540, 960);
    ASSERT_NE(platform, nullptr);
    Sdl::Graphics& graphics = platform->GetGraphics();
    const auto arabicFile = Sdl::Graphics::FindSystemFont("NotoSansArabic-Regular.ttf");
    ASSERT_FALSE(arabicFile.empty());
    const Engine::FontId arabic = graphics.LoadFont(arabicFile);
    ASSERT_NE(arabic, 0u);
    // Marks above and below, a hamza over an alef and letters reaching below the line.
    const std::string text =
        "\xD8\xA3\xD8\xAE\xD8\xB7\xD8\xA6 50 \xD9\x85\xD8\xB1\xD8\xA8\xD8\xB9\xD9\x8B\xD8\xA7 "
        "\xD8\xA5\xD8\xAC\xD9\x85\xD8\xA7\xD9\x84\xD9\x8B\xD8\xA7 \xD9\x8A\xD9\x88\xD9\x85";
    const Engine::Vec2 latin = graphics.MeasureText(0, 100, "Play");
    const Engine::Vec2 line = graphics.MeasureText(arabic, 100, text);
    EXPECT_LT(line.y, latin.y * 1.25f);
    EXPECT_GT(line.y, latin.y);

    const Engine::Vec2 wrapped = graphics.MeasureText(arabic, 100, text, 500);
    ASSERT_GT(wrapped.y, line.y * 1.9f) << "wraps to two lines at least";
    Engine::DrawList list;
    list.clearColor = CLEAR;
    list.AddText(text, {0, 400, 500, wrapped.y}, arabic, 100, Color::White(), Engine::TextAlign::Right);
    const Sdl::Image frame = Draw(*platform, list);
    const int top = 200, bottom = 200 + static_cast<int>(wrapped.y / 2.0f);
    const int overhang = 5;  // a tenth of the size, in frame pixels
    EXPECT_EQ(InkIn(frame, 0, 0, 540, top - overhang).count, 0) << "ink far above the box";
    EXPECT_EQ(InkIn(frame, 0, bottom + 1 + overhang, 540, 960).count, 0) << "ink far below the box";
    const int half = (top + bottom) / 2;
    EXPECT_GT(InkIn(frame, 0, top, 540, half).count, 200) << "the first line";
    EXPECT_GT(InkIn(frame, 0, half, 540, bottom + 1).count, 200) << "the last line";
}

TEST(SdlRender, TextTheFontCannotShowIsDrawnInAFontThatCan) {
    auto platform = MakePlatform(540, 960);
    ASSERT_NE(platform, nullptr);
    Sdl::Graphics& graphics = platform->GetGraphics();
    const auto cjkFile = Sdl::Graphics::FindSystemFont("NotoSansCJK-Regular.ttc");
    const auto arabicFile = Sdl::Graphics::FindSystemFont("NotoSansArabic-Regular.ttf");
    ASSERT_FALSE(cjkFile.empty());
    ASSERT_FALSE(arabicFile.empty());
    const Engine::FontId cjk = graphics.LoadFont(cjkFile, 2);
    const Engine::FontId arabic = graphics.LoadFont(arabicFile);

    struct Case {
        const char* text;
        Engine::FontId asked;
        Engine::FontId drawnLike;  // the font whose own rendering the result must equal
    };
    const Case cases[] = {
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 0, cjk},  // Japanese in the Latin default font
        {"Play 123", arabic, 0},                           // Latin in the Arabic font
        {"Play", 0, 0},                                    // nothing to replace
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(graphics.ResolveFont(c.asked, c.text) != c.asked, c.asked != c.drawnLike);
        Engine::DrawList list;
        list.clearColor = CLEAR;
        list.AddText(c.text, {0, 100, 1080, 300}, c.asked, 120, Color::White(), Engine::TextAlign::Center);
        list.AddText(c.text, {0, 500, 1080, 300}, c.drawnLike, 120, Color::White(), Engine::TextAlign::Center);
        const Sdl::Image frame = Draw(*platform, list);
        const Ink asked = InkIn(frame, 0, 50, 540, 200);
        const Ink expected = InkIn(frame, 0, 250, 540, 400);
        ASSERT_GT(expected.count, 100);
        EXPECT_EQ(asked.count, expected.count);
        EXPECT_EQ(asked.left, expected.left);
        EXPECT_FLOAT_EQ(graphics.MeasureText(c.asked, 120, c.text).x, graphics.MeasureText(c.drawnLike, 120, c.text).x);
    }
}

struct LetterboxCase {
    int width;
    int height;
    // Negative when the window has no bars, which skips the bar check.
    int barX;  // a window pixel in a bar
    int barY;
    int screenX;  // a window pixel on the reference screen
    int screenY;
};

TEST(SdlRender, OtherWindowShapesAreLetterboxed) {
    const LetterboxCase cases[] = {
        {800, 960, 60, 480, 400, 480},   // wider: bars left and right
        {540, 1200, 270, 60, 270, 600},  // taller: bars above and below
        {1080, 1920, -1, -1, 540, 960},  // the reference size itself: no bars
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        auto platform = MakePlatform(c.width, c.height);
        ASSERT_NE(platform, nullptr);
        Engine::DrawList list;
        list.clearColor = CLEAR;
        const Sdl::Image frame = Draw(*platform, list);
        ASSERT_EQ(frame.width, c.width);
        if (c.barX >= 0) {
            EXPECT_TRUE(Near(frame, c.barX, c.barY, Color::Black(), 0));
        }
        EXPECT_TRUE(Near(frame, c.screenX, c.screenY, CLEAR, 0));
        // Window positions map back to the reference screen through the same fit.
        const Engine::Vec2 centre = platform->WindowToReference({c.width / 2.0f, c.height / 2.0f});
        EXPECT_NEAR(centre.x, 540.0f, 1.5f);
        EXPECT_NEAR(centre.y, 960.0f, 1.5f);
    }
}

TEST(SdlRender, ScreenshotsAreWrittenAsPngAndLoadBackAsTextures) {
    auto platform = MakePlatform(270, 480);
    ASSERT_NE(platform, nullptr);
    Sdl::Graphics& graphics = platform->GetGraphics();
    Engine::DrawList list;
    list.clearColor = Color::Rgba8(200, 10, 10);
    // At a quarter of the reference size the blue ends at window column 135; the probes at columns
    // 60 and 210 lie on either side of it.
    list.AddRect({0, 0, 540, 1920}, Color::Rgba8(10, 10, 200));  // left half blue
    const Sdl::Image frame = Draw(*platform, list);
    // The process id keeps test processes running at the same time from writing to one another's
    // file.
    const auto file = std::filesystem::temp_directory_path() / ("orvane-shot-" + std::to_string(::getpid()) + ".png");
    std::string error;
    ASSERT_TRUE(Sdl::Platform::SavePng(frame, file, error)) << error;

    // The written picture, loaded as a texture and drawn over the whole screen, gives the same pixels.
    const Engine::TextureInfo texture = graphics.LoadTexture(file);
    std::filesystem::remove(file);
    ASSERT_NE(texture.id, 0u);
    EXPECT_EQ(texture.width, 270);
    EXPECT_EQ(texture.height, 480);
    EXPECT_EQ(graphics.LoadTexture(file).id, texture.id);  // loaded once, even once the file is gone
    Engine::DrawList copy;
    copy.clearColor = Color::Black();
    const Engine::Vec2 corners[4] = {{0, 0}, {1080, 0}, {1080, 1920}, {0, 1920}};
    copy.AddQuad(texture.id, corners, {0, 0, 1, 1}, Color::White());
    const Sdl::Image again = Draw(*platform, copy);
    // Blue on the left and red on the right would both fail if the round trip mirrored the picture
    // or swapped the red and blue channels.
    EXPECT_TRUE(Near(again, 60, 240, Color::Rgba8(10, 10, 200)));
    EXPECT_TRUE(Near(again, 210, 240, Color::Rgba8(200, 10, 10)));

    // A failed save must return false and also leave a reason in error.
    EXPECT_FALSE(Sdl::Platform::SavePng(frame, "/nonexistent-folder/shot.png", error));
    EXPECT_FALSE(error.empty());
    // An image without pixels is refused, even though the path itself is writable.
    EXPECT_FALSE(Sdl::Platform::SavePng(Sdl::Image{}, file, error));
    // Created before the load, so that the error logged during it is captured. The failure shows
    // as texture id 0 and a message naming the file.
    Engine::LogCapture log;
    EXPECT_EQ(graphics.LoadTexture("/nonexistent-folder/tile.png").id, 0u);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "tile.png"));
}

}  // namespace
