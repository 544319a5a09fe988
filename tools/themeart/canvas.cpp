#include "tools/themeart/canvas.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <utility>

namespace ThemeArt {

Rgba Hex(std::uint32_t rgb, float alpha) {
    return {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, alpha};
}

Rgba Mix(Rgba a, Rgba b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Distance RoundedBox(float cx, float cy, float halfW, float halfH, float radius) {
    return [=](float x, float y) {
        const float qx = std::abs(x - cx) - halfW + radius;
        const float qy = std::abs(y - cy) - halfH + radius;
        const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
        return outside + std::min(std::max(qx, qy), 0.0f) - radius;
    };
}

Distance Circle(float cx, float cy, float radius) {
    return [=](float x, float y) { return std::hypot(x - cx, y - cy) - radius; };
}

Distance Ring(float cx, float cy, float radius, float thickness) {
    return [=](float x, float y) { return std::abs(std::hypot(x - cx, y - cy) - radius) - thickness * 0.5f; };
}

Distance Sparkle(float cx, float cy, float radius, float waist) {
    // Four concave arms: the distance to the union of two thin diamonds, rounded.
    return [=](float x, float y) {
        const float dx = std::abs(x - cx), dy = std::abs(y - cy);
        const auto diamond = [&](float a, float b) { return (a / waist + b / radius) - 1.0f; };
        const float d = std::min(diamond(dx, dy), diamond(dy, dx));
        return d * waist * 0.7f;
    };
}

Distance Triangle(float ax, float ay, float bx, float by, float cx, float cy) {
    return [=](float x, float y) {
        const auto edge = [&](float x0, float y0, float x1, float y1) {
            const float ex = x1 - x0, ey = y1 - y0;
            const float len = std::hypot(ex, ey);
            return ((x - x0) * ey - (y - y0) * ex) / len;  // positive on the right of the edge
        };
        const float d = std::max({edge(ax, ay, bx, by), edge(bx, by, cx, cy), edge(cx, cy, ax, ay)});
        return d;
    };
}

Distance Union(Distance a, Distance b) {
    return [a = std::move(a), b = std::move(b)](float x, float y) { return std::min(a(x, y), b(x, y)); };
}

Distance Subtract(Distance a, Distance b) {
    return [a = std::move(a), b = std::move(b)](float x, float y) { return std::max(a(x, y), -b(x, y)); };
}

Distance Rotated(Distance shape, float cx, float cy, float degrees) {
    const float r = -degrees * 3.14159265f / 180.0f;
    const float cs = std::cos(r), sn = std::sin(r);
    return [shape = std::move(shape), cx, cy, cs, sn](float x, float y) {
        const float dx = x - cx, dy = y - cy;
        return shape(cx + dx * cs - dy * sn, cy + dx * sn + dy * cs);
    };
}

Paint Vertical(Rgba top, Rgba bottom, float y0, float y1) {
    return [=](float, float y) { return Mix(top, bottom, (y - y0) / (y1 - y0)); };
}

Paint Solid(Rgba c) {
    return [=](float, float) { return c; };
}

Canvas::Canvas(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h * 4, 0.0f) {}

void Canvas::Blend(int x, int y, Rgba c, float coverage) {
    const float a = std::clamp(c.a * coverage, 0.0f, 1.0f);
    if (a <= 0.0f) return;
    float* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
    const float keep = 1.0f - a;
    p[0] = c.r * a + p[0] * keep;
    p[1] = c.g * a + p[1] * keep;
    p[2] = c.b * a + p[2] * keep;
    p[3] = a + p[3] * keep;
}

void Canvas::Fill(const Distance& shape, const Paint& paint, float opacity) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            const float coverage = std::clamp(0.5f - shape(px, py), 0.0f, 1.0f);
            if (coverage > 0.0f) Blend(x, y, paint(px, py), coverage * opacity);
        }
}

void Canvas::Stroke(const Distance& shape, float strokeWidth, const Paint& paint, float opacity) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            const float d = shape(px, py);
            const float band = std::abs(d + strokeWidth * 0.5f) - strokeWidth * 0.5f;
            const float coverage = std::clamp(0.5f - band, 0.0f, 1.0f);
            if (coverage > 0.0f) Blend(x, y, paint(px, py), coverage * opacity);
        }
}

void Canvas::Glow(const Distance& shape, float radius, Rgba color, float opacity) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float d = std::max(shape(x + 0.5f, y + 0.5f), 0.0f);
            const float falloff = std::exp(-d / radius);
            if (falloff > 0.002f) Blend(x, y, color, falloff * opacity);
        }
}

void Canvas::Clip(const Distance& shape) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float coverage = std::clamp(0.5f - shape(x + 0.5f, y + 0.5f), 0.0f, 1.0f);
            float* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            for (int i = 0; i < 4; ++i) p[i] *= coverage;
        }
}

bool Canvas::SavePng(const std::filesystem::path& file, bool opaque, bool dither) const {
    std::vector<std::uint8_t> bytes(pixels.size());
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        const float a = pixels[i + 3];
        // Ordered dither of half a step keeps the long soft gradients from banding.
        const std::size_t pixel = i / 4;
        const int x = static_cast<int>(pixel % width), y = static_cast<int>(pixel / width);
        static constexpr float BAYER[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
        const float offset = dither ? (BAYER[y & 3][x & 3] / 16.0f - 0.5f) / 255.0f : 0.0f;
        for (int c = 0; c < 3; ++c) {
            const float straight = a > 0.0f ? pixels[i + c] / a + offset : 0.0f;
            bytes[i + c] = static_cast<std::uint8_t>(std::lround(std::clamp(straight, 0.0f, 1.0f) * 255.0f));
        }
        bytes[i + 3] = static_cast<std::uint8_t>(std::lround(std::clamp(a, 0.0f, 1.0f) * 255.0f));
    }
    if (opaque) {
        std::size_t out = 0;
        for (std::size_t i = 0; i < bytes.size(); i += 4)
            for (int c = 0; c < 3; ++c) bytes[out++] = bytes[i + c];
    }
    SDL_Surface* surface =
        opaque ? SDL_CreateRGBSurfaceWithFormatFrom(bytes.data(), width, height, 24, width * 3, SDL_PIXELFORMAT_RGB24)
               : SDL_CreateRGBSurfaceWithFormatFrom(bytes.data(), width, height, 32, width * 4, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) {
        std::cerr << "themeart: cannot make a surface: " << SDL_GetError() << "\n";
        return false;
    }
    const bool ok = IMG_SavePNG(surface, file.string().c_str()) == 0;
    if (!ok) std::cerr << "themeart: cannot write " << file << ": " << IMG_GetError() << "\n";
    SDL_FreeSurface(surface);
    return ok;
}

float Dice::Next01() {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 16777216.0f;
}

}  // namespace ThemeArt
