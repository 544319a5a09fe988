#pragma once
// Shapes the start-up screen draws straight into the frame's draw list (reference-screen pixels).

#include "engine/draw_list.h"
#include "engine/types.h"

namespace Orvane::Shapes {

// A rectangle filled with a vertical gradient from `top` to `bottom`.
void GradientRect(Engine::DrawList& list, const Engine::Rect& rect, Engine::Color top, Engine::Color bottom);
// A rectangle with rounded corners of `radius`, filled with a vertical gradient.
void RoundedRect(Engine::DrawList& list, const Engine::Rect& rect, float radius, Engine::Color top, Engine::Color bottom);

} // namespace Orvane::Shapes
