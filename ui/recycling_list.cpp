#include "ui/recycling_list.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/world.h"
#include "ui/scroll_view.h"

namespace Ui {

ScrollView* RecyclingList::FindScrollView() const {
    const Engine::Node* parent = GetNode().Parent();
    return parent ? parent->GetComponent<ScrollView>() : nullptr;
}

void RecyclingList::CollectRows() {
    if (collected) return;
    collected = true;
    rows.clear();
    for (const auto& child : GetNode().Children()) rows.push_back(child->Id());
    rowPosition.assign(rows.size(), INT_MIN);
    if (!rangeSet) SetRange(1 - static_cast<int>(rows.size()), 0);
}

Engine::Node* RecyclingList::Row(int wrapIndex) const {
    if (wrapIndex < 0 || wrapIndex >= static_cast<int>(rows.size())) return nullptr;
    return GetWorld().Find(rows[wrapIndex]);
}

bool RecyclingList::RowRealIndex(int wrapIndex, int& realIndex) const {
    if (wrapIndex < 0 || wrapIndex >= static_cast<int>(rowPosition.size()) || rowPosition[wrapIndex] == INT_MIN)
        return false;
    realIndex = -rowPosition[wrapIndex];
    return true;
}

void RecyclingList::SetRange(int newMin, int newMax) {
    minIndex = std::min(newMin, newMax);
    maxIndex = std::max(newMin, newMax);
    rangeSet = true;
    if (ScrollView* view = FindScrollView()) {
        view->contentSize.y = static_cast<float>(maxIndex - minIndex + 1) * itemSize;
        view->SetScrollOffset(view->ScrollOffset());  // clamp to the new range
    }
    if (collected) Place(true);
}

void RecyclingList::Refresh() {
    CollectRows();
    Place(true);
}

void RecyclingList::RebuildRows() {
    collected = false;
    Refresh();
}

void RecyclingList::Start() {
    CollectRows();
    Place(true);
}

void RecyclingList::LateUpdate(float) {
    CollectRows();
    Place(false);
}

void RecyclingList::Place(bool force) {
    const int n = static_cast<int>(rows.size());
    if (n == 0 || itemSize <= 0.0f) return;
    const ScrollView* view = FindScrollView();
    const float scroll = view ? view->ScrollOffset().y : 0.0f;
    // Positions run from -maxIndex (top) to -minIndex (bottom); the rows cover a window of n positions
    // starting at the first one in view.
    const int firstPosition = -maxIndex;
    const int lastPosition = -minIndex;
    const int inView = static_cast<int>(std::floor(scroll / itemSize)) + firstPosition;
    const int windowStart = std::clamp(inView, firstPosition, std::max(firstPosition, lastPosition - n + 1));
    for (int p = windowStart; p < windowStart + n; ++p) {
        const int wrap = ((p % n) + n) % n;
        Engine::Node* row = GetWorld().Find(rows[wrap]);
        if (!row) continue;
        if (p > lastPosition) {
            if (rowPosition[wrap] != INT_MIN) {
                rowPosition[wrap] = INT_MIN;
                row->SetActive(false);
            }
            continue;
        }
        if (!force && rowPosition[wrap] == p) continue;
        rowPosition[wrap] = p;
        row->transform.position = {rowX, (static_cast<float>(p - firstPosition) + 0.5f) * itemSize};
        row->SetActive(true);
        if (onInitializeItem) onInitializeItem(*row, wrap, -p);
    }
}

}  // namespace Ui
