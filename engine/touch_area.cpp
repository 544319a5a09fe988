#include "engine/touch_area.h"

#include <algorithm>
#include <cmath>

#include "engine/world.h"

namespace Engine {

Rect TouchArea::WorldRect() const {
    const Node& node = GetNode();
    const Vec2 scale = node.WorldScale();
    const Vec2 scaledSize{std::fabs(size.x * scale.x), std::fabs(size.y * scale.y)};
    const Vec2 centre = node.WorldPosition() + Vec2{offset.x * scale.x, offset.y * scale.y};
    return Rect::FromCenter(centre, scaledSize);
}

void TouchArea::OnEnable() { GetWorld().Touches().Add(*this); }
void TouchArea::OnDisable() { GetWorld().Touches().Remove(*this); }
void TouchArea::OnDestroy() { GetWorld().Touches().Remove(*this); }

namespace {
bool Selected(const TouchArea& area, LayerMask mask) {
    return (LayerBit(area.layer) & mask) != 0 && area.IsActiveAndEnabled();
}
}  // namespace

TouchArea* TouchSpace::OverlapPoint(Vec2 point, LayerMask mask) const {
    for (TouchArea* area : areas)
        if (Selected(*area, mask) && area->WorldRect().Contains(point)) return area;
    return nullptr;
}

TouchArea* TouchSpace::OverlapBox(const Rect& box, LayerMask mask) const {
    for (TouchArea* area : areas)
        if (Selected(*area, mask) && area->WorldRect().Overlaps(box)) return area;
    return nullptr;
}

void TouchSpace::OverlapBoxAll(const Rect& box, LayerMask mask, std::vector<TouchArea*>& out) const {
    out.clear();
    for (TouchArea* area : areas)
        if (Selected(*area, mask) && area->WorldRect().Overlaps(box)) out.push_back(area);
}

void TouchSpace::Add(TouchArea& area) {
    if (std::find(areas.begin(), areas.end(), &area) == areas.end()) areas.push_back(&area);
}

void TouchSpace::Remove(TouchArea& area) { std::erase(areas, &area); }

}  // namespace Engine
