#include "ui/sprite.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Ui {
namespace {

struct Quad {
    Engine::Rect pos;
    Engine::Rect uv;
};

void AddQuad(const Quad& q, Engine::Color color, SpriteGeometry& out) {
    if (q.pos.w <= 0.0f || q.pos.h <= 0.0f) return;
    const auto base = static_cast<std::uint32_t>(out.vertices.size());
    out.vertices.push_back({{q.pos.x, q.pos.y}, color, {q.uv.x, q.uv.y}});
    out.vertices.push_back({{q.pos.x + q.pos.w, q.pos.y}, color, {q.uv.x + q.uv.w, q.uv.y}});
    out.vertices.push_back({{q.pos.x + q.pos.w, q.pos.y + q.pos.h}, color, {q.uv.x + q.uv.w, q.uv.y + q.uv.h}});
    out.vertices.push_back({{q.pos.x, q.pos.y + q.pos.h}, color, {q.uv.x, q.uv.y + q.uv.h}});
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) out.indices.push_back(base + i);
}

// Cuts a quad to the part inside `keep`, moving its texture coordinates with it.
Quad ClipQuad(const Quad& q, const Engine::Rect& keep) {
    const Engine::Rect cut = Intersect(q.pos, keep);
    Quad r{cut, q.uv};
    if (q.pos.w > 0.0f) {
        r.uv.x = q.uv.x + (cut.x - q.pos.x) / q.pos.w * q.uv.w;
        r.uv.w = cut.w / q.pos.w * q.uv.w;
    }
    if (q.pos.h > 0.0f) {
        r.uv.y = q.uv.y + (cut.y - q.pos.y) / q.pos.h * q.uv.h;
        r.uv.h = cut.h / q.pos.h * q.uv.h;
    }
    return r;
}

// Fills `quads` (room for nine) and returns how many it wrote.
int SliceQuads(const SpriteLook& look, const Engine::Rect& rect, Quad* quads) {
    const bool sliced = !look.border.IsEmpty() && look.textureSize.x > 0.0f && look.textureSize.y > 0.0f;
    if (!sliced) {
        quads[0] = {rect, look.uv};
        return 1;
    }
    // Borders shrink evenly when the rectangle is smaller than both borders together.
    float left = look.border.left, right = look.border.right, top = look.border.top, bottom = look.border.bottom;
    if (left + right > rect.w && left + right > 0.0f) {
        const float k = rect.w / (left + right);
        left *= k;
        right *= k;
    }
    if (top + bottom > rect.h && top + bottom > 0.0f) {
        const float k = rect.h / (top + bottom);
        top *= k;
        bottom *= k;
    }
    const float xs[4] = {rect.x, rect.x + left, rect.x + rect.w - right, rect.x + rect.w};
    const float ys[4] = {rect.y, rect.y + top, rect.y + rect.h - bottom, rect.y + rect.h};
    const float us[4] = {look.uv.x, look.uv.x + look.border.left / look.textureSize.x * look.uv.w,
                         look.uv.x + look.uv.w - look.border.right / look.textureSize.x * look.uv.w,
                         look.uv.x + look.uv.w};
    const float vs[4] = {look.uv.y, look.uv.y + look.border.top / look.textureSize.y * look.uv.h,
                         look.uv.y + look.uv.h - look.border.bottom / look.textureSize.y * look.uv.h,
                         look.uv.y + look.uv.h};
    int count = 0;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            quads[count++] = {{xs[col], ys[row], xs[col + 1] - xs[col], ys[row + 1] - ys[row]},
                              {us[col], vs[row], us[col + 1] - us[col], vs[row + 1] - vs[row]}};
    return count;
}

// Direction on screen (y down) at `angle` radians swept from `origin`.
Engine::Vec2 RadialDirection(FillOrigin origin, bool clockwise, float angle) {
    float start = 0.0f;  // measured clockwise from straight up
    switch (origin) {
        case FillOrigin::Top: start = 0.0f; break;
        case FillOrigin::Right: start = 0.5f * std::numbers::pi_v<float>; break;
        case FillOrigin::Bottom: start = std::numbers::pi_v<float>; break;
        case FillOrigin::Left: start = 1.5f * std::numbers::pi_v<float>; break;
    }
    const float phi = clockwise ? start + angle : start - angle;
    return {std::sin(phi), -std::cos(phi)};
}

// Point where the ray from the centre along `dir` leaves the square [-1, 1]^2.
Engine::Vec2 OnSquare(Engine::Vec2 dir) {
    const float m = std::max(std::fabs(dir.x), std::fabs(dir.y));
    return m > 0.0f ? Engine::Vec2{dir.x / m, dir.y / m} : Engine::Vec2{0.0f, -1.0f};
}

