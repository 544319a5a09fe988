#include "app/shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <system_error>
#include <vector>

namespace Orvane::Shapes {
namespace {

constexpr int CORNER_SEGMENTS = 8;

Engine::Color Mix(Engine::Color a, Engine::Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace

std::filesystem::path SystemFont(std::string_view fileName) {
    static constexpr const char* FOLDERS[] = {"/usr/share/fonts/truetype/noto", "/usr/share/fonts/opentype/noto",
                                              "/usr/share/fonts/noto"};
    for (const char* folder : FOLDERS) {
        std::filesystem::path candidate = std::filesystem::path(folder) / fileName;
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error)) return candidate;
    }
    return {};
}

std::vector<std::uint8_t> RoundedRectPixels(int width, int height, float radius, Engine::Color top,
                                            Engine::Color bottom) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(std::max(width, 0)) *
                                     static_cast<std::size_t>(std::max(height, 0)) * 4);
    radius = std::clamp(radius, 0.0f, std::min(width, height) * 0.5f);
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const auto byte = [](float v) {
        return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    for (int y = 0; y < height; ++y) {
        const float py = static_cast<float>(y) + 0.5f;
        const Engine::Color c = Mix(top, bottom, h > 1.0f ? (py - 0.5f) / (h - 1.0f) : 0.0f);
        for (int x = 0; x < width; ++x) {
            const float px = static_cast<float>(x) + 0.5f;
            // Distance outside the rounded outline (negative inside); one texel of soft edge.
            const float qx = std::max(std::abs(px - w * 0.5f) - (w * 0.5f - radius), 0.0f);
            const float qy = std::max(std::abs(py - h * 0.5f) - (h * 0.5f - radius), 0.0f);
            const float outside = std::sqrt(qx * qx + qy * qy) - radius;
            const float coverage = std::clamp(0.5f - outside, 0.0f, 1.0f);
            std::uint8_t* p =
                &pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) *
                        4];
            p[0] = byte(c.r);
            p[1] = byte(c.g);
            p[2] = byte(c.b);
            p[3] = byte(c.a * coverage);
        }
    }
    return pixels;
}

SliceTexture MakeRoundedTexture(Engine::IGraphics& graphics, int width, int height, float radius, Engine::Color top,
                                Engine::Color bottom) {
    const std::vector<std::uint8_t> pixels = RoundedRectPixels(width, height, radius, top, bottom);
    const Engine::TextureInfo info = graphics.CreateTexture(width, height, pixels.data());
    return {info.id, static_cast<float>(width), static_cast<float>(height),
            std::min(radius, std::min(width, height) * 0.5f)};
}

void NineSlice(Engine::DrawList& list, const SliceTexture& texture, const Engine::Rect& rect, float corner,
               Engine::Color tint) {
    if (rect.w <= 0.0f || rect.h <= 0.0f || texture.width <= 0.0f || texture.height <= 0.0f) return;
    corner = std::clamp(corner, 0.0f, std::min(rect.w, rect.h) * 0.5f);
    const float xs[4] = {rect.x, rect.x + corner, rect.x + rect.w - corner, rect.x + rect.w};
    const float ys[4] = {rect.y, rect.y + corner, rect.y + rect.h - corner, rect.y + rect.h};
    const float cu = texture.corner / texture.width;
    const float cv = texture.corner / texture.height;
    const float us[4] = {0.0f, cu, 1.0f - cu, 1.0f};
    const float vs[4] = {0.0f, cv, 1.0f - cv, 1.0f};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            if (xs[column + 1] - xs[column] <= 0.0f || ys[row + 1] - ys[row] <= 0.0f) continue;
            const Engine::Vec2 corners[4] = {{xs[column], ys[row]},
                                             {xs[column + 1], ys[row]},
                                             {xs[column + 1], ys[row + 1]},
                                             {xs[column], ys[row + 1]}};
            list.AddQuad(texture.id, corners, {us[column], vs[row], us[column + 1] - us[column], vs[row + 1] - vs[row]},
                         tint);
        }
    }
}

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

void RoundedRect(Engine::DrawList& list, const Engine::Rect& rect, float radius, Engine::Color top,
                 Engine::Color bottom) {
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
            const float angle =
                (static_cast<float>(c) + static_cast<float>(s) / CORNER_SEGMENTS) * std::numbers::pi_v<float> * 0.5f;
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

}  // namespace Orvane::Shapes
