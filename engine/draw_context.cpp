#include "engine/draw_context.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/node.h"

namespace Engine {
namespace {

// The rectangle of `size` around the node, as four world points: texture top-left first, clockwise on
// screen. Pivot (0, 0) is the corner with the smallest world coordinates.
void NodeCorners(const Node& node, const Camera& camera, Vec2 size, Vec2 pivot, Vec2 offset, Vec2 out[4]) {
    const Vec2 scale = node.WorldScale();
    const float radians = node.WorldRotation() * (std::numbers::pi_v<float> / 180.0f);
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    const Vec2 origin = node.WorldPosition();
    // (u, v) of each corner in texture space; v grows downwards on the screen.
    static constexpr float U[4] = {0.0f, 1.0f, 1.0f, 0.0f};
    static constexpr float V[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        const float ty = camera.yUp ? 1.0f - V[i] : V[i];
        Vec2 local{offset.x + (U[i] - pivot.x) * size.x, offset.y + (ty - pivot.y) * size.y};
        local = {local.x * scale.x, local.y * scale.y};
        const Vec2 rotated{local.x * c - local.y * s, local.x * s + local.y * c};
        out[i] = camera.WorldToScreen(origin + rotated);
    }
}

Rect ScreenBounds(const Vec2 points[4]) {
    float minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
    for (int i = 1; i < 4; ++i) {
        minX = std::min(minX, points[i].x);
        maxX = std::max(maxX, points[i].x);
        minY = std::min(minY, points[i].y);
        maxY = std::max(maxY, points[i].y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

}  // namespace

float DrawContext::Alpha() const { return current->WorldAlpha(); }

void DrawContext::Sprite(TextureId texture, Vec2 size, Color color, Vec2 pivot, Vec2 offset, Rect uv) {
    Vec2 corners[4];
    NodeCorners(*current, *cam, size, pivot, offset, corners);
    list->AddQuad(texture, corners, uv, color.WithAlpha(color.a * Alpha()));
}

void DrawContext::WorldRect(const Rect& worldRect, Color color, TextureId texture, Rect uv) {
    const Vec2 a = cam->WorldToScreen({worldRect.Left(), worldRect.Bottom()});
    const Vec2 b = cam->WorldToScreen({worldRect.Right(), worldRect.Top()});
    const float left = std::min(a.x, b.x), right = std::max(a.x, b.x);
    const float top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
    const Vec2 corners[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    list->AddQuad(texture, corners, uv, color.WithAlpha(color.a * Alpha()));
}

void DrawContext::Text(std::string_view utf8, Vec2 size, FontId font, float fontSize, Color color, TextAlign align,
                       Vec2 pivot, Vec2 offset) {
    Vec2 corners[4];
    NodeCorners(*current, *cam, size, pivot, offset, corners);
    const float pixelSize = fontSize * std::fabs(current->WorldScale().y) / cam->UnitsPerPixel();
    list->AddText(utf8, ScreenBounds(corners), font, pixelSize, color.WithAlpha(color.a * Alpha()), align);
}

}  // namespace Engine
