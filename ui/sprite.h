#pragma once
// Sprites: a texture (or a solid colour with texture 0) stretched over the widget's rectangle, with an
// optional nine-slice border and a fill amount that shows only part of it: horizontal and vertical fills
// for bars, radial fill for progress rings.

#include <cstdint>
#include <vector>

#include "engine/draw_list.h"
#include "engine/graphics.h"
#include "ui/widget.h"

namespace Ui {

enum class FillMethod : std::uint8_t { None, Horizontal, Vertical, Radial360 };
// Where a fill starts: Horizontal uses Left/Right, Vertical Top/Bottom, Radial360 any of the four.
enum class FillOrigin : std::uint8_t { Left, Right, Top, Bottom };

// Border widths of a nine-slice sprite, in texture pixels (drawn one local unit per pixel).
struct SliceBorder {
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    bool IsEmpty() const { return left <= 0.0f && top <= 0.0f && right <= 0.0f && bottom <= 0.0f; }
};

// Everything that decides a sprite's geometry; shared by Sprite and ProgressBar.
struct SpriteLook {
    Engine::TextureId texture = 0;
    Engine::Rect uv{0.0f, 0.0f, 1.0f, 1.0f};
    Engine::Color color = Engine::Color::White();
    SliceBorder border;  // nine-slice when not empty and textureSize is known
    Engine::Vec2 textureSize{0.0f, 0.0f};
    FillMethod fillMethod = FillMethod::None;
    FillOrigin fillOrigin = FillOrigin::Left;
    float fillAmount = 1.0f;  // 0..1
    bool clockwise = true;    // radial fills, as seen on screen
};

// Triangles in the sprite's local space (before the node's transform), with their texture coordinates.
struct SpriteGeometry {
    std::vector<Engine::Vertex> vertices;
    std::vector<std::uint32_t> indices;
    void Clear() {
        vertices.clear();
        indices.clear();
    }
};

// Builds the triangles of `look` over `localRect` (y down) into `out` (cleared first).
void BuildSpriteGeometry(const SpriteLook& look, const Engine::Rect& localRect, SpriteGeometry& out);
// Transforms `geometry` to the screen and appends it to the draw list, multiplying in `alpha`.
void EmitSpriteGeometry(Engine::DrawContext& context, const Affine& world, const SpriteGeometry& geometry,
                        Engine::TextureId texture, float alpha);

class Sprite : public Widget {
public:
    SpriteLook look;

    // Uses a loaded texture, keeping its size for nine-slice borders.
    void SetTexture(const Engine::TextureInfo& info);
    void SetFillAmount(float amount);
    float FillAmount() const { return look.fillAmount; }
    void Draw(Engine::DrawContext& context) override;

private:
    SpriteGeometry geometry;  // reused every frame
};

}  // namespace Ui
