#pragma once
// Shapes the start-up screen draws: generated once as small textures (a gradient, rounded pills) and
// drawn as stretched quads and nine-slices, which every renderer draws fast, with vertex-coloured
// geometry as the fallback when there is no texture.

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "engine/draw_list.h"
#include "engine/graphics.h"
#include "engine/types.h"

namespace Orvane::Shapes {

// RGBA8 pixels of a `width` x `height` rounded rectangle with anti-aliased edges and corners of
// `radius` texels, filled with a vertical gradient from `top` to `bottom` (alpha included).
std::vector<std::uint8_t> RoundedRectPixels(int width, int height, float radius, Engine::Color top,
                                            Engine::Color bottom);

// A rounded-rectangle texture and the size of its corners, for nine-slice drawing.
struct SliceTexture {
    Engine::TextureId id = 0;
    float width = 0.0f;
    float height = 0.0f;
    float corner = 0.0f;  // texels
};
SliceTexture MakeRoundedTexture(Engine::IGraphics& graphics, int width, int height, float radius, Engine::Color top,
                                Engine::Color bottom);

// Draws `texture` into `rect` with its corners kept at `corner` pixels (capped at half the rectangle)
// and the edges and middle stretched, tinted by `tint`.
void NineSlice(Engine::DrawList& list, const SliceTexture& texture, const Engine::Rect& rect, float corner,
               Engine::Color tint);

// A font of the system's Noto collection by file name, or an empty path.
std::filesystem::path SystemFont(std::string_view fileName);

// Vertex-coloured fallbacks.
void GradientRect(Engine::DrawList& list, const Engine::Rect& rect, Engine::Color top, Engine::Color bottom);
void RoundedRect(Engine::DrawList& list, const Engine::Rect& rect, float radius, Engine::Color top,
                 Engine::Color bottom);

}  // namespace Orvane::Shapes
