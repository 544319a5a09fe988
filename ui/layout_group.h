#pragma once
// Layout of a node's children: a grid of equal cells, and a table whose columns and rows take the size
// of their largest cell. Both arrange the active children in child order (inactive ones are taken out,
// so hiding a child closes the gap) on Reposition(), on their first Start, and by themselves at the end
// of any frame in which the set of active children changed.
// Child positions are cell centres, laid out from the node's origin to the right and down.

#include <vector>

#include "engine/node.h"
#include "engine/types.h"

namespace Ui {

// Notices a change in which children are active (shown, hidden, added, removed).
class ChildSetWatch {
public:
    // True when the active children differ from the last call's.
    bool Changed(const Engine::Node& node);

private:
    std::vector<Engine::NodeId> last;
    std::vector<Engine::NodeId> now;
};

class Grid : public Engine::Component {
public:
    Engine::Vec2 cellSize{200.0f, 200.0f};
    int columns = 1;                  // cells per row; 0 or less: a single row
    bool centerHorizontally = false;  // rows shorter than `columns` are centred under the full width
    bool rightToLeft = false;         // rows fill from the right (a right-to-left language)

    void Reposition();
    void Start() override { Reposition(); }
    void LateUpdate(float) override {
        if (watch.Changed(GetNode())) Reposition();
    }

private:
    ChildSetWatch watch;
};

class Table : public Engine::Component {
public:
    int columns = 1;                               // 0 or less: a single row
    Engine::Vec2 padding{0.0f, 0.0f};              // space around each cell
    Engine::Vec2 defaultCellSize{100.0f, 100.0f};  // for children without a widget

    void Reposition();
    void Start() override { Reposition(); }
    void LateUpdate(float) override {
        if (watch.Changed(GetNode())) Reposition();
    }

private:
    ChildSetWatch watch;
};

}  // namespace Ui
