#pragma once
// A recycling list: a fixed set of row nodes (the children of the list's node, which is a scroll view's
// content) stands for a long vertical list. While the list scrolls, a row that leaves the viewport is
// moved to the position coming into view and the game is told which position it now stands for.
//
// Positions are numbered by real index: 0 for the top row, -1 below it, down to minIndex (so a list of
// n rows has minIndex 1 - n and maxIndex 0). The wrap index is the row node's place among the rows.
// A row is shown again each time it is placed at a position inside the range; rows with no position
// inside the range (fewer positions than rows) are hidden.

#include <functional>
#include <vector>

#include "engine/node.h"

namespace Ui {

class ScrollView;

class RecyclingList : public Engine::Component {
public:
    // Called whenever a row comes to stand for a position: (row, wrapIndex, realIndex).
    std::function<void(Engine::Node& row, int wrapIndex, int realIndex)> onInitializeItem;
    float itemSize = 200.0f;  // row height, local units
    float rowX = 0.0f;        // x of every row's origin; a row's origin is at the middle of its slot

    // Sets the range of real indices and the scroll view's content height to match.
    void SetRange(int minIndex, int maxIndex);
    int MinIndex() const { return minIndex; }
    int MaxIndex() const { return maxIndex; }
    // Places every row again and calls onInitializeItem for each (data changed).
    void Refresh();
    // Takes the list node's children as they are now as the rows (rows are collected once, at Start,
    // otherwise; children added later, such as a spacer, are not rows), then refreshes.
    void RebuildRows();

    // The real index row `wrapIndex` stands for, or nothing (hidden row).
    bool RowRealIndex(int wrapIndex, int& realIndex) const;
    int RowCount() const { return static_cast<int>(rows.size()); }
    Engine::Node* Row(int wrapIndex) const;

    void Start() override;
    void LateUpdate(float deltaTime) override;

private:
    ScrollView* FindScrollView() const;
    void CollectRows();
    void Place(bool force);
    std::vector<Engine::NodeId> rows;
    std::vector<int> rowPosition;  // position index (0 = top, growing downward), or INT_MIN: none
    int minIndex = 0;
    int maxIndex = 0;
    bool rangeSet = false;
    bool collected = false;
};

}  // namespace Ui
