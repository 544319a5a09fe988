// Scroll views and the recycling list: which position each reused row stands for while the list
// scrolls by offset, by finger and by mouse wheel, the glide and spring-back, clipping of drawing and
// of touches.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "engine/draw_list.h"
#include "tests/ui/ui_test_world.h"
#include "ui/button.h"
#include "ui/recycling_list.h"
#include "ui/scroll_view.h"
#include "ui/sprite.h"

namespace {

constexpr int ROWS = 7;
constexpr float ITEM = 200.0f;
constexpr float VIEW_TOP = 460.0f;  // the 1000-high viewport is centred on y = 960
constexpr float VIEW_HEIGHT = 1000.0f;

class RecyclingTest : public UiTest::UiWorld {
protected:
    RecyclingTest() {
        Engine::Node& viewNode = world.Root().AddChild("List");
        viewNode.transform.position = {540, 960};
        view = &viewNode.AddComponent<Ui::ScrollView>();
        view->size = {1080, VIEW_HEIGHT};
        Engine::Node& content = viewNode.AddChild("Content");
        for (int i = 0; i < ROWS; ++i) {
            Engine::Node& row = content.AddChild("Row" + std::to_string(i));
            auto& button = row.AddComponent<Ui::Button>();
            button.size = {1080, ITEM};
            subscriptions.push_back(button.onClick.Subscribe([this] { ++clicks; }));
            row.AddComponent<Ui::Sprite>().size = {1080, ITEM};
        }
        list = &content.AddComponent<Ui::RecyclingList>();
        list->itemSize = ITEM;
        list->rowX = 540;
        list->onInitializeItem = [this](Engine::Node& row, int wrap, int real) {
            ++calls;
            last[wrap] = real;
            EXPECT_EQ(row.Name(), "Row" + std::to_string(wrap));
        };
        view->SetContent(content);
        list->SetRange(-49, 0);  // 50 positions
        world.Step();
    }

    // Every row stands where its real index says, the callback last told the game that index, and
    // every slot in view has a row.
    void CheckMapping(const char* when) {
        SCOPED_TRACE(when);
        const float offset = view->ScrollOffset().y;
        std::set<int> shown;
        for (int w = 0; w < ROWS; ++w) {
            int real = 0;
            if (!list->RowRealIndex(w, real)) continue;
            Engine::Node* row = list->Row(w);
            ASSERT_NE(row, nullptr);
            EXPECT_TRUE(row->IsActiveSelf());
            EXPECT_EQ(last[w], real) << "row " << w;
            EXPECT_EQ(((-real) % ROWS + ROWS) % ROWS, w);
            EXPECT_GE(real, list->MinIndex());
            EXPECT_LE(real, list->MaxIndex());
            const float screenY = row->WorldPosition().y;
            EXPECT_NEAR(screenY, VIEW_TOP - offset + (-real + 0.5f) * ITEM, 0.01f) << "row " << w;
            EXPECT_TRUE(shown.insert(real).second) << "two rows stand for " << real;
        }
        const int firstInView = std::max(0, static_cast<int>(std::floor(offset / ITEM)));
        const int lastInView = std::min(49, static_cast<int>(std::floor((offset + VIEW_HEIGHT - 0.01f) / ITEM)));
        for (int p = firstInView; p <= lastInView; ++p) EXPECT_TRUE(shown.count(-p)) << "position " << p << " empty";
    }

