#pragma once
// Touch areas: axis-aligned rectangles on numbered collision layers, attached to nodes. The world keeps
// the live ones and answers point and box queries in world space of the area's camera layer.

#include <cstdint>
#include <vector>

#include "engine/node.h"
#include "engine/types.h"

namespace Engine {

class TouchArea : public Component {
public:
    Vec2 size{100.0f, 100.0f};  // world units, before the node's world scale
    Vec2 offset{0.0f, 0.0f};    // centre relative to the node's world position, before its world scale
    int layer = 0;              // 0..31; an area on another layer matches no mask

    // The area's current rectangle in world space.
    Rect WorldRect() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
};

// Layer masks: bit n selects layer n.
using LayerMask = std::uint32_t;
constexpr LayerMask AllLayers = 0xFFFFFFFFu;
constexpr LayerMask LayerBit(int layer) { return layer >= 0 && layer < 32 ? LayerMask{1} << layer : 0u; }

class TouchSpace {
public:
    // Areas take part while active and enabled. Edges count as inside / overlapping.
    // The first enabled area (in registration order) on a layer of `mask` containing `point`.
    TouchArea* OverlapPoint(Vec2 point, LayerMask mask = AllLayers) const;
    // The first enabled area overlapping `box`.
    TouchArea* OverlapBox(const Rect& box, LayerMask mask = AllLayers) const;
    // Every area overlapping `box`, appended to `out` (cleared first); no allocation once `out` has room.
    void OverlapBoxAll(const Rect& box, LayerMask mask, std::vector<TouchArea*>& out) const;

    void Add(TouchArea& area);
    void Remove(TouchArea& area);

private:
    std::vector<TouchArea*> areas;
};

}  // namespace Engine
