#include "gameplay/field_contrast.h"

#include <algorithm>
#include <cmath>

#include "gameplay/in_game_ui_controller.h"
#include "ui/accessibility.h"

namespace Kesto::Orvane {
namespace Contrast {

bool On() { return Ui::Accessibility::HighContrast(); }
bool Calm() { return Ui::Accessibility::ReduceFlashing(); }

void Band(Engine::DrawContext& context, Engine::Vec2 from, Engine::Vec2 to, float width, Engine::Color color) {
    const Engine::Vec2 along = to - from;
    const float length = along.Length();
    if (length <= 0.0f || width <= 0.0f) return;
    const Engine::Vec2 side = Engine::Vec2{-along.y, along.x} * (width * 0.5f / length);
    const Engine::Node& node = context.CurrentNode();
    const Engine::Camera& camera = context.GetCamera();
    const Engine::Vec2 corners[4] = {
        camera.WorldToScreen(node.LocalToWorld(from + side)),
        camera.WorldToScreen(node.LocalToWorld(to + side)),
        camera.WorldToScreen(node.LocalToWorld(to - side)),
        camera.WorldToScreen(node.LocalToWorld(from - side)),
    };
    context.List().AddQuad(0, corners, {0, 0, 1, 1}, color.WithAlpha(color.a * context.Alpha()));
}

void Frame(Engine::DrawContext& context, Engine::Vec2 origin, Engine::Vec2 size, float width, Engine::Color color) {
    if (size.x <= 0.0f || size.y <= 0.0f) return;
    const float w = std::min({width, size.x * 0.5f, size.y * 0.5f});
    context.Sprite(0, {size.x, w}, color, {0.0f, 0.0f}, origin);
    context.Sprite(0, {size.x, w}, color, {0.0f, 0.0f}, {origin.x, origin.y + size.y - w});
    context.Sprite(0, {w, size.y - 2.0f * w}, color, {0.0f, 0.0f}, {origin.x, origin.y + w});
    context.Sprite(0, {w, size.y - 2.0f * w}, color, {0.0f, 0.0f}, {origin.x + size.x - w, origin.y + w});
}

void Hatch(Engine::DrawContext& context, Engine::Vec2 origin, Engine::Vec2 size, float spacing, float width,
           Engine::Color color) {
    if (spacing <= 0.0f || size.x <= 0.0f || size.y <= 0.0f) return;
    // Lines y = x + c in the rectangle's own coordinates; each is cut to the rectangle.
    for (float c = -size.x + spacing * 0.5f; c < size.y; c += spacing) {
        const float x0 = std::max(0.0f, -c);
        const float x1 = std::min(size.x, size.y - c);
        if (x1 - x0 < width * 0.5f) continue;
        Band(context, {origin.x + x0, origin.y + x0 + c}, {origin.x + x1, origin.y + x1 + c}, width, color);
    }
}

void Cross(Engine::DrawContext& context, Engine::Vec2 origin, Engine::Vec2 size, float width, Engine::Color color) {
    Band(context, origin, origin + size, width, color);
    Band(context, {origin.x, origin.y + size.y}, {origin.x + size.x, origin.y}, width, color);
}

void Diamond(Engine::DrawContext& context, Engine::Vec2 centre, float radius, Engine::Color color) {
    // The square turned onto its point: a band along the diagonal as long as the side and as wide.
    const float side = radius * std::sqrt(2.0f);
    const Engine::Vec2 half = Engine::Vec2{1.0f, 1.0f} * (side * 0.5f / std::sqrt(2.0f));
    Band(context, centre - half, centre + half, side, color);
}

}  // namespace Contrast

void FieldContrastBackdrop::Draw(Engine::DrawContext& context) {
    if (!Contrast::On() || field == nullptr) return;
    const Engine::Rect view = context.GetCamera().VisibleWorld();
    context.WorldRect(view, Contrast::BACKDROP);
    // Separators between the columns (and at the field's edges when the view is wider than the field).
    const float half = Contrast::SEPARATOR_WIDTH * 0.5f * InGameUIController::FIELD_TO_SCENE;
    for (int column = 0; column <= 4; ++column) {
        const float x = field->FieldToScene({static_cast<float>(column) * InGameUIController::tileWidth, 0.0f}).x;
        context.WorldRect({x - half, view.Bottom(), 2.0f * half, view.h}, Contrast::SEPARATOR);
    }
}

}  // namespace Kesto::Orvane
