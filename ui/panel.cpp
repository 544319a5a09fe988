#include "ui/panel.h"

#include <algorithm>

namespace Ui {

void Panel::Draw(Engine::DrawContext& context) {
    const float alpha = context.Alpha();
    if (alpha <= 0.0f || background.color.a <= 0.0f) return;
    BuildSpriteGeometry(background, LocalRect(), geometry);
    EmitSpriteGeometry(context, GetWorldTransform(), geometry, background.texture, alpha);
}

void ProgressBar::SetValue(float value) { foreground.fillAmount = std::clamp(value, 0.0f, 1.0f); }

void ProgressBar::Draw(Engine::DrawContext& context) {
    const float alpha = context.Alpha();
    if (alpha <= 0.0f) return;
    const Affine world = GetWorldTransform();
    if (background.color.a > 0.0f) {
        BuildSpriteGeometry(background, LocalRect(), geometry);
        EmitSpriteGeometry(context, world, geometry, background.texture, alpha);
    }
    if (foreground.color.a > 0.0f) {
        BuildSpriteGeometry(foreground, LocalRect(), geometry);
        EmitSpriteGeometry(context, world, geometry, foreground.texture, alpha);
    }
}

}  // namespace Ui
