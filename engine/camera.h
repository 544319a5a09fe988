#pragma once
// Orthographic camera: maps a rectangle of its world space onto a viewport of the reference screen
// (1080 x 1920 pixels, origin top-left, y down). A y-up camera (the note field) flips the vertical axis.
// The world's UI camera (layer 0) shows the reference screen itself: world point = screen pixel.
// The visible width follows the viewport's aspect ratio.

#include "engine/types.h"

namespace Engine {

class Camera {
public:
    Vec2 position{0.0f, 0.0f};                    // world point shown at the viewport's centre
    float orthographicSize = 960.0f;              // half of the visible world height
    Rect viewport{0.0f, 0.0f, 1080.0f, 1920.0f};  // in reference-screen pixels
    bool yUp = false;
    int depth = 0;        // cameras draw in ascending depth, then ascending layer
    bool enabled = true;  // a disabled camera draws nothing

    float Aspect() const { return viewport.w / viewport.h; }
    // World units per screen pixel along each axis.
    float UnitsPerPixel() const { return (orthographicSize * 2.0f) / viewport.h; }
    Vec2 WorldToScreen(Vec2 world) const;
    Vec2 ScreenToWorld(Vec2 screen) const;
    // The visible world rectangle.
    Rect VisibleWorld() const;
};

}  // namespace Engine
