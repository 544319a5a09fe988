// Buttons, toggles and the routing of touches: who takes a finger, what a click is.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/ui_test_world.h"
#include "ui/button.h"
#include "ui/panel.h"
#include "ui/sprite.h"

namespace {

using Engine::TouchPhase;
using Engine::Vec2;

class ButtonTest : public UiTest::UiWorld {
protected:
    // A 200 x 100 button centred at (540, 960): x 440..640, y 910..1010.
    Ui::Button& MakeButton(const char* name, Vec2 at = {540, 960}, Engine::Node* parent = nullptr) {
        Engine::Node& node = (parent ? *parent : world.Root()).AddChild(name);
        node.transform.position = at;
        auto& button = node.AddComponent<Ui::Button>();
        button.size = {200.0f, 100.0f};
        subscriptions.push_back(button.onClick.Subscribe([this, name] { clicks.push_back(name); }));
        return button;
    }
    std::vector<std::string> clicks;
    std::vector<Engine::Subscription> subscriptions;
};

struct Gesture {
    const char* name;
    std::vector<std::pair<TouchPhase, Vec2>> steps;
    bool clicks;
};

TEST_F(ButtonTest, ClickIsAReleaseOverTheButtonOfTheFingerThatPressedIt) {
    const Vec2 in{540, 960}, edge{639, 1009}, out{700, 960}, far{540, 1500};
    const Gesture gestures[] = {
        {"tap", {{TouchPhase::Began, in}, {TouchPhase::Ended, in}}, true},
        {"tap at the edge", {{TouchPhase::Began, edge}, {TouchPhase::Ended, edge}}, true},
        {"slide inside", {{TouchPhase::Began, in}, {TouchPhase::Moved, edge}, {TouchPhase::Ended, edge}}, true},
        {"drag out and release", {{TouchPhase::Began, in}, {TouchPhase::Moved, out}, {TouchPhase::Ended, out}}, false},
        {"drag out and back",
         {{TouchPhase::Began, in}, {TouchPhase::Moved, far}, {TouchPhase::Moved, in}, {TouchPhase::Ended, in}},
         true},
        {"press outside, release inside",
         {{TouchPhase::Began, out}, {TouchPhase::Moved, in}, {TouchPhase::Ended, in}},
         false},
        {"canceled touch", {{TouchPhase::Began, in}, {TouchPhase::Canceled, in}}, false},
    };
    MakeButton("b");
    for (const Gesture& g : gestures) {
        clicks.clear();
        for (const auto& [phase, at] : g.steps) Finger(phase, at);
        EXPECT_EQ(clicks.size(), g.clicks ? 1u : 0u) << g.name;
    }
}

TEST_F(ButtonTest, PressedStateFollowsTheFingerAndScalesTheButton) {
    Ui::Button& button = MakeButton("b");
    button.pressScale = 0.5f;
    button.pressSeconds = 0.05f;
    Engine::Node& node = button.GetNode();

    Down({540, 960});
    EXPECT_TRUE(button.IsPressed());
    Steps(6);
    EXPECT_NEAR(node.transform.scale.x, 0.5f, 1e-3f);

    Move({900, 960});
    EXPECT_FALSE(button.IsPressed());
    Steps(6);
    EXPECT_NEAR(node.transform.scale.x, 1.0f, 1e-3f);

    Move({540, 960});
    EXPECT_TRUE(button.IsPressed());
    Up({540, 960});
    EXPECT_FALSE(button.IsPressed());
    Steps(6);
    EXPECT_NEAR(node.transform.scale.y, 1.0f, 1e-3f);
    EXPECT_EQ(clicks.size(), 1u);
}

TEST_F(ButtonTest, TopMostWidgetTakesTheTouch) {
    // "low" is drawn first; "high" overlaps its right half and is drawn later, so it lies on top.
    MakeButton("low", {540, 960});
    MakeButton("high", {640, 960});
    Tap({600, 960});
    Tap({460, 960});
    EXPECT_EQ(clicks, (std::vector<std::string>{"high", "low"}));

    // A higher draw order puts "low" on top although it comes first among its siblings.
    world.Root().Find("low")->SetDrawOrder(5);
    clicks.clear();
    Tap({600, 960});
    EXPECT_EQ(clicks, (std::vector<std::string>{"low"}));
}

TEST_F(ButtonTest, ChildDrawnOverItsPanelWinsAndThePanelBlocksWhatIsBelow) {
    MakeButton("below", {540, 960});
    Engine::Node& panelNode = world.Root().AddChild("panel");
    panelNode.transform.position = {540, 960};
    auto& panel = panelNode.AddComponent<Ui::Panel>();
    panel.size = {600, 600};
    panel.SetBlockTouches(true);
    MakeButton("inPanel", {0, 200}, &panelNode);

    Tap({540, 960});   // on the panel, over "below"
    Tap({540, 1160});  // on the panel's own button
    EXPECT_EQ(clicks, (std::vector<std::string>{"inPanel"}));

    panel.SetBlockTouches(false);
    Tap({540, 960});
    EXPECT_EQ(clicks, (std::vector<std::string>{"inPanel", "below"}));
}

TEST_F(ButtonTest, DisabledButtonNeitherClicksNorLetsTheTouchThrough) {
    MakeButton("below", {540, 960});
    Ui::Button& top = MakeButton("top", {540, 960});
    Engine::Node& spriteNode = top.GetNode().AddChild("art");
    auto& art = spriteNode.AddComponent<Ui::Sprite>();
    top.target = spriteNode.Id();
    top.SetInteractable(false);
    EXPECT_EQ(art.look.color, top.disabledColor);

    Down({540, 960});
    EXPECT_FALSE(top.IsPressed());
    Up({540, 960});
    EXPECT_TRUE(clicks.empty());

    top.SetInteractable(true);
    EXPECT_EQ(art.look.color, top.normalColor);
    Tap({540, 960});
    EXPECT_EQ(clicks, (std::vector<std::string>{"top"}));
}

TEST_F(ButtonTest, EachFingerIsRoutedOnItsOwn) {
    MakeButton("left", {300, 960});
    MakeButton("right", {800, 960});
    Down({300, 960}, 0);
    Down({800, 960}, 1);
    Up({800, 960}, 1);
    Move({800, 960}, 0);  // finger 0 slides onto the other button: it still belongs to "left"
    Up({800, 960}, 0);
    EXPECT_EQ(clicks, (std::vector<std::string>{"right"}));
}

TEST_F(ButtonTest, InactiveOrRenderLayerOneWidgetsTakeNothing) {
    Ui::Button& hidden = MakeButton("hidden");
    hidden.GetNode().SetActive(false);
    Tap({540, 960});
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(Ui::UiInput::Instance().HitTest({540, 960}), nullptr);

    hidden.GetNode().SetActive(true);
    hidden.GetNode().renderLayer = 1;  // another camera's subtree
    EXPECT_EQ(Ui::UiInput::Instance().HitTest({540, 960}), nullptr);
    hidden.GetNode().renderLayer = -1;
    EXPECT_EQ(Ui::UiInput::Instance().HitTest({540, 960}), &hidden);
}

TEST_F(ButtonTest, ButtonDestroyedWhileHeldReleasesTheFinger) {
    Ui::Button& b = MakeButton("b");
    Down({540, 960});
    EXPECT_TRUE(Ui::UiInput::Instance().IsFingerCaptured(0));
    b.GetNode().Destroy();
    world.Step();
    EXPECT_FALSE(Ui::UiInput::Instance().IsFingerCaptured(0));
    Up({540, 960});
    EXPECT_TRUE(clicks.empty());
}

TEST_F(ButtonTest, ToggleGroupKeepsOneOn) {
    Engine::Node& groupNode = world.Root().AddChild("tabs");
    auto& group = groupNode.AddComponent<Ui::ToggleGroup>();
    Ui::Toggle* tabs[3];
    std::vector<std::pair<int, bool>> changes;
    for (int i = 0; i < 3; ++i) {
        Engine::Node& node = groupNode.AddChild("tab" + std::to_string(i));
        node.transform.position = {200.0f + 300.0f * i, 1800.0f};
        tabs[i] = &node.AddComponent<Ui::Toggle>();
        tabs[i]->size = {200, 100};
        tabs[i]->onGraphic = node.AddChild("on").Id();
        tabs[i]->offGraphic = node.AddChild("off").Id();
        subscriptions.push_back(tabs[i]->onValueChanged.Subscribe([&changes, i](bool on) {
            changes.push_back({i, on});
        }));
        group.Add(*tabs[i]);
    }
    tabs[0]->SetIsOn(true);
    world.Step();
    changes.clear();

    Tap({500, 1800});  // tab 1
    EXPECT_TRUE(tabs[1]->IsOn());
    EXPECT_FALSE(tabs[0]->IsOn());
    EXPECT_EQ(changes, (std::vector<std::pair<int, bool>>{{0, false}, {1, true}}));
    EXPECT_TRUE(tabs[1]->GetNode().Find("on")->IsActiveSelf());
    EXPECT_FALSE(tabs[1]->GetNode().Find("off")->IsActiveSelf());
    EXPECT_FALSE(tabs[0]->GetNode().Find("on")->IsActiveSelf());

    changes.clear();
    Tap({500, 1800});  // the tab that is on stays on
    EXPECT_TRUE(tabs[1]->IsOn());
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(group.ActiveToggle(), tabs[1]);
}

}  // namespace
