#include "engine/camera.h"

namespace Engine {

Vec2 Camera::WorldToScreen(Vec2 world) const {
    const float upp = UnitsPerPixel();
    const Vec2 centre = viewport.Center();
    const float dx = (world.x - position.x) / upp;
    const float dy = (world.y - position.y) / upp;
    return {centre.x + dx, yUp ? centre.y - dy : centre.y + dy};
}

Vec2 Camera::ScreenToWorld(Vec2 screen) const {
    const float upp = UnitsPerPixel();
    const Vec2 centre = viewport.Center();
    const float dx = (screen.x - centre.x) * upp;
    const float dy = (screen.y - centre.y) * upp;
    return {position.x + dx, yUp ? position.y - dy : position.y + dy};
}

Rect Camera::VisibleWorld() const {
    const float halfHeight = orthographicSize;
    const float halfWidth = orthographicSize * Aspect();
    return {position.x - halfWidth, position.y - halfHeight, halfWidth * 2.0f, halfHeight * 2.0f};
}

}  // namespace Engine
