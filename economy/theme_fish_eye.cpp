#include "economy/theme_fish_eye.h"

#include <algorithm>
#include <cmath>

#include "economy/theme_carousel.h"
#include "economy/theme_item_view.h"
#include "engine/world.h"
#include "ui/widget.h"

float FishEyeWidth(float pos, float cellWidth, float downScale) {
    const float dist = std::clamp(std::abs(pos), 0.0f, cellWidth);
    // nearbyint follows the default rounding mode: to nearest, halves to even.
    return std::nearbyint(cellWidth - dist * downScale);
}

void ThemeFishEyeView::OnEnable() { isSelected = false; }

void ThemeFishEyeView::LateUpdate(float) { UpdateSize(); }

void ThemeFishEyeView::UpdateSize() {
    if (!center) return;
    pos = center->OffsetOf(*this);
    dist = std::clamp(std::abs(pos), 0.0f, cellWidth);
    const float width = FishEyeWidth(pos, cellWidth, downScale);
    if (Engine::Node* node = GetWorld().Find(myWidget)) {
        if (auto* widget = node->GetComponent<Ui::Widget>()) widget->size.x = width;
        const float scale = width / cellWidth;
        node->transform.scale = {scale, scale};
    }
}

void ThemeFishEyeView::RecenterItemView() {
    if (center) center->CenterOn(*this);
}

void ThemeFishEyeView::OnFinishCenter() {
    if (!themeItemView) return;
    themeItemView->FinishCenterCheck();
    if (!center || !center->IsMoving()) themeItemView->FinishCenterApply();
}
