// Menus by keys and controller: arrows move the focus between buttons, Enter presses the focused one as
// a tap would, a touch hides the focus, and an open popup keeps the focus among its own buttons.

#include "comfort/menu_focus.h"

#include <gtest/gtest.h>

#include <string>

#include "comfort/play_options.h"
#include "engine/input.h"
#include "engine/world.h"
#include "ui/button.h"
#include "ui/screen_manager.h"
#include "ui/ui_input.h"
#include "tests/support/world_fixture.h"

namespace {

using Kesto::Orvane::MenuFocus;

class MenuFocusTest : public Testing::WorldFixture {
protected:
    MenuFocusTest() {
        Ui::UiInput::Instance();
        left = &AddButton("Left", {300.0f, 500.0f});
        right = &AddButton("Right", {700.0f, 500.0f});
        below = &AddButton("Below", {300.0f, 900.0f});
        clickSubscription = below->onClick.Subscribe([this] { ++belowClicks; });
        MenuFocus::Instance();
    }
    Ui::Button& AddButton(std::string name, Engine::Vec2 at) {
        Engine::Node& node = AddNode(std::move(name));
        node.transform.position = at;
        Ui::Button& button = node.AddComponent<Ui::Button>();
        button.size = {200.0f, 100.0f};
        return button;
    }
    void Key(Engine::Key key) {
        world.GetInput().QueueKey(key, true, 0.0);
        StepFrames();
        world.GetInput().QueueKey(key, false, 0.0);
        StepFrames();
    }
    Ui::Button* Focused() { return MenuFocus::Instance().Focused(); }

    Ui::Button* left = nullptr;
    Ui::Button* right = nullptr;
    Ui::Button* below = nullptr;
    int belowClicks = 0;
    Engine::Subscription clickSubscription;
};

TEST_F(MenuFocusTest, ArrowsMoveBetweenButtonsAndEnterPressesTheFocusedOne) {
    StepFrames();
    EXPECT_EQ(Focused(), nullptr);
    Key(Engine::Key::Down);  // the first arrow shows the focus on the top-left button
    EXPECT_EQ(Focused(), left);
    Key(Engine::Key::Right);
    EXPECT_EQ(Focused(), right);
    Key(Engine::Key::Right);  // nothing further right: the focus stays
    EXPECT_EQ(Focused(), right);
    Key(Engine::Key::Down);
    EXPECT_EQ(Focused(), below);
    Key(Engine::Key::Enter);
    StepFrames(2);
    EXPECT_EQ(belowClicks, 1);

    // A finger of the player's own takes over: the focus goes.
    world.GetInput().QueueTouch(0, Engine::TouchPhase::Began, {900.0f, 1500.0f}, 0.0);
    StepFrames();
    EXPECT_EQ(Focused(), nullptr);
    EXPECT_EQ(left->GetNode().Find("FocusHighlight"), nullptr);
}

TEST_F(MenuFocusTest, AnOpenPopupKeepsTheFocusAmongItsButtons) {
    Kesto::Orvane::OpenPlayOptions(world);
    StepFrames(3);
    const Engine::Node* popup = world.SceneRoot(Kesto::Orvane::PlayOptionsPopUp::SCENE_NAME);
    ASSERT_NE(popup, nullptr);
    for (int i = 0; i < 6; ++i) {
        Key(i % 2 == 0 ? Engine::Key::Down : Engine::Key::Left);
        ASSERT_NE(Focused(), nullptr);
        const Engine::Node* node = &Focused()->GetNode();
        while (node && node != popup) node = node->Parent();
        EXPECT_EQ(node, popup) << i;
    }
}

TEST_F(MenuFocusTest, KeysBeingBoundAreNotTheMenusToMoveThrough) {
    Kesto::Orvane::OpenPlayOptions(world);
    StepFrames(3);
    auto* popup =
        world.SceneRoot(Kesto::Orvane::PlayOptionsPopUp::SCENE_NAME)->GetComponent<Kesto::Orvane::PlayOptionsPopUp>();
    Key(Engine::Key::Down);
    ASSERT_NE(Focused(), nullptr);
    popup->StartRebinding(0);
    Key(Engine::Key::Down);  // bound to the first column, not a move
    EXPECT_EQ(world.GetInput().ColumnBindings()[0], Engine::ScancodeOfKey(Engine::Key::Down));
    StepFrames();
    EXPECT_FALSE(MenuFocus::Instance().IsHeld());
    Key(Engine::Key::Down);
    EXPECT_NE(Focused(), nullptr);  // the arrows move the focus again
}

}  // namespace
