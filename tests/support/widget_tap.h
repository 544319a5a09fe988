#pragma once
// A finger down and up on a widget, as a player taps it, for tests that run the real input path.

#include "engine/input.h"
#include "engine/world.h"
#include "ui/widget.h"

namespace Testing {

// A finger down on the widget's centre for one frame, then up for one frame.
inline void TapWidget(Engine::World& world, const Ui::Widget& widget) {
    const Engine::Rect r = widget.WorldRect();
    const Engine::Vec2 p{r.x + r.w * 0.5f, r.y + r.h * 0.5f};
    const double t = world.GetTime().RealtimeSinceStartup();
    world.GetInput().QueueTouch(0, Engine::TouchPhase::Began, p, t);
    world.Step();
    world.GetInput().QueueTouch(0, Engine::TouchPhase::Ended, p, t + 1.0 / 60.0);
    world.Step();
}

}  // namespace Testing
