#pragma once
// Widgets: UI components on nodes of render layer 0 (the 1080 x 1920 reference screen, y down).
// A widget has a size and a pivot around its node's position; UiInput hands it the touches that land
// on it. Positions handed to the pointer hooks are in world units of the UI camera.
//
// Sections: PointerEvent · Widget · InputGroup · Shield.

#include <optional>

#include "engine/draw_context.h"
#include "engine/node.h"
#include "engine/types.h"
#include "ui/ui_transform.h"

namespace Ui {

struct PointerEvent {
    int fingerId = 0;
    Engine::Vec2 position;       // now
    Engine::Vec2 pressPosition;  // where the finger went down
    Engine::Vec2 delta;          // since the previous event of this finger
    double timestamp = 0.0;      // real time of the event
};

class Widget : public Engine::Component {
public:
    Engine::Vec2 size{100.0f, 100.0f};  // local units
    Engine::Vec2 pivot{0.5f, 0.5f};     // (0, 0) = top-left corner at the node's position
    // Takes the touches that land on it (and so keeps them from the widgets below).
    bool raycastTarget = false;

    // The widget's rectangle in its node's local space.
    Engine::Rect LocalRect() const { return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y}; }
    // Axis-aligned bounds in world space.
    Engine::Rect WorldRect() const;
    Affine GetWorldTransform() const { return WorldTransform(GetNode()); }
    // Whether `worldPoint` lies on the widget (rotation and scale of the node chain included).
    virtual bool HitTest(Engine::Vec2 worldPoint) const;

    // Pointer hooks, called by UiInput for the finger this widget took.
    virtual void OnPointerDown(const PointerEvent& /*event*/) {}
    virtual void OnPointerMove(const PointerEvent& /*event*/) {}
    virtual void OnPointerUp(const PointerEvent& /*event*/) {}
    // The touch was taken away (a scroll view began dragging, or the widget went inactive).
    virtual void OnPointerCancel(const PointerEvent& /*event*/) {}

    // Drag handlers (scroll views) take over a touch on themselves or their descendants once the
    // finger has moved beyond UiInput's drag threshold.
    virtual bool IsDragHandler() const { return false; }
    // A finger went down on this drag handler or on a widget below it in the tree; true takes the
    // touch from that widget (a gliding list stops, and the row under the finger is not pressed).
    virtual bool OnPressInside(const PointerEvent& /*event*/) { return false; }
    virtual void OnBeginDrag(const PointerEvent& /*event*/) {}
    virtual void OnDrag(const PointerEvent& /*event*/) {}
    virtual void OnEndDrag(const PointerEvent& /*event*/) {}

    // World rectangle outside which this widget's descendants are neither drawn nor touched.
    virtual std::optional<Engine::Rect> ChildClip() const { return std::nullopt; }

protected:
    // Reference-screen position of a point of this node's local space.
    static Engine::Vec2 ToScreen(const Engine::DrawContext& context, const Affine& world, Engine::Vec2 local);
};

// Turns input off for a whole subtree (a closing popup) without hiding it.
class InputGroup : public Engine::Component {
public:
    bool interactable = true;
};

// A full-screen rectangle that dims what lies below and takes every touch (popup and loading shields).
class Shield : public Widget {
public:
    Shield() { raycastTarget = true; }
    Engine::Color color{0.0f, 0.0f, 0.0f, 0.25f};
    bool HitTest(Engine::Vec2 worldPoint) const override;
    void Draw(Engine::DrawContext& context) override;
};

}  // namespace Ui
