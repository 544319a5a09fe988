#include "ui/widget.h"

#include "engine/camera.h"
#include "engine/draw_list.h"

namespace Ui {

Engine::Rect Widget::WorldRect() const { return TransformRect(GetWorldTransform(), LocalRect()); }

bool Widget::HitTest(Engine::Vec2 worldPoint) const {
    const Engine::Vec2 local = GetWorldTransform().InverseApply(worldPoint);
    return LocalRect().Contains(local);
}

Engine::Vec2 Widget::ToScreen(const Engine::DrawContext& context, const Affine& world, Engine::Vec2 local) {
    return context.GetCamera().WorldToScreen(world.Apply(local));
}

bool Shield::HitTest(Engine::Vec2 /*worldPoint*/) const { return true; }

void Shield::Draw(Engine::DrawContext& context) {
    if (color.a <= 0.0f) return;
    const Engine::Camera& camera = context.GetCamera();
    context.List().AddRect(camera.viewport, color.WithAlpha(color.a * context.Alpha()));
}

}  // namespace Ui
