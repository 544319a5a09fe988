#pragma once
// Layout of a node's children: a grid of equal cells, and a table whose columns and rows take the size
// of their largest cell. Both arrange the active children in child order (inactive ones are taken out,
// so hiding a child closes the gap) on Reposition(), and once on their first Start.
// Child positions are cell centres, laid out from the node's origin to the right and down.

#include "engine/node.h"
#include "engine/types.h"

namespace Ui {

class Grid : public Engine::Component {
public:
    Engine::Vec2 cellSize{200.0f, 200.0f};
    int columns = 1;               // cells per row; 0 or less: a single row
    bool centerHorizontally = false;  // rows shorter than `columns` are centred under the full width

    void Reposition();
    void Start() override { Reposition(); }
};

class Table : public Engine::Component {
public:
    int columns = 1;                 // 0 or less: a single row
    Engine::Vec2 padding{0.0f, 0.0f};  // space around each cell
    Engine::Vec2 defaultCellSize{100.0f, 100.0f};  // for children without a widget

    void Reposition();
    void Start() override { Reposition(); }
};

} // namespace Ui
