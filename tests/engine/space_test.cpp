#include <gtest/gtest.h>

#include <vector>

#include "engine/camera.h"
#include "engine/draw_context.h"
#include "engine/input.h"
#include "engine/touch_area.h"
#include "tests/support/world_fixture.h"

namespace {

using Engine::Rect;
using Engine::Vec2;

void ExpectNear(Vec2 actual, Vec2 expected, float eps = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
}

// ---- Camera ----

Engine::Camera NoteCamera() {
    Engine::Camera c;
    c.yUp = true;
    c.orthographicSize = 2.0f;  // four rows high
    c.position = {2.0f, 5.0f};
    return c;
}

TEST(CameraTest, ConversionsRoundTripAndPlaceKnownPoints) {
    Engine::World world;
    const Engine::Camera ui = world.Camera(0);
    Engine::Camera letterbox = NoteCamera();
    letterbox.viewport = {0, 480, 1080, 960};
    struct Case {
        const char* name;
        Engine::Camera camera;
        Vec2 world;
        Vec2 screen;
    };
    const Case cases[] = {
        {"ui: world is the screen", ui, {0, 0}, {0, 0}},
        {"ui: bottom right", ui, {1080, 1920}, {1080, 1920}},
        {"y up: centre", NoteCamera(), {2, 5}, {540, 960}},
        {"y up: higher is nearer the top", NoteCamera(), {2, 7}, {540, 0}},
        {"y up: right edge", NoteCamera(), {2 + 1.125f, 3}, {1080, 1920}},
        {"viewport: centre", letterbox, {2, 5}, {540, 960}},
        {"viewport: top edge", letterbox, {2, 7}, {540, 480}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectNear(c.camera.WorldToScreen(c.world), c.screen, 1e-2f);
        ExpectNear(c.camera.ScreenToWorld(c.screen), c.world, 1e-3f);
        for (Vec2 p : {Vec2{13.5f, -2.25f}, Vec2{-400, 7000}, Vec2{0.001f, 1e4f}})
            ExpectNear(c.camera.ScreenToWorld(c.camera.WorldToScreen(p)), p, 1e-3f * (1 + p.Length() / 100));
    }
    EXPECT_EQ(NoteCamera().VisibleWorld(), (Rect{2 - 1.125f, 3, 2.25f, 4}));
}

// ---- Touch areas ----

class TouchAreaTest : public Testing::WorldFixture {
protected:
    Engine::TouchArea& Area(const char* name, Vec2 at, Vec2 size, int layer) {
        Engine::Node& node = AddNode(name);
        node.transform.position = at;
        auto& area = node.AddComponent<Engine::TouchArea>();
        area.size = size;
        area.layer = layer;
        return area;
    }
};

TEST_F(TouchAreaTest, PointAndBoxQueriesHonourLayersAndOrder) {
    auto& a = Area("a", {0, 0}, {100, 100}, 0);   // [-50, 50]^2
    auto& b = Area("b", {80, 0}, {100, 100}, 1);  // x in [30, 130]
    auto& c = Area("c", {300, 300}, {10, 10}, 2);
    struct Case {
        const char* name;
        Vec2 point;
        Engine::LayerMask mask;
        Engine::TouchArea* expected;
    };
    const Case points[] = {
        {"inside a", {0, 0}, Engine::AllLayers, &a},
        {"on a's edge", {50, 50}, Engine::AllLayers, &a},
        {"overlap: first registered", {40, 0}, Engine::AllLayers, &a},
        {"overlap: masked to b", {40, 0}, Engine::LayerBit(1), &b},
        {"outside all", {200, 0}, Engine::AllLayers, nullptr},
        {"mask excludes c", {300, 300}, Engine::LayerBit(0) | Engine::LayerBit(1), nullptr},
        {"c", {303, 297}, Engine::LayerBit(2), &c},
    };
    for (const Case& p : points) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(world.Touches().OverlapPoint(p.point, p.mask), p.expected);
    }
    EXPECT_EQ(world.Touches().OverlapBox({100, -10, 20, 20}), &b);
    EXPECT_EQ(world.Touches().OverlapBox({140, -10, 20, 20}), nullptr);
    std::vector<Engine::TouchArea*> all;
    world.Touches().OverlapBoxAll({-1000, -1000, 2000, 2000}, Engine::AllLayers ^ Engine::LayerBit(1), all);
    EXPECT_EQ(all, (std::vector<Engine::TouchArea*>{&a, &c}));
    world.Touches().OverlapBoxAll({1000, 1000, 1, 1}, Engine::AllLayers, all);
    EXPECT_TRUE(all.empty());  // cleared first
}

TEST_F(TouchAreaTest, AreasFollowTheirNodeAndLeaveWhenInactiveOrGone) {
    auto& a = Area("a", {0, 0}, {10, 10}, 0);
    Engine::Node& node = a.GetNode();
    node.transform.scale = {-4, 2};  // a mirrored node still has a positive area
    a.offset = {5, 0};
    EXPECT_EQ(a.WorldRect(), (Rect{-40, -10, 40, 20}));
    EXPECT_EQ(world.Touches().OverlapPoint({-30, 0}), &a);
    a.enabled = false;
    EXPECT_EQ(world.Touches().OverlapPoint({-30, 0}), nullptr);
    a.enabled = true;
    node.SetActive(false);
    EXPECT_EQ(world.Touches().OverlapPoint({-30, 0}), nullptr);
    node.SetActive(true);
    EXPECT_EQ(world.Touches().OverlapPoint({-30, 0}), &a);
    a.layer = 40;  // no such layer: matches no mask
    EXPECT_EQ(world.Touches().OverlapPoint({-30, 0}), nullptr);
    a.layer = 0;
    node.Destroy();
    EXPECT_EQ(world.Touches().OverlapPoint({-30, 0}), nullptr);
    StepFrames(1);
    EXPECT_EQ(world.Touches().OverlapPoint({-30, 0}), nullptr);
}

// ---- Input ----

TEST(InputTest, TouchesKeepTheirPhasesAcrossFrames) {
    Engine::Input input;
    using P = Engine::TouchPhase;
    input.QueueTouch(0, P::Began, {10, 10}, 1.0);
    input.QueueTouch(1, P::Began, {20, 20}, 1.0);
    input.BeginFrame();
    ASSERT_EQ(input.Touches().size(), 2u);
    EXPECT_TRUE(input.IsFingerDown(0));

    input.QueueTouch(1, P::Moved, {25, 20}, 2.0);
    input.BeginFrame();
    ASSERT_EQ(input.Touches().size(), 2u);
    EXPECT_EQ(input.Touches()[0].fingerId, 1);
    EXPECT_EQ(input.Touches()[0].phase, P::Moved);
    EXPECT_EQ(input.Touches()[1].fingerId, 0);
    EXPECT_EQ(input.Touches()[1].phase, P::Stationary);
    EXPECT_EQ(input.Touches()[1].position, (Vec2{10, 10}));

    input.QueueTouch(0, P::Ended, {12, 10}, 3.0);
    input.QueueTouch(2, P::Began, {5, 5}, 3.0);  // a tap within one frame
    input.QueueTouch(2, P::Ended, {5, 5}, 3.0);
    input.BeginFrame();
    std::vector<std::pair<int, P>> seen;
    for (const auto& t : input.Touches()) seen.push_back({t.fingerId, t.phase});
    EXPECT_EQ(seen, (std::vector<std::pair<int, P>>{{0, P::Ended}, {2, P::Began}, {2, P::Ended}, {1, P::Stationary}}));
    EXPECT_FALSE(input.IsFingerDown(0));
    EXPECT_FALSE(input.IsFingerDown(2));
    EXPECT_TRUE(input.IsFingerDown(1));
    EXPECT_EQ(input.Touches()[3].position, (Vec2{25, 20}));
}

TEST(InputTest, KeysAndTextBelongToTheFrameTheyArriveIn) {
    Engine::Input input;
    input.QueueKey(Engine::Key::D, true, 1.0);
    input.QueueKey(Engine::Key::D, true, 1.1);  // auto-repeat: not a second press
    input.QueueKey(Engine::Key::Escape, true, 1.2);
    input.QueueKey(Engine::Key::Escape, false, 1.3);  // pressed and released within one frame
    input.QueueKey(Engine::Key::Count, true, 1.0);    // not a key: ignored
    input.QueueText("h");
    input.QueueText("é");
    input.BeginFrame();
    EXPECT_TRUE(input.KeyDown(Engine::Key::D));
    EXPECT_TRUE(input.KeyHeld(Engine::Key::D));
    EXPECT_TRUE(input.KeyDown(Engine::Key::Escape));
    EXPECT_TRUE(input.KeyUp(Engine::Key::Escape));
    EXPECT_FALSE(input.KeyHeld(Engine::Key::Escape));
    EXPECT_DOUBLE_EQ(input.KeyTimestamp(Engine::Key::D), 1.1);
    EXPECT_EQ(input.TextEntered(), "hé");
    EXPECT_FALSE(input.KeyDown(Engine::Key::Count));

    input.BeginFrame();
    EXPECT_FALSE(input.KeyDown(Engine::Key::D));
    EXPECT_TRUE(input.KeyHeld(Engine::Key::D));
    EXPECT_FALSE(input.KeyUp(Engine::Key::Escape));
    EXPECT_EQ(input.TextEntered(), "");
    input.QueueKey(Engine::Key::D, false, 2.0);
    input.BeginFrame();
    EXPECT_TRUE(input.KeyUp(Engine::Key::D));
    EXPECT_FALSE(input.KeyHeld(Engine::Key::D));
}

class InputWorldTest : public Testing::WorldFixture {};

TEST_F(InputWorldTest, UpdateSeesTheTouchesQueuedBeforeTheStep) {
    struct Reader : Engine::Component {
        std::vector<Engine::TouchPhase> phases;
        void Update(float) override {
            for (const auto& t : GetWorld().GetInput().Touches()) phases.push_back(t.phase);
        }
    };
    auto& reader = AddNode().AddComponent<Reader>();
    StepFrames(1);
    world.GetInput().QueueTouch(0, Engine::TouchPhase::Began, {1, 1}, 0.0);
    StepFrames(2);
    EXPECT_EQ(reader.phases,
              (std::vector<Engine::TouchPhase>{Engine::TouchPhase::Began, Engine::TouchPhase::Stationary}));
}

// ---- Draw list ----

class Box : public Engine::Component {
public:
    Vec2 size{100, 50};
    Engine::Color color = Engine::Color::White();
    Engine::TextureId texture = 0;
    void Draw(Engine::DrawContext& context) override { context.Sprite(texture, size, color); }
};

class DrawTest : public Testing::WorldFixture {};

TEST_F(DrawTest, EachCameraDrawsItsLayerInTreeOrder) {
    Engine::Camera& notes = world.Camera(1);
    EXPECT_TRUE(notes.yUp);  // scene layers count upwards
    EXPECT_FALSE(world.Camera(0).yUp);
    notes.depth = -1;  // under the UI

    Engine::Node& ui = AddNode("ui");
    ui.transform.position = {540, 100};
    ui.AddComponent<Box>().texture = 7;
    Engine::Node& field = AddNode("field");
    field.renderLayer = 1;
    field.transform.position = {0, 860};  // 860 up from the centre of a y-up camera: screen y 100
    auto& tile = field.AddChild("tile").AddComponent<Box>();
    tile.texture = 9;
    tile.color = Engine::Color::Black();
    field.alpha = 0.5f;
    Engine::Node& hidden = AddNode("hidden");
    hidden.AddComponent<Box>();
    hidden.SetActive(false);

    StepFrames(1);
    const Engine::DrawList& list = world.GetDrawList();
    ASSERT_EQ(list.Commands().size(), 2u);
    EXPECT_EQ(list.Commands()[0].texture, 9u);  // the note camera first (lower depth)
    EXPECT_EQ(list.Commands()[1].texture, 7u);
    // Both quads land on the same screen rectangle, texture top-left first.
    for (int quad = 0; quad < 2; ++quad) {
        const Engine::Vertex* v = &list.Vertices()[quad * 4];
        ExpectNear(v[0].position, {490, 75});
        ExpectNear(v[2].position, {590, 125});
        EXPECT_EQ(v[0].uv, (Vec2{0, 0}));
    }
    EXPECT_FLOAT_EQ(list.Vertices()[0].color.a, 0.5f);  // the field's fade

    // A camera with its own viewport is clipped to it.
    notes.viewport = {0, 960, 1080, 960};
    StepFrames(1);
    EXPECT_EQ(world.GetDrawList().Commands()[0].kind, Engine::DrawCommand::Kind::PushClip);
    EXPECT_EQ(world.GetDrawList().Commands()[0].rect, notes.viewport);
}

TEST(DrawListTest, BatchesOneTextureAndRefusesBadIndices) {
    Engine::DrawList list;
    list.AddRect({0, 0, 10, 10}, Engine::Color::White());
    list.AddRect({20, 0, 10, 10}, Engine::Color::White());
    ASSERT_EQ(list.Commands().size(), 1u);
    EXPECT_EQ(list.Commands()[0].indexCount, 12u);
    EXPECT_EQ(list.Indices()[6], 4u);  // the second quad's indices point at its own vertices
    const Engine::Vertex triangle[3] = {};
    const std::uint32_t bad[3] = {0, 1, 3};
    list.AddTriangles(0, triangle, 3, bad, 3);
    EXPECT_EQ(list.Vertices().size(), 8u);
    list.AddText("score", {0, 0, 100, 20}, 0, 32, Engine::Color::White(), Engine::TextAlign::Center);
    EXPECT_EQ(list.Text(list.Commands().back()), "score");
    list.Clear();
    EXPECT_TRUE(list.Commands().empty());
    EXPECT_TRUE(list.Vertices().empty());
}

}  // namespace
