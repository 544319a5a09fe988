#pragma once
// UI input routing: every frame, the touches of the UI layer (render layer 0) go to widgets. A finger
// that goes down is hit-tested top-most first (the widget drawn last wins; clipped-away parts of scroll
// views do not count), and the widget it lands on takes that finger until it is lifted: no widget below
// sees it. A scroll view above the widget takes the finger over once it has moved beyond the drag
// threshold (the widget gets a cancel); a finger that lands on a gliding scroll view only stops it.
// A popup or loading shield is a widget covering the screen. The mouse wheel goes to the innermost
// scroll view under the pointer (among the widget hit there and its parents) that can move that way.
//
// The service sits under the persistent root; the screen manager creates it, tests may create it first.

#include <vector>

#include "engine/service.h"
#include "engine/types.h"
#include "ui/widget.h"

namespace Ui {

class UiInput : public Engine::Service<UiInput> {
public:
    float dragThreshold = 20.0f;  // reference-screen pixels

    // The top-most widget that would take a finger going down at `screenPoint`, or null. Game code
    // below the UI (the note field) asks this before acting on a touch.
    Widget* HitTest(Engine::Vec2 screenPoint) const;
    // Whether a widget holds this finger now.
    bool IsFingerCaptured(int fingerId) const;

    void Update(float deltaTime) override;
    void OnDisable() override;

private:
    struct Capture {
        int fingerId = 0;
        Engine::NodeId targetNode;
        Widget* target = nullptr;
        Engine::NodeId dragNode;
        Widget* dragHandler = nullptr;
        Engine::Vec2 pressScreen;
        Engine::Vec2 press;  // world
        Engine::Vec2 last;   // world
        bool dragging = false;
    };
    bool Alive(Engine::NodeId node, const Widget* widget) const;
    Capture* Find(int fingerId);
    void Release(Capture& capture, Engine::Vec2 world, double timestamp, bool canceled);
    void RouteWheel(Engine::Vec2 notches, Engine::Vec2 screenPoint);
    std::vector<Capture> captures;
    mutable std::vector<std::vector<const Engine::Node*>> scratch;  // hit-test walk, reused
};

}  // namespace Ui
