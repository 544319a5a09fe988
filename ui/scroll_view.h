#pragma once
// Scroll views: a viewport (the widget's rectangle) over a content node that a finger drags; on release
// the content glides on with the finger's speed and slows down, and springs back when dragged past its
// ends. What lies outside the viewport is clipped from drawing and from touches.
//
// The content node's origin sits at the viewport's top-left corner when the scroll offset is zero; a
// positive offset shows content further right and down. The scroll view adds a last child "ClipEnd"
// that closes the clip rectangle after the content is drawn.
//
// The mouse wheel over a view scrolls it by `wheelStep` per notch (UI input routes it to the innermost
// view under the pointer that can still move that way); a view that scrolls only sideways takes the
// wheel's turn towards the player as a move to the right.

#include <optional>

#include "ui/widget.h"

namespace Ui {

class ScrollView : public Widget {
public:
    ScrollView() { raycastTarget = true; }

    bool horizontal = false;
    bool vertical = true;
    Engine::Vec2 contentSize{0.0f, 0.0f};  // extent of the content, local units
    float decelerationRate = 0.135f;       // share of the glide speed left after one second
    float elasticity = 0.1f;               // seconds to settle back inside the range
    bool inertia = true;
    float wheelStep = 120.0f;  // local units per wheel notch

    // The content node (by id); the view moves its local position.
    void SetContent(Engine::Node& content);
    Engine::Node* Content() const;

    Engine::Vec2 ScrollOffset() const { return offset; }
    // Largest offset along each axis (0 when the content fits).
    Engine::Vec2 MaxOffset() const;
    // Jumps to an offset (clamped to the range) and stops any glide.
    void SetScrollOffset(Engine::Vec2 value);
    Engine::Vec2 Velocity() const { return velocity; }
    bool IsDragging() const { return dragging; }
    // Scrolls by a wheel turn (notches as Engine::Input reports them), kept inside the range; false
    // when the view cannot move that way. A finger dragging the view keeps it and takes the turn.
    bool ScrollByWheel(Engine::Vec2 notches);

    bool IsDragHandler() const override { return true; }
    void OnBeginDrag(const PointerEvent& event) override;
    void OnDrag(const PointerEvent& event) override;
    void OnEndDrag(const PointerEvent& event) override;
    bool OnPressInside(const PointerEvent& event) override;
    std::optional<Engine::Rect> ChildClip() const override { return WorldRect(); }

    void Awake() override;
    void LateUpdate(float deltaTime) override;
    void Draw(Engine::DrawContext& context) override;

private:
    Engine::Vec2 LocalDelta(Engine::Vec2 worldDelta) const;
    void ApplyOffset();
    Engine::NodeId content;
    Engine::Vec2 offset{0.0f, 0.0f};
    Engine::Vec2 velocity{0.0f, 0.0f};
    Engine::Vec2 dragOffset{0.0f, 0.0f};
    bool dragging = false;
    double lastDragTime = 0.0;
};

// Closes the clip rectangle its scroll view opened; kept last among the view's children.
class ClipEnd : public Engine::Component {
public:
    void Draw(Engine::DrawContext& context) override;
};

}  // namespace Ui
