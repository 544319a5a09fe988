#include "app/shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace Orvane::Shapes {
namespace {

constexpr int CORNER_SEGMENTS = 8;

Engine::Color Mix(Engine::Color a, Engine::Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

} // namespace

void GradientRect(Engine::DrawList& list, const Engine::Rect& rect, Engine::Color top, Engine::Color bottom) {
    const Engine::Vertex vertices[4] = {
        {{rect.x, rect.y}, top, {0, 0}},
        {{rect.x + rect.w, rect.y}, top, {1, 0}},
        {{rect.x + rect.w, rect.y + rect.h}, bottom, {1, 1}},
        {{rect.x, rect.y + rect.h}, bottom, {0, 1}},
    };
    static constexpr std::uint32_t INDICES[6] = {0, 1, 2, 0, 2, 3};
    list.AddTriangles(0, vertices, 4, INDICES, 6);
}

void RoundedRect(Engine::DrawList& list, const Engine::Rect& rect, float radius, Engine::Color top, Engine::Color bottom) {
    radius = std::clamp(radius, 0.0f, std::min(rect.w, rect.h) * 0.5f);
    // A fan around the centre through the outline: four quarter circles joined by straight edges.
    thread_local std::vector<Engine::Vertex> vertices;
    thread_local std::vector<std::uint32_t> indices;
    vertices.clear();
    indices.clear();
    const auto colourAt = [&](float y) { return Mix(top, bottom, rect.h > 0 ? (y - rect.y) / rect.h : 0.0f); };
    const Engine::Vec2 centre = rect.Center();
    vertices.push_back({centre, colourAt(centre.y), {0.5f, 0.5f}});
    const Engine::Vec2 corners[4] = {
        {rect.x + rect.w - radius, rect.y + rect.h - radius},  // bottom right: 0..90 degrees (y down)
        {rect.x + radius, rect.y + rect.h - radius},           // bottom left
        {rect.x + radius, rect.y + radius},                    // top left
        {rect.x + rect.w - radius, rect.y + radius},           // top right
    };
    for (int c = 0; c < 4; ++c) {
        for (int s = 0; s <= CORNER_SEGMENTS; ++s) {
            const float angle = (static_cast<float>(c) + static_cast<float>(s) / CORNER_SEGMENTS) * std::numbers::pi_v<float> * 0.5f;
            const Engine::Vec2 p{corners[c].x + std::cos(angle) * radius, corners[c].y + std::sin(angle) * radius};
            vertices.push_back({p, colourAt(p.y), {0, 0}});
        }
    }
    const auto outline = static_cast<std::uint32_t>(vertices.size() - 1);
    for (std::uint32_t i = 0; i < outline; ++i) {
        indices.push_back(0);
        indices.push_back(1 + i);
        indices.push_back(1 + (i + 1) % outline);
    }
    list.AddTriangles(0, vertices.data(), vertices.size(), indices.data(), indices.size());
}

} // namespace Orvane::Shapes
