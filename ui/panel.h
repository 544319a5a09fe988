#pragma once
// Panels and progress bars.
//
// A panel groups widgets under one node (its alpha fades them all) and may paint a background; with
// `blockTouches` it takes the touches that land on it so nothing behind reacts.
// A progress bar paints a background and a foreground filled to `value` (0..1) along its direction.

#include "ui/sprite.h"

namespace Ui {

class Panel : public Widget {
public:
    SpriteLook background{.color = Engine::Color::Clear()};
    void SetBlockTouches(bool block) { raycastTarget = block; }
    void Draw(Engine::DrawContext& context) override;

private:
    SpriteGeometry geometry;
};

class ProgressBar : public Widget {
public:
    SpriteLook background{.color = Engine::Color::Rgba8(40, 40, 40)};
    // The foreground's fillMethod and fillOrigin set the direction (horizontal from the left by default).
    SpriteLook foreground{.color = Engine::Color::White(), .fillMethod = FillMethod::Horizontal};

    void SetValue(float value);
    float Value() const { return foreground.fillAmount; }
    void Draw(Engine::DrawContext& context) override;

private:
    SpriteGeometry geometry;
};

}  // namespace Ui