    Ui::ScrollView* view = nullptr;
    Ui::RecyclingList* list = nullptr;
    std::map<int, int> last;
    int calls = 0;
    int clicks = 0;
    std::vector<Engine::Subscription> subscriptions;
};

TEST_F(RecyclingTest, RowsStandForThePositionsInViewAtEveryOffset) {
    EXPECT_EQ(view->MaxOffset().y, 50 * ITEM - VIEW_HEIGHT);
    CheckMapping("start");
    for (int w = 0; w < ROWS; ++w) EXPECT_EQ(last[w], -w);

    view->SetScrollOffset({0, 450});  // positions 2..8 in the window: rows 0 and 1 moved below
    world.Step();
    CheckMapping("450");
    EXPECT_EQ(last[0], -7);
    EXPECT_EQ(last[1], -8);
    EXPECT_EQ(last[2], -2);

    for (float offset : {1234.0f, 5000.0f, 99999.0f, 300.0f, 0.0f, 8999.0f}) {
        view->SetScrollOffset({0, offset});
        world.Step();
        CheckMapping(std::to_string(offset).c_str());
    }
    view->SetScrollOffset({0, 9000});
    world.Step();
    std::set<int> atEnd;
    for (int w = 0; w < ROWS; ++w) atEnd.insert(last[w]);
    EXPECT_EQ(atEnd, (std::set<int>{-43, -44, -45, -46, -47, -48, -49}));
}

TEST_F(RecyclingTest, RowsAreReusedNotReinitialisedEveryFrame) {
    const int atStart = calls;
    view->SetScrollOffset({0, 150});  // still inside the first slot
    Steps(3);
    EXPECT_EQ(calls, atStart);
    view->SetScrollOffset({0, 250});  // one slot down: exactly one row moves
    Steps(3);
    EXPECT_EQ(calls, atStart + 1);
    EXPECT_EQ(last[0], -7);
    list->Refresh();
    EXPECT_EQ(calls, atStart + 1 + ROWS);
}

TEST_F(RecyclingTest, ShortListHidesTheRowsItDoesNotNeed) {
    list->SetRange(-2, 0);
    world.Step();
    EXPECT_EQ(view->MaxOffset().y, 0.0f);
    for (int w = 0; w < ROWS; ++w) {
        int real = 0;
        const bool placed = list->RowRealIndex(w, real);
        EXPECT_EQ(placed, w < 3) << w;
        EXPECT_EQ(list->Row(w)->IsActiveSelf(), w < 3) << w;
        if (placed) {
            EXPECT_EQ(real, -w);
        }
    }
    list->SetRange(-49, 0);  // growing again brings the rows back
    world.Step();
    for (int w = 0; w < ROWS; ++w) EXPECT_TRUE(list->Row(w)->IsActiveSelf()) << w;
    CheckMapping("regrown");
}

TEST_F(RecyclingTest, FingerDragScrollsGlidesAndNeverClicksTheRowItStartedOn) {
    Down({540, 1300});
    for (int i = 1; i <= 5; ++i) Move({540, 1300.0f - 60.0f * i});
    EXPECT_NEAR(view->ScrollOffset().y, 300.0f, 0.01f);  // the content follows the finger exactly
    Up({540, 1000});
    const float released = view->ScrollOffset().y;
    EXPECT_GT(view->Velocity().y, 0.0f);

    float previous = released;
    for (int frame = 0; frame < 400; ++frame) {
        world.Step();
        const float now = view->ScrollOffset().y;
        EXPECT_GE(now, previous - 0.001f) << "glide went backwards at frame " << frame;
        previous = now;
        if (frame % 10 == 0) CheckMapping("gliding");
    }
    EXPECT_GT(previous, released + 100.0f);
    EXPECT_EQ(view->Velocity().y, 0.0f);  // it stops
    EXPECT_EQ(clicks, 0);
}

TEST_F(RecyclingTest, TouchOnAGlidingListStopsIt) {
    Down({540, 1300});
    for (int i = 1; i <= 5; ++i) Move({540, 1300.0f - 60.0f * i});
    Up({540, 1000});
    Steps(5);
    ASSERT_GT(view->Velocity().y, 0.0f);
    Down({540, 900});  // lands on a row
    EXPECT_EQ(view->Velocity().y, 0.0f);
    const float held = view->ScrollOffset().y;
    Steps(10);
    EXPECT_EQ(view->ScrollOffset().y, held);
    Up({540, 900});
    EXPECT_EQ(clicks, 0);  // the tap that stops a list does not choose the row under it
    Tap({540, 900});
    EXPECT_EQ(clicks, 1);
}

TEST_F(RecyclingTest, ShortTapOnARowClicksIt) {
    Tap({540, 700});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(view->ScrollOffset().y, 0.0f);
}

TEST_F(RecyclingTest, DragPastTheTopSpringsBack) {
    Down({540, 800});
    for (int i = 1; i <= 5; ++i) Move({540, 800.0f + 80.0f * i});
    const float pulled = view->ScrollOffset().y;
    EXPECT_LT(pulled, 0.0f);
    EXPECT_GT(pulled, -400.0f);  // resisted: less than the finger's 400
    Up({540, 1200});
    Steps(60);
    EXPECT_EQ(view->ScrollOffset().y, 0.0f);
    CheckMapping("after spring-back");
}

TEST_F(RecyclingTest, WheelScrollsTheListUnderThePointerWithinItsRange) {
    const auto turn = [&](Engine::Vec2 notches, Engine::Vec2 at) {
        world.GetInput().QueueWheel(notches, at);
        world.Step();
    };
    // Two events in one frame add up: three notches towards the player show rows further down.
    world.GetInput().QueueWheel({0, -1}, {540, 900});
    turn({0, -2}, {540, 900});
    EXPECT_EQ(view->ScrollOffset().y, 3 * view->wheelStep);
    CheckMapping("three notches down");
    turn({0, 0.5f}, {540, 900});  // a precise wheel's half notch back
    EXPECT_EQ(view->ScrollOffset().y, 2.5f * view->wheelStep);
    EXPECT_EQ(view->Velocity().y, 0.0f) << "a wheel turn leaves no glide";
    turn({0, -1}, {540, 200});  // above the viewport: nothing scrolls
    EXPECT_EQ(view->ScrollOffset().y, 2.5f * view->wheelStep);
    EXPECT_EQ(world.GetInput().Wheel(), Engine::Vec2(0, -1));
    world.Step();
    EXPECT_EQ(world.GetInput().Wheel(), Engine::Vec2(0, 0)) << "a turn lasts one frame";

    turn({0, 1000}, {540, 900});
    EXPECT_EQ(view->ScrollOffset().y, 0.0f) << "kept at the top";
    turn({0, -1000}, {540, 900});
    EXPECT_EQ(view->ScrollOffset().y, view->MaxOffset().y) << "kept at the bottom";
    CheckMapping("wheel at the end");
    EXPECT_EQ(clicks, 0);

    // A finger dragging the list keeps it: the wheel does not move it meanwhile.
    turn({0, 3}, {540, 900});
    const float before = view->ScrollOffset().y;
    Down({540, 900});
    Move({540, 960});
    const float dragged = view->ScrollOffset().y;
    EXPECT_LT(dragged, before);
    turn({0, 2}, {540, 960});
    EXPECT_EQ(view->ScrollOffset().y, dragged);
    Up({540, 960});
}

TEST_F(RecyclingTest, WheelGoesToTheInnermostViewThatCanMoveThatWay) {
    // A sideways strip inside the first row of the list.
    Engine::Node* row = list->Row(0);
    ASSERT_NE(row, nullptr);
    Engine::Node& stripNode = row->AddChild("Strip");
    auto& strip = stripNode.AddComponent<Ui::ScrollView>();
    strip.size = {1080, ITEM};
    strip.horizontal = true;
    strip.vertical = false;
    strip.contentSize = {3000, ITEM};
    Engine::Node& stripContent = stripNode.AddChild("Content");
    strip.SetContent(stripContent);
    world.Step();
    const Engine::Vec2 overStrip = stripNode.WorldPosition();

    world.GetInput().QueueWheel({0, -1}, overStrip);  // towards the player: the strip moves right
    world.Step();
    EXPECT_EQ(strip.ScrollOffset().x, strip.wheelStep);
    EXPECT_EQ(view->ScrollOffset().y, 0.0f);
    world.GetInput().QueueWheel({-1, 0}, overStrip);  // a sideways wheel moves it back left
    world.Step();
    EXPECT_EQ(strip.ScrollOffset().x, 0.0f);
    world.GetInput().QueueWheel({0, 1}, overStrip);  // both at their start: nothing moves
    world.Step();
    EXPECT_EQ(strip.ScrollOffset().x, 0.0f);
    EXPECT_EQ(view->ScrollOffset().y, 0.0f);
    strip.SetScrollOffset({strip.MaxOffset().x, 0});
    world.GetInput().QueueWheel({0, -1}, overStrip);  // the strip is at its end: the list scrolls
    world.Step();
    EXPECT_EQ(view->ScrollOffset().y, view->wheelStep);
}

TEST_F(RecyclingTest, ClipsDrawingAndTouchesToTheViewport) {
    world.Step();
    const auto& commands = world.GetDrawList().Commands();
    std::ptrdiff_t push = -1, pop = -1, firstGeometry = -1, lastGeometry = -1;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        switch (commands[i].kind) {
            case Engine::DrawCommand::Kind::PushClip:
                push = static_cast<std::ptrdiff_t>(i);
                EXPECT_EQ(commands[i].rect, (Engine::Rect{0, VIEW_TOP, 1080, VIEW_HEIGHT}));
                break;
            case Engine::DrawCommand::Kind::PopClip: pop = static_cast<std::ptrdiff_t>(i); break;
            case Engine::DrawCommand::Kind::Geometry:
                if (firstGeometry < 0) firstGeometry = static_cast<std::ptrdiff_t>(i);
                lastGeometry = static_cast<std::ptrdiff_t>(i);
                break;
            default: break;
        }
    }
    ASSERT_GE(push, 0);
    EXPECT_LT(push, firstGeometry);
    EXPECT_GT(pop, lastGeometry);

    // Row 5 spans y 1460..1660, just below the viewport: it is there but cannot be touched.
    Ui::Widget* below = Ui::UiInput::Instance().HitTest({540, 1560});
    EXPECT_EQ(below, nullptr);
    EXPECT_NE(Ui::UiInput::Instance().HitTest({540, 1400}), nullptr);
}

}  // namespace