void BuildRadial(const SpriteLook& look, const Engine::Rect& rect, float amount, SpriteGeometry& out) {
    const float pi = std::numbers::pi_v<float>;
    const float sweep = amount * 2.0f * pi;
    const Engine::Vec2 centre = rect.Center();
    auto toVertex = [&](Engine::Vec2 unit) {
        const Engine::Vec2 p{centre.x + unit.x * rect.w * 0.5f, centre.y + unit.y * rect.h * 0.5f};
        const float u = look.uv.x + (unit.x + 1.0f) * 0.5f * look.uv.w;
        const float v = look.uv.y + (unit.y + 1.0f) * 0.5f * look.uv.h;
        return Engine::Vertex{p, look.color, {u, v}};
    };
    const auto base = static_cast<std::uint32_t>(out.vertices.size());
    out.vertices.push_back(toVertex({0.0f, 0.0f}));
    out.vertices.push_back(toVertex(OnSquare(RadialDirection(look.fillOrigin, look.clockwise, 0.0f))));
    // The corners of the square lie 45 degrees off each side's middle; a corner swept past becomes a
    // vertex so the fill covers the exact area.
    for (float corner = 0.25f * pi; corner < sweep; corner += 0.5f * pi)
        out.vertices.push_back(toVertex(OnSquare(RadialDirection(look.fillOrigin, look.clockwise, corner))));
    out.vertices.push_back(toVertex(OnSquare(RadialDirection(look.fillOrigin, look.clockwise, sweep))));
    const auto count = static_cast<std::uint32_t>(out.vertices.size()) - base;
    for (std::uint32_t i = 1; i + 1 < count; ++i) {
        out.indices.push_back(base);
        out.indices.push_back(base + i);
        out.indices.push_back(base + i + 1);
    }
}

}  // namespace

void BuildSpriteGeometry(const SpriteLook& look, const Engine::Rect& rect, SpriteGeometry& out) {
    out.Clear();
    const float amount = std::clamp(look.fillAmount, 0.0f, 1.0f);
    if (look.fillMethod != FillMethod::None && amount <= 0.0f) return;
    if (look.fillMethod == FillMethod::Radial360) {
        if (amount >= 1.0f) {
            AddQuad({rect, look.uv}, look.color, out);
        } else {
            BuildRadial(look, rect, amount, out);
        }
        return;
    }
    Quad quads[9];
    const int quadCount = SliceQuads(look, rect, quads);
    Engine::Rect keep = rect;
    if (look.fillMethod == FillMethod::Horizontal) {
        keep.w = rect.w * amount;
        if (look.fillOrigin == FillOrigin::Right) keep.x = rect.x + rect.w - keep.w;
    } else if (look.fillMethod == FillMethod::Vertical) {
        keep.h = rect.h * amount;
        if (look.fillOrigin == FillOrigin::Bottom) keep.y = rect.y + rect.h - keep.h;
    }
    for (int i = 0; i < quadCount; ++i) {
        const Quad& q = quads[i];
        AddQuad(look.fillMethod == FillMethod::None ? q : ClipQuad(q, keep), look.color, out);
    }
}

void EmitSpriteGeometry(Engine::DrawContext& context, const Affine& world, const SpriteGeometry& geometry,
                        Engine::TextureId texture, float alpha) {
    if (geometry.indices.empty()) return;
    // Small fixed-size batches keep drawing free of per-frame allocation.
    constexpr std::size_t MAX_VERTICES = 64;
    Engine::Vertex screen[MAX_VERTICES];
    const std::size_t n = std::min(geometry.vertices.size(), MAX_VERTICES);
    const Engine::Camera& camera = context.GetCamera();
    for (std::size_t i = 0; i < n; ++i) {
        screen[i] = geometry.vertices[i];
        screen[i].position = camera.WorldToScreen(world.Apply(geometry.vertices[i].position));
        screen[i].color.a *= alpha;
    }
    context.List().AddTriangles(texture, screen, n, geometry.indices.data(), geometry.indices.size());
}

void Sprite::SetTexture(const Engine::TextureInfo& info) {
    look.texture = info.id;
    look.textureSize = {static_cast<float>(info.width), static_cast<float>(info.height)};
}

void Sprite::SetFillAmount(float amount) { look.fillAmount = std::clamp(amount, 0.0f, 1.0f); }

void Sprite::Draw(Engine::DrawContext& context) {
    const float alpha = context.Alpha();
    if (alpha <= 0.0f || look.color.a <= 0.0f) return;
    BuildSpriteGeometry(look, LocalRect(), geometry);
    EmitSpriteGeometry(context, GetWorldTransform(), geometry, look.texture, alpha);
}

}  // namespace Ui
