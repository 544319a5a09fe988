#pragma once
// 2D affine transforms of UI nodes: the full chain of a node's transforms (position, rotation, scale of
// the node and every parent) as one matrix, so widgets draw and hit-test in the same space.

#include "engine/node.h"
#include "engine/types.h"

namespace Ui {

// p' = (a*x + c*y + tx, b*x + d*y + ty).
struct Affine {
    float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f, tx = 0.0f, ty = 0.0f;

    Engine::Vec2 Apply(Engine::Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // Applies the linear part only (directions and sizes).
    Engine::Vec2 ApplyVector(Engine::Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    // The inverse mapping; a degenerate transform (zero scale) maps everything to the origin.
    Engine::Vec2 InverseApply(Engine::Vec2 p) const;
    Affine operator*(const Affine& local) const;

    static Affine FromTransform(const Engine::Transform& t);
};

// Local-to-world transform of `node` (parents included).
Affine WorldTransform(const Engine::Node& node);

// The axis-aligned bounds of a local rectangle under `transform`.
Engine::Rect TransformRect(const Affine& transform, const Engine::Rect& local);

// Intersection of two rectangles (empty: zero width or height).
Engine::Rect Intersect(const Engine::Rect& a, const Engine::Rect& b);

}  // namespace Ui
