#pragma once
// The reference screen (1080 x 1920) fitted into a window: the largest uniform scale that shows all of
// it, centred, with bars on the two sides that are left over.

#include <algorithm>
#include <cmath>

#include "engine/types.h"

namespace Sdl {

constexpr float REFERENCE_WIDTH = 1080.0f;
constexpr float REFERENCE_HEIGHT = 1920.0f;

struct Letterbox {
    float scale = 1.0f;
    Engine::Rect viewport;  // the reference screen in window pixels (whole-pixel corner)

    static Letterbox Fit(int windowWidth, int windowHeight) {
        Letterbox box;
        const float w = static_cast<float>(std::max(windowWidth, 1));
        const float h = static_cast<float>(std::max(windowHeight, 1));
        box.scale = std::min(w / REFERENCE_WIDTH, h / REFERENCE_HEIGHT);
        const float vw = REFERENCE_WIDTH * box.scale;
        const float vh = REFERENCE_HEIGHT * box.scale;
        box.viewport = {std::floor((w - vw) * 0.5f), std::floor((h - vh) * 0.5f), vw, vh};
        return box;
    }
    Engine::Vec2 ToWindow(Engine::Vec2 reference) const {
        return {viewport.x + reference.x * scale, viewport.y + reference.y * scale};
    }
    Engine::Vec2 ToReference(Engine::Vec2 window) const {
        return {(window.x - viewport.x) / scale, (window.y - viewport.y) / scale};
    }
};

}  // namespace Sdl
