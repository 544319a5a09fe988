#pragma once
// A small anti-aliased rasteriser for the theme art: shapes given by signed distance fields (negative
// inside), filled with a colour function and composited over a premultiplied float RGBA canvas.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace ThemeArt {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;  // straight (not premultiplied), 0..1
};
Rgba Hex(std::uint32_t rgb, float alpha = 1.0f);
Rgba Mix(Rgba a, Rgba b, float t);

// Signed distance of a point to a shape, in pixels.
using Distance = std::function<float(float x, float y)>;
using Paint = std::function<Rgba(float x, float y)>;

Distance RoundedBox(float cx, float cy, float halfW, float halfH, float radius);
Distance Circle(float cx, float cy, float radius);
// A ring of `thickness` around a circle.
Distance Ring(float cx, float cy, float radius, float thickness);
// A four-pointed star (a sparkle).
Distance Sparkle(float cx, float cy, float radius, float waist);
Distance Triangle(float ax, float ay, float bx, float by, float cx, float cy);
// Boolean combinations of shapes.
Distance Union(Distance a, Distance b);
Distance Subtract(Distance a, Distance b);
// A shape moved by (dx, dy) and rotated by `degrees` about (cx, cy).
Distance Rotated(Distance shape, float cx, float cy, float degrees);

// A vertical gradient between y0 (top colour) and y1 (bottom colour).
Paint Vertical(Rgba top, Rgba bottom, float y0, float y1);
Paint Solid(Rgba c);

class Canvas {
public:
    Canvas(int width, int height);
    int Width() const { return width; }
    int Height() const { return height; }

    // Fills the shape (with a one-pixel soft edge) with `paint`, times `opacity`.
    void Fill(const Distance& shape, const Paint& paint, float opacity = 1.0f);
    // Outlines the shape: a band of `width` pixels just inside its edge.
    void Stroke(const Distance& shape, float strokeWidth, const Paint& paint, float opacity = 1.0f);
    // A soft glow around (and under) the shape: opacity falls off as exp(-d / radius) outside it.
    void Glow(const Distance& shape, float radius, Rgba color, float opacity = 1.0f);
    // Masks everything drawn so far by the shape's coverage (clips soft shapes to a tile).
    void Clip(const Distance& shape);

    // Writes straight-alpha RGBA8 as PNG (RGB8 when `opaque`); false (with a message on stderr) on
    // failure. Without `dither` long gradients may band a little but the file is about half the size.
    bool SavePng(const std::filesystem::path& file, bool opaque = false, bool dither = true) const;

private:
    void Blend(int x, int y, Rgba c, float coverage);
    int width, height;
    std::vector<float> pixels;  // premultiplied RGBA
};

// A deterministic generator so every run draws the same art.
class Dice {
public:
    explicit Dice(std::uint32_t seed) : state(seed) {}
    float Next01();
    float Range(float lo, float hi) { return lo + (hi - lo) * Next01(); }

private:
    std::uint32_t state;
};

}  // namespace ThemeArt
