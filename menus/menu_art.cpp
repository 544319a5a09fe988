#include "menus/menu_art.h"

#include <array>
#include <cmath>
#include <vector>

#include "engine/draw_list.h"
#include "engine/tween.h"
#include "engine/world.h"

namespace Kesto::Orvane {
namespace {

constexpr float PI = 3.14159265f;
using Engine::Vec2;

// A polygon in unit space (-0.5..0.5 each way, y down) drawn as a fan around `centre`, which must see
// every edge (all our shapes are star-shaped around it).
struct Shape {
    Vec2 centre{0.0f, 0.0f};
    std::vector<Vec2> outline;
};

Shape Heart() {
    Shape s{{0.0f, 0.0f}, {}};
    for (int i = 0; i < 40; ++i) {
        const float t = 2.0f * PI * static_cast<float>(i) / 40.0f;
        const float x = 16.0f * std::pow(std::sin(t), 3.0f);
        const float y = 13.0f * std::cos(t) - 5.0f * std::cos(2 * t) - 2.0f * std::cos(3 * t) - std::cos(4 * t);
        s.outline.push_back({x / 34.0f, -y / 34.0f + 0.04f});
    }
    return s;
}

Shape Star(float inner) {
    Shape s;
    for (int i = 0; i < 10; ++i) {
        const float a = -PI / 2.0f + static_cast<float>(i) * PI / 5.0f;
        const float r = i % 2 == 0 ? 0.5f : 0.5f * inner;
        s.outline.push_back({r * std::cos(a), r * std::sin(a) + 0.03f});
    }
    return s;
}

Shape Gear() {
    Shape s;
    for (int i = 0; i < 32; ++i) {
        const float a = 2.0f * PI * static_cast<float>(i) / 32.0f;
        const float r = (i / 2) % 2 == 0 ? 0.5f : 0.38f;
        s.outline.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return s;
}

Shape Polygon(Vec2 centre, std::initializer_list<Vec2> points) { return Shape{centre, std::vector<Vec2>(points)}; }

Shape Disc(Vec2 centre, float radius) {
    Shape s{centre, {}};
    for (int i = 0; i < 24; ++i) {
        const float a = 2.0f * PI * static_cast<float>(i) / 24.0f;
        s.outline.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
    }
    return s;
}

// A straight stroke from `a` to `b`, `width` wide.
Shape Stroke(Vec2 a, Vec2 b, float width) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    const Vec2 n{-dy / length * width * 0.5f, dx / length * width * 0.5f};
    return Shape{{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f},
                 {{a.x + n.x, a.y + n.y}, {b.x + n.x, b.y + n.y}, {b.x - n.x, b.y - n.y}, {a.x - n.x, a.y - n.y}}};
}

// An arc of an ellipse with radii `r` from angle `from` to `to` (radians, y down), stroked `width`
// wide, as short pieces.
void Arc(std::vector<Shape>& out, Vec2 centre, Vec2 r, float from, float to, float width, int pieces) {
    for (int i = 0; i < pieces; ++i) {
        const float a0 = from + (to - from) * static_cast<float>(i) / static_cast<float>(pieces);
        const float a1 = from + (to - from) * static_cast<float>(i + 1) / static_cast<float>(pieces);
        // Each piece a little longer than its share, so neighbours overlap without a seam.
        const float pad = (a1 - a0) * 0.15f;
        out.push_back(Stroke({centre.x + r.x * std::cos(a0 - pad), centre.y + r.y * std::sin(a0 - pad)},
                             {centre.x + r.x * std::cos(a1 + pad), centre.y + r.y * std::sin(a1 + pad)}, width));
    }
}

// A letter "A" standing on `base`, `height` high.
void LetterA(std::vector<Shape>& out, Vec2 base, float height, float width) {
    const Vec2 top{base.x, base.y - height};
    const float half = height * 0.42f;
    out.push_back(Stroke(top, {base.x - half, base.y}, width));
    out.push_back(Stroke(top, {base.x + half, base.y}, width));
    out.push_back(Stroke({base.x - half * 0.55f, base.y - height * 0.35f},
                         {base.x + half * 0.55f, base.y - height * 0.35f}, width * 0.8f));
}

std::vector<Shape> ShapesOf(MenuIconKind kind) {
    switch (kind) {
        case MenuIconKind::Heart: return {Heart()};
        case MenuIconKind::Diamond:
            return {Polygon({0.0f, 0.0f},
                            {{-0.28f, -0.36f}, {0.28f, -0.36f}, {0.5f, -0.1f}, {0.0f, 0.44f}, {-0.5f, -0.1f}})};
        case MenuIconKind::Star: return {Star(0.45f)};
        case MenuIconKind::Crown:
            return {Polygon({0.0f, 0.2f}, {{-0.46f, 0.34f},
                                           {-0.46f, -0.3f},
                                           {-0.22f, 0.0f},
                                           {0.0f, -0.4f},
                                           {0.22f, 0.0f},
                                           {0.46f, -0.3f},
                                           {0.46f, 0.34f}})};
        case MenuIconKind::Home:
            return {Polygon({0.0f, 0.1f}, {{0.0f, -0.46f},
                                           {0.48f, -0.04f},
                                           {0.34f, -0.04f},
                                           {0.34f, 0.44f},
                                           {-0.34f, 0.44f},
                                           {-0.34f, -0.04f},
                                           {-0.48f, -0.04f}})};
        case MenuIconKind::List: {
            std::vector<Shape> bars;
            for (float y : {-0.32f, 0.0f, 0.32f}) {
                bars.push_back(Polygon(
                    {-0.3f, y}, {{-0.48f, y - 0.09f}, {-0.3f, y - 0.09f}, {-0.3f, y + 0.09f}, {-0.48f, y + 0.09f}}));
                bars.push_back(Polygon(
                    {0.1f, y}, {{-0.2f, y - 0.09f}, {0.48f, y - 0.09f}, {0.48f, y + 0.09f}, {-0.2f, y + 0.09f}}));
            }
            return bars;
        }
        case MenuIconKind::Trophy:
            return {Polygon({0.0f, -0.2f}, {{-0.4f, -0.44f},
                                            {0.4f, -0.44f},
                                            {0.3f, -0.05f},
                                            {0.08f, 0.12f},
                                            {-0.08f, 0.12f},
                                            {-0.3f, -0.05f}}),
                    Polygon({0.0f, 0.24f}, {{-0.07f, 0.1f}, {0.07f, 0.1f}, {0.07f, 0.3f}, {-0.07f, 0.3f}}),
                    Polygon({0.0f, 0.38f}, {{-0.3f, 0.3f}, {0.3f, 0.3f}, {0.3f, 0.46f}, {-0.3f, 0.46f}})};
        case MenuIconKind::Gear: return {Gear()};
        case MenuIconKind::Lock:
            return {Polygon({0.0f, 0.2f}, {{-0.38f, -0.06f}, {0.38f, -0.06f}, {0.38f, 0.46f}, {-0.38f, 0.46f}}),
                    Polygon({-0.24f, -0.22f}, {{-0.3f, -0.06f}, {-0.3f, -0.3f}, {-0.18f, -0.44f}, {-0.18f, -0.06f}}),
                    Polygon({0.24f, -0.22f}, {{0.18f, -0.06f}, {0.18f, -0.44f}, {0.3f, -0.3f}, {0.3f, -0.06f}}),
                    Polygon({0.0f, -0.4f}, {{-0.18f, -0.44f}, {0.18f, -0.44f}, {0.18f, -0.34f}, {-0.18f, -0.34f}})};
        case MenuIconKind::Play: return {Polygon({-0.05f, 0.0f}, {{-0.34f, -0.44f}, {0.44f, 0.0f}, {-0.34f, 0.44f}})};
        case MenuIconKind::Speaker: {
            std::vector<Shape> shapes{
                Polygon({-0.33f, 0.0f}, {{-0.46f, -0.14f}, {-0.22f, -0.14f}, {-0.22f, 0.14f}, {-0.46f, 0.14f}}),
                Polygon({-0.14f, 0.0f}, {{-0.24f, -0.14f}, {0.04f, -0.4f}, {0.04f, 0.4f}, {-0.24f, 0.14f}})};
            Arc(shapes, {0.04f, 0.0f}, {0.2f, 0.2f}, -PI / 3.5f, PI / 3.5f, 0.08f, 4);
            Arc(shapes, {0.04f, 0.0f}, {0.38f, 0.38f}, -PI / 3.2f, PI / 3.2f, 0.08f, 6);
            return shapes;
        }
        case MenuIconKind::Globe: {
            std::vector<Shape> shapes;
            Arc(shapes, {}, {0.44f, 0.44f}, 0.0f, 2.0f * PI, 0.08f, 24);
            Arc(shapes, {}, {0.18f, 0.44f}, 0.0f, 2.0f * PI, 0.07f, 20);
            shapes.push_back(Stroke({-0.44f, 0.0f}, {0.44f, 0.0f}, 0.07f));
            shapes.push_back(Stroke({0.0f, -0.44f}, {0.0f, 0.44f}, 0.07f));
            Arc(shapes, {0.0f, -0.5f}, {0.4f, 0.24f}, PI * 0.2f, PI * 0.8f, 0.06f, 6);
            Arc(shapes, {0.0f, 0.5f}, {0.4f, 0.24f}, -PI * 0.8f, -PI * 0.2f, 0.06f, 6);
            return shapes;
        }
        case MenuIconKind::Share:
            return {Stroke({0.26f, -0.3f}, {-0.26f, 0.0f}, 0.08f), Stroke({-0.26f, 0.0f}, {0.26f, 0.3f}, 0.08f),
                    Disc({0.26f, -0.3f}, 0.15f), Disc({-0.26f, 0.0f}, 0.15f), Disc({0.26f, 0.3f}, 0.15f)};
        case MenuIconKind::Person: {
            Shape shoulders{{0.0f, 0.34f}, {}};
            for (int i = 0; i <= 16; ++i) {
                const float a = PI + PI * static_cast<float>(i) / 16.0f;
                shoulders.outline.push_back({0.4f * std::cos(a), 0.46f + 0.4f * std::sin(a)});
            }
            return {Disc({0.0f, -0.2f}, 0.22f), shoulders};
        }
        case MenuIconKind::Info: {
            std::vector<Shape> shapes;
            Arc(shapes, {}, {0.44f, 0.44f}, 0.0f, 2.0f * PI, 0.08f, 24);
            shapes.push_back(Disc({0.0f, -0.2f}, 0.07f));
            shapes.push_back(Stroke({0.0f, -0.06f}, {0.0f, 0.26f}, 0.12f));
            return shapes;
        }
        case MenuIconKind::Contrast: {
            std::vector<Shape> shapes;
            Arc(shapes, {}, {0.44f, 0.44f}, 0.0f, 2.0f * PI, 0.08f, 24);
            Shape half{{0.18f, 0.0f}, {}};
            for (int i = 0; i <= 16; ++i) {
                const float a = -PI / 2.0f + PI * static_cast<float>(i) / 16.0f;
                half.outline.push_back({0.44f * std::cos(a), 0.44f * std::sin(a)});
            }
            shapes.push_back(half);
            return shapes;
        }
        case MenuIconKind::Flash:
            return {Polygon({0.02f, -0.14f}, {{0.12f, -0.48f}, {0.2f, -0.48f}, {0.08f, -0.04f}, {-0.22f, 0.0f}}),
                    Polygon({-0.02f, 0.14f}, {{-0.08f, 0.04f}, {0.22f, 0.0f}, {-0.12f, 0.48f}, {-0.2f, 0.48f}}),
                    Polygon({0.0f, 0.0f}, {{-0.22f, 0.0f}, {0.08f, -0.04f}, {0.22f, 0.0f}, {-0.08f, 0.04f}}),
                    Stroke({-0.42f, -0.42f}, {0.42f, 0.42f}, 0.1f)};
        case MenuIconKind::TextSize: {
            std::vector<Shape> shapes;
            LetterA(shapes, {-0.16f, 0.42f}, 0.84f, 0.12f);
            LetterA(shapes, {0.3f, 0.42f}, 0.48f, 0.09f);
            return shapes;
        }
    }
    return {};
}

}  // namespace

void MenuIcon::Draw(Engine::DrawContext& context) {
    const Ui::Affine world = GetWorldTransform();
    const Engine::Rect local = LocalRect();
    const Vec2 mid{local.x + local.w * 0.5f, local.y + local.h * 0.5f};
    const Engine::Color c = color.WithAlpha(color.a * context.Alpha());
    if (!outlinesBuilt || builtKind != kind) {
        outlines.clear();
        for (Shape& shape : ShapesOf(kind)) {
            shape.outline.insert(shape.outline.begin(), shape.centre);
            outlines.push_back(std::move(shape.outline));
        }
        builtKind = kind;
        outlinesBuilt = true;
    }
    for (const std::vector<Vec2>& outline : outlines) {
        vertices.clear();
        indices.clear();
        const auto place = [&](Vec2 p) {
            return ToScreen(context, world, {mid.x + p.x * local.w, mid.y + p.y * local.h});
        };
        for (Vec2 p : outline) vertices.push_back({place(p), c, {0.0f, 0.0f}});
        const auto n = static_cast<std::uint32_t>(outline.size() - 1);
        for (std::uint32_t i = 0; i < n; ++i) {
            indices.push_back(0);
            indices.push_back(1 + i);
            indices.push_back(1 + (i + 1) % n);
        }
        context.List().AddTriangles(0, vertices.data(), vertices.size(), indices.data(), indices.size());
    }
}

void GradientBackdrop::Draw(Engine::DrawContext& context) {
    const Ui::Affine world = GetWorldTransform();
    const Engine::Rect r = LocalRect();
    const float alpha = context.Alpha();
    const Engine::Color t = top.WithAlpha(top.a * alpha);
    const Engine::Color b = bottom.WithAlpha(bottom.a * alpha);
    const std::array<Engine::Vertex, 4> vertices{{
        {ToScreen(context, world, {r.x, r.y}), t, {0.0f, 0.0f}},
        {ToScreen(context, world, {r.x + r.w, r.y}), t, {1.0f, 0.0f}},
        {ToScreen(context, world, {r.x + r.w, r.y + r.h}), b, {1.0f, 1.0f}},
        {ToScreen(context, world, {r.x, r.y + r.h}), b, {0.0f, 1.0f}},
    }};
    static constexpr std::uint32_t INDICES[] = {0, 1, 2, 0, 2, 3};
    context.List().AddTriangles(0, vertices.data(), vertices.size(), INDICES, 6);
}

void SlideIn(Engine::Node* body, float fromSide) {
    if (!body) return;
    Engine::TweenManager& tweens = body->GetWorld().Tweens();
    tweens.KillAll(*body);
    body->alpha = 0.0f;
    tweens.MoveFrom(*body, {fromSide * 140.0f, 0.0f}, {0.0f, 0.0f}, 0.25f).SetEase(Engine::Ease::OutCubic);
    tweens.Fade(*body, 1.0f, 0.25f).SetEase(Engine::Ease::OutQuad);
}

}  // namespace Kesto::Orvane
