#include "ui/ui_transform.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Ui {

Engine::Vec2 Affine::InverseApply(Engine::Vec2 p) const {
    const float det = a * d - b * c;
    if (std::fabs(det) < 1e-12f) return {0.0f, 0.0f};
    const float x = p.x - tx;
    const float y = p.y - ty;
    return {(d * x - c * y) / det, (-b * x + a * y) / det};
}

Affine Affine::operator*(const Affine& o) const {
    Affine r;
    r.a = a * o.a + c * o.b;
    r.b = b * o.a + d * o.b;
    r.c = a * o.c + c * o.d;
    r.d = b * o.c + d * o.d;
    r.tx = a * o.tx + c * o.ty + tx;
    r.ty = b * o.tx + d * o.ty + ty;
    return r;
}

Affine Affine::FromTransform(const Engine::Transform& t) {
    Affine r;
    if (t.rotation == 0.0f) {
        r.a = t.scale.x;
        r.d = t.scale.y;
    } else {
        const float radians = t.rotation * std::numbers::pi_v<float> / 180.0f;
        const float cs = std::cos(radians);
        const float sn = std::sin(radians);
        r.a = cs * t.scale.x;
        r.b = sn * t.scale.x;
        r.c = -sn * t.scale.y;
        r.d = cs * t.scale.y;
    }
    r.tx = t.position.x;
    r.ty = t.position.y;
    return r;
}

Affine WorldTransform(const Engine::Node& node) {
    Affine result = Affine::FromTransform(node.transform);
    for (const Engine::Node* p = node.Parent(); p != nullptr; p = p->Parent())
        result = Affine::FromTransform(p->transform) * result;
    return result;
}

Engine::Rect TransformRect(const Affine& transform, const Engine::Rect& local) {
    const Engine::Vec2 corners[4] = {
        transform.Apply({local.x, local.y}),
        transform.Apply({local.x + local.w, local.y}),
        transform.Apply({local.x + local.w, local.y + local.h}),
        transform.Apply({local.x, local.y + local.h}),
    };
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const auto& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

Engine::Rect Intersect(const Engine::Rect& a, const Engine::Rect& b) {
    const float left = std::max(a.x, b.x);
    const float top = std::max(a.y, b.y);
    const float right = std::min(a.x + a.w, b.x + b.w);
    const float bottom = std::min(a.y + a.h, b.y + b.h);
    return {left, top, std::max(0.0f, right - left), std::max(0.0f, bottom - top)};
}

}  // namespace Ui
