#include "ui/layout_group.h"

#include <algorithm>
#include <vector>

#include "ui/widget.h"

namespace Ui {
namespace {
void ActiveChildren(const Engine::Node& node, std::vector<Engine::Node*>& out) {
    out.clear();
    for (const auto& child : node.Children())
        if (child->IsActiveSelf() && !child->IsDestroyed()) out.push_back(child.get());
}
}  // namespace

bool ChildSetWatch::Changed(const Engine::Node& node) {
    now.clear();
    for (const auto& child : node.Children())
        if (child->IsActiveSelf() && !child->IsDestroyed()) now.push_back(child->Id());
    if (now == last) return false;
    last.swap(now);
    return true;
}

void Grid::Reposition() {
    std::vector<Engine::Node*> items;
    ActiveChildren(GetNode(), items);
    const int n = static_cast<int>(items.size());
    const int perRow = columns > 0 ? columns : std::max(n, 1);
    for (int i = 0; i < n; ++i) {
        const int row = i / perRow;
        const int col = i % perRow;
        float x = (static_cast<float>(col) + 0.5f) * cellSize.x;
        if (centerHorizontally) {
            const int inRow = std::min(perRow, n - row * perRow);
            x += static_cast<float>(perRow - inRow) * cellSize.x * 0.5f;
        }
        if (rightToLeft) x = static_cast<float>(perRow) * cellSize.x - x;
        items[i]->transform.position = {x, (static_cast<float>(row) + 0.5f) * cellSize.y};
    }
}

void Table::Reposition() {
    std::vector<Engine::Node*> items;
    ActiveChildren(GetNode(), items);
    const int n = static_cast<int>(items.size());
    const int perRow = columns > 0 ? columns : std::max(n, 1);
    const int rows = (n + perRow - 1) / perRow;
    std::vector<float> widths(perRow, 0.0f), heights(rows, 0.0f);
    std::vector<Engine::Vec2> sizes(n);
    for (int i = 0; i < n; ++i) {
        const Widget* widget = items[i]->GetComponent<Widget>();
        sizes[i] = widget ? Engine::Vec2{widget->size.x * items[i]->transform.scale.x,
                                         widget->size.y * items[i]->transform.scale.y}
                          : defaultCellSize;
        widths[i % perRow] = std::max(widths[i % perRow], sizes[i].x);
        heights[i / perRow] = std::max(heights[i / perRow], sizes[i].y);
    }
    float y = 0.0f;
    for (int row = 0; row < rows; ++row) {
        float x = 0.0f;
        for (int col = 0; col < perRow && row * perRow + col < n; ++col) {
            Engine::Node* item = items[row * perRow + col];
            item->transform.position = {x + padding.x + widths[col] * 0.5f, y + padding.y + heights[row] * 0.5f};
            x += widths[col] + padding.x * 2.0f;
        }
        y += heights[row] + padding.y * 2.0f;
    }
}

}  // namespace Ui
