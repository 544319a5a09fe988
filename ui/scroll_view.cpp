#include "ui/scroll_view.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/world.h"
#include "ui/ui_input.h"

namespace Ui {
namespace {
constexpr float STOP_SPEED = 1.0f;  // local units per second below which a glide ends

// Offset beyond [0, max] is resisted: the further out, the less the finger moves the content.
float Rubber(float overshoot, float viewSize) {
    if (viewSize <= 0.0f) return 0.0f;
    return (1.0f - 1.0f / (std::fabs(overshoot) * 0.55f / viewSize + 1.0f)) * viewSize * (overshoot < 0 ? -1.0f : 1.0f);
}
}  // namespace

void ScrollView::Awake() {
    UiInput::Instance();
    Engine::Node& end = GetNode().AddChild("ClipEnd");
    end.SetDrawOrder(INT_MAX);
    end.AddComponent<ClipEnd>();
}

void ScrollView::SetContent(Engine::Node& node) {
    content = node.Id();
    ApplyOffset();
}

Engine::Node* ScrollView::Content() const { return content.IsValid() ? GetWorld().Find(content) : nullptr; }

Engine::Vec2 ScrollView::MaxOffset() const {
    return {horizontal ? std::max(0.0f, contentSize.x - size.x) : 0.0f,
            vertical ? std::max(0.0f, contentSize.y - size.y) : 0.0f};
}

void ScrollView::SetScrollOffset(Engine::Vec2 value) {
    const Engine::Vec2 max = MaxOffset();
    offset = {std::clamp(value.x, 0.0f, max.x), std::clamp(value.y, 0.0f, max.y)};
    velocity = {};
    ApplyOffset();
}

bool ScrollView::ScrollByWheel(Engine::Vec2 notches) {
    if (dragging) return true;
    Engine::Vec2 delta{notches.x * wheelStep, -notches.y * wheelStep};
    if (horizontal && !vertical && delta.x == 0.0f) delta.x = delta.y;
    if (!horizontal) delta.x = 0.0f;
    if (!vertical) delta.y = 0.0f;
    const Engine::Vec2 max = MaxOffset();
    const Engine::Vec2 target{std::clamp(offset.x + delta.x, 0.0f, max.x), std::clamp(offset.y + delta.y, 0.0f, max.y)};
    if (target.x == offset.x && target.y == offset.y) return false;
    offset = target;
    velocity = {};
    ApplyOffset();
    return true;
}

Engine::Vec2 ScrollView::LocalDelta(Engine::Vec2 worldDelta) const {
    const Affine world = GetWorldTransform();
    const Engine::Vec2 origin = world.InverseApply({0.0f, 0.0f});
    const Engine::Vec2 moved = world.InverseApply(worldDelta);
    return moved - origin;
}

bool ScrollView::OnPressInside(const PointerEvent&) {
    const bool gliding = velocity.x != 0.0f || velocity.y != 0.0f;
    velocity = {};
    return gliding;
}

void ScrollView::OnBeginDrag(const PointerEvent& event) {
    dragging = true;
    velocity = {};
    dragOffset = offset;
    lastDragTime = event.timestamp;
}

void ScrollView::OnDrag(const PointerEvent& event) {
    if (!dragging) return;
    Engine::Vec2 d = LocalDelta(event.delta);
    if (!horizontal) d.x = 0.0f;
    if (!vertical) d.y = 0.0f;
    const Engine::Vec2 max = MaxOffset();
    // The finger moves the unresisted offset; what lies outside the range is shown resisted.
    dragOffset -= d;
    auto resist = [](float raw, float hi, float view) {
        if (raw < 0.0f) return Rubber(raw, view);
        if (raw > hi) return hi + Rubber(raw - hi, view);
        return raw;
    };
    const Engine::Vec2 before = offset;
    offset.x = resist(dragOffset.x, max.x, size.x);
    offset.y = resist(dragOffset.y, max.y, size.y);
    const double dt = event.timestamp - lastDragTime;
    if (dt > 1e-4) {
        const Engine::Vec2 v = (offset - before) / static_cast<float>(dt);
        velocity = Engine::Vec2::Lerp(velocity, v, 0.8f);
    }
    lastDragTime = event.timestamp;
    ApplyOffset();
}

void ScrollView::OnEndDrag(const PointerEvent& event) {
    dragging = false;
    // A finger that stopped before lifting leaves no glide.
    if (event.timestamp - lastDragTime > 0.1 || !inertia) velocity = {};
}

void ScrollView::LateUpdate(float) {
    if (dragging) return;
    const float dt = GetWorld().GetTime().UnscaledDeltaTime();
    if (dt <= 0.0f) return;
    const Engine::Vec2 max = MaxOffset();
    bool moved = false;
    auto settle = [&](float& value, float& speed, float hi) {
        if (value < 0.0f || value > hi) {
            const float target = value < 0.0f ? 0.0f : hi;
            const float k = elasticity > 0.0f ? 1.0f - std::exp(-dt / elasticity * 3.0f) : 1.0f;
            value += (target - value) * k;
            if (std::fabs(value - target) < 0.5f) value = target;
            speed = 0.0f;
            moved = true;
            return;
        }
        if (std::fabs(speed) < STOP_SPEED) {
            speed = 0.0f;
            return;
        }
        value += speed * dt;
        speed *= std::pow(decelerationRate, dt);
        moved = true;
    };
    settle(offset.x, velocity.x, max.x);
    settle(offset.y, velocity.y, max.y);
    if (moved) ApplyOffset();
}

void ScrollView::ApplyOffset() {
    Engine::Node* node = Content();
    if (!node) return;
    const Engine::Rect rect = LocalRect();
    node->transform.position = {rect.x - offset.x, rect.y - offset.y};
}

void ScrollView::Draw(Engine::DrawContext& context) {
    const Engine::Rect world = WorldRect();
    const Engine::Camera& camera = context.GetCamera();
    const Engine::Vec2 a = camera.WorldToScreen({world.x, world.y});
    const Engine::Vec2 b = camera.WorldToScreen({world.x + world.w, world.y + world.h});
    context.List().PushClip({std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)});
}

void ClipEnd::Draw(Engine::DrawContext& context) { context.List().PopClip(); }

}  // namespace Ui
