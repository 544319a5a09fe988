// Sprite geometry: fills cover exactly the share of the rectangle they should, nine-slice borders keep
// their size and texture coordinates.

#include <gtest/gtest.h>

#include <cmath>

#include "tests/ui/ui_test_world.h"
#include "ui/sprite.h"

namespace {

float Area(const Ui::SpriteGeometry& g) {
    float area = 0.0f;
    for (std::size_t i = 0; i + 2 < g.indices.size(); i += 3) {
        const auto& a = g.vertices[g.indices[i]].position;
        const auto& b = g.vertices[g.indices[i + 1]].position;
        const auto& c = g.vertices[g.indices[i + 2]].position;
        area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
    }
    return area;
}

// Whether some triangle of `g` contains `p` (strictly inside, with a small margin).
bool Covers(const Ui::SpriteGeometry& g, Engine::Vec2 p) {
    auto cross = [](Engine::Vec2 o, Engine::Vec2 a, Engine::Vec2 b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    for (std::size_t i = 0; i + 2 < g.indices.size(); i += 3) {
        const auto& a = g.vertices[g.indices[i]].position;
        const auto& b = g.vertices[g.indices[i + 1]].position;
        const auto& c = g.vertices[g.indices[i + 2]].position;
        const float d1 = cross(a, b, p), d2 = cross(b, c, p), d3 = cross(c, a, p);
        if ((d1 > 1e-3f && d2 > 1e-3f && d3 > 1e-3f) || (d1 < -1e-3f && d2 < -1e-3f && d3 < -1e-3f)) return true;
    }
    return false;
}

struct FillCase {
    Ui::FillMethod method;
    Ui::FillOrigin origin;
    bool clockwise;
    float amount;
    Engine::Vec2 inside;   // a point that must be filled (rect is -50..50 square, y down)
    Engine::Vec2 outside;  // a point that must not be
};

TEST(SpriteFill, CoversTheFilledShareAndStartsAtItsOrigin) {
    const Engine::Rect rect{-50.0f, -50.0f, 100.0f, 100.0f};
    using M = Ui::FillMethod;
    using O = Ui::FillOrigin;
    const FillCase cases[] = {
        {M::Horizontal, O::Left, true, 0.3f, {-40, 0}, {0, 0}},
        {M::Horizontal, O::Right, true, 0.3f, {40, 0}, {0, 0}},
        {M::Vertical, O::Top, true, 0.25f, {0, -40}, {0, 0}},
        {M::Vertical, O::Bottom, true, 0.75f, {0, 40}, {0, -40}},
        // Radial from the top, clockwise on screen: the first eighth is the top-right half-quadrant.
        {M::Radial360, O::Top, true, 0.125f, {10, -40}, {-10, -40}},
        {M::Radial360, O::Top, false, 0.125f, {-10, -40}, {10, -40}},
        {M::Radial360, O::Top, true, 0.375f, {40, 10}, {-40, 10}},
        {M::Radial360, O::Right, true, 0.25f, {40, 20}, {40, -20}},
        {M::Radial360, O::Bottom, true, 0.5f, {-30, 0}, {30, 0}},
        {M::Radial360, O::Left, true, 0.625f, {40, 10}, {-10, 40}},
        {M::Radial360, O::Top, true, 0.875f, {-40, 10}, {-10, -40}},
    };
    Ui::SpriteGeometry g;
    for (const auto& c : cases) {
        Ui::SpriteLook look;
        look.fillMethod = c.method;
        look.fillOrigin = c.origin;
        look.clockwise = c.clockwise;
        look.fillAmount = c.amount;
        Ui::BuildSpriteGeometry(look, rect, g);
        SCOPED_TRACE(testing::Message() << "method " << int(c.method) << " origin " << int(c.origin) << " amount "
                                        << c.amount << " cw " << c.clockwise);
        // On a square every multiple of an eighth sweeps exactly that share of the area.
        EXPECT_NEAR(Area(g), c.amount * 10000.0f, 1.0f);
        EXPECT_TRUE(Covers(g, c.inside));
        EXPECT_FALSE(Covers(g, c.outside));
    }
}

TEST(SpriteFill, EmptyAndFullEnds) {
    Ui::SpriteGeometry g;
    Ui::SpriteLook look;
    look.fillMethod = Ui::FillMethod::Radial360;
    for (float amount : {0.0f, -0.5f}) {
        look.fillAmount = amount;
        Ui::BuildSpriteGeometry(look, {0, 0, 80, 40}, g);
        EXPECT_TRUE(g.indices.empty()) << amount;
    }
    for (float amount : {1.0f, 3.0f}) {
        look.fillAmount = amount;
        Ui::BuildSpriteGeometry(look, {0, 0, 80, 40}, g);
        EXPECT_NEAR(Area(g), 3200.0f, 0.5f) << amount;
    }
}

TEST(SpriteFill, RadialTextureFollowsPosition) {
    Ui::SpriteLook look;
    look.fillMethod = Ui::FillMethod::Radial360;
    look.fillAmount = 0.3f;
    look.uv = {0.5f, 0.0f, 0.5f, 0.5f};  // one quarter of an atlas
    Ui::SpriteGeometry g;
    const Engine::Rect rect{10.0f, 20.0f, 200.0f, 100.0f};
    Ui::BuildSpriteGeometry(look, rect, g);
    for (const auto& v : g.vertices) {
        EXPECT_NEAR(v.uv.x, 0.5f + (v.position.x - rect.x) / rect.w * 0.5f, 1e-4f);
        EXPECT_NEAR(v.uv.y, (v.position.y - rect.y) / rect.h * 0.5f, 1e-4f);
    }
}

TEST(SpriteSlice, BordersKeepTheirSizeAndTextureCorners) {
    Ui::SpriteLook look;
    look.textureSize = {100.0f, 100.0f};
    look.border = {10.0f, 20.0f, 30.0f, 40.0f};
    Ui::SpriteGeometry g;
    Ui::BuildSpriteGeometry(look, {0.0f, 0.0f, 400.0f, 300.0f}, g);
    ASSERT_EQ(g.vertices.size(), 36u);  // nine quads
    EXPECT_NEAR(Area(g), 400.0f * 300.0f, 1.0f);
    // The top-left quad is the 10 x 20 border with its own texture corner; the centre stretches.
    bool topLeft = false, centre = false;
    for (std::size_t q = 0; q < 9; ++q) {
        const auto& a = g.vertices[q * 4];
        const auto& c = g.vertices[q * 4 + 2];
        if (a.position == Engine::Vec2{0, 0}) {
            topLeft = true;
            EXPECT_EQ(c.position, (Engine::Vec2{10, 20}));
            EXPECT_NEAR(c.uv.x, 0.1f, 1e-5f);
            EXPECT_NEAR(c.uv.y, 0.2f, 1e-5f);
        }
        if (a.position == Engine::Vec2{10, 20}) {
            centre = true;
            EXPECT_EQ(c.position, (Engine::Vec2{370, 260}));
            EXPECT_NEAR(c.uv.x, 0.7f, 1e-5f);
            EXPECT_NEAR(c.uv.y, 0.6f, 1e-5f);
        }
    }
    EXPECT_TRUE(topLeft);
    EXPECT_TRUE(centre);
}

TEST(SpriteSlice, SlicedBarFillCutsTextureWithIt) {
    Ui::SpriteLook look;
    look.textureSize = {100.0f, 20.0f};
    look.border = {10.0f, 0.0f, 10.0f, 0.0f};
    look.fillMethod = Ui::FillMethod::Horizontal;
    look.fillAmount = 0.5f;
    Ui::SpriteGeometry g;
    Ui::BuildSpriteGeometry(look, {0.0f, 0.0f, 200.0f, 20.0f}, g);
    EXPECT_NEAR(Area(g), 2000.0f, 0.5f);
    float maxX = 0.0f, uvAtMax = 0.0f;
    for (const auto& v : g.vertices)
        if (v.position.x >= maxX) {
            maxX = v.position.x;
            uvAtMax = v.uv.x;
        }
    EXPECT_FLOAT_EQ(maxX, 100.0f);
    // x = 100 lies in the stretched middle (10..190 maps to u 0.1..0.9): u = 0.1 + 90/180 * 0.8.
    EXPECT_NEAR(uvAtMax, 0.5f, 1e-5f);
}

TEST(SpriteSlice, SmallRectShrinksBordersEvenly) {
    Ui::SpriteLook look;
    look.textureSize = {64.0f, 64.0f};
    look.border = {30.0f, 30.0f, 10.0f, 10.0f};
    Ui::SpriteGeometry g;
    Ui::BuildSpriteGeometry(look, {0.0f, 0.0f, 20.0f, 20.0f}, g);
    EXPECT_NEAR(Area(g), 400.0f, 0.1f);
    for (const auto& v : g.vertices) {
        EXPECT_GE(v.position.x, 0.0f);
        EXPECT_LE(v.position.x, 20.0f);
    }
}

class SpriteDraw : public UiTest::UiWorld {};

TEST_F(SpriteDraw, DrawnThroughTheNodeChainWithItsFade) {
    Engine::Node& parent = world.Root().AddChild("panel");
    parent.transform.position = {540, 960};
    parent.transform.scale = {2.0f, 2.0f};
    parent.alpha = 0.5f;
    Engine::Node& node = parent.AddChild("bar");
    node.transform.position = {10, 0};  // 20 px right of the parent on screen
    node.transform.rotation = 90.0f;
    auto& sprite = node.AddComponent<Ui::Sprite>();
    sprite.size = {100, 50};
    sprite.look.color = Engine::Color{1, 0, 0, 0.8f};
    world.Step();

    const Engine::DrawList& list = world.GetDrawList();
    ASSERT_EQ(list.Commands().size(), 1u);
    const Engine::DrawCommand& c = list.Commands()[0];
    ASSERT_EQ(c.indexCount, 6u);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (std::uint32_t i = 0; i < c.indexCount; ++i) {
        const Engine::Vertex& v = list.Vertices()[list.Indices()[c.firstIndex + i]];
        minX = std::min(minX, v.position.x);
        maxX = std::max(maxX, v.position.x);
        minY = std::min(minY, v.position.y);
        maxY = std::max(maxY, v.position.y);
        EXPECT_NEAR(v.color.a, 0.4f, 1e-5f);
    }
    // Turned a quarter and doubled: 100 x 200 on screen around (560, 960).
    EXPECT_NEAR(minX, 510.0f, 1e-3f);
    EXPECT_NEAR(maxX, 610.0f, 1e-3f);
    EXPECT_NEAR(minY, 860.0f, 1e-3f);
    EXPECT_NEAR(maxY, 1060.0f, 1e-3f);
}

}  // namespace
