// Grids and tables place their active children in cells; a hidden child leaves no gap.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/ui_test_world.h"
#include "ui/layout_group.h"
#include "ui/widget.h"

namespace {

// A name and a number, appended (g++ 12 at -O3 warns falsely on `"literal" + std::string`).
std::string Named(const char* name, int number) {
    std::string text(name);
    text += std::to_string(number);
    return text;
}

class LayoutTest : public UiTest::UiWorld {
protected:
    std::vector<Engine::Node*> Children(Engine::Node& parent, int n, std::vector<Engine::Vec2> sizes = {}) {
        std::vector<Engine::Node*> nodes;
        for (int i = 0; i < n; ++i) {
            Engine::Node& child = parent.AddChild(Named("c", i));
            if (!sizes.empty()) child.AddComponent<Ui::Widget>().size = sizes[i];
            nodes.push_back(&child);
        }
        return nodes;
    }
};

TEST_F(LayoutTest, GridFillsRowsAndClosesGapsOfHiddenChildren) {
    Engine::Node& node = world.Root().AddChild("grid");
    auto& grid = node.AddComponent<Ui::Grid>();
    grid.cellSize = {100, 50};
    grid.columns = 3;
    auto items = Children(node, 5);
    world.Step();  // first Start arranges
    const Engine::Vec2 expected[] = {{50, 25}, {150, 25}, {250, 25}, {50, 75}, {150, 75}};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(items[i]->transform.position, expected[i]) << i;

    items[1]->SetActive(false);  // a hidden button leaves the row
    grid.centerHorizontally = true;
    grid.Reposition();
    EXPECT_EQ(items[0]->transform.position, (Engine::Vec2{50, 25}));
    EXPECT_EQ(items[2]->transform.position, (Engine::Vec2{150, 25}));
    EXPECT_EQ(items[3]->transform.position, (Engine::Vec2{250, 25}));
    EXPECT_EQ(items[4]->transform.position, (Engine::Vec2{150, 75}));  // a lone last cell is centred

    grid.columns = 0;  // one row
    grid.centerHorizontally = false;
    grid.Reposition();
    EXPECT_EQ(items[4]->transform.position, (Engine::Vec2{350, 25}));
}

TEST_F(LayoutTest, TableSizesColumnsAndRowsByTheirLargestCell) {
    Engine::Node& node = world.Root().AddChild("table");
    auto& table = node.AddComponent<Ui::Table>();
    table.columns = 2;
    table.padding = {5, 10};
    auto items = Children(node, 3, {{100, 40}, {60, 80}, {200, 20}});
    table.Reposition();
    // Column widths 200 and 60, row heights 80 and 20, each cell padded 5 / 10 on every side.
    EXPECT_EQ(items[0]->transform.position, (Engine::Vec2{105, 50}));
    EXPECT_EQ(items[1]->transform.position, (Engine::Vec2{210 + 5 + 30, 50}));
    EXPECT_EQ(items[2]->transform.position, (Engine::Vec2{105, 100 + 10 + 10}));

    world.Step();
    items[0]->SetActive(false);  // hidden during a frame: arranged again at its end
    world.Step();
    EXPECT_EQ(items[1]->transform.position, (Engine::Vec2{35, 50}));
    EXPECT_EQ(items[2]->transform.position, (Engine::Vec2{60 + 10 + 5 + 100, 50}));
}

}  // namespace
