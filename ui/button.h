#pragma once
// Buttons and toggles. A button is pressed while the finger that went down on it is over it, and
// clicks when that finger is lifted over it; a finger dragged off and lifted elsewhere does not click,
// nor does a touch a scroll view takes over. A disabled button still takes its touches (nothing below
// it reacts) but never presses or clicks. Pressing scales the button down with a short tween.
//
// Sections: Button · Toggle · ToggleGroup.

#include <vector>

#include "engine/signal.h"
#include "engine/tween.h"
#include "ui/widget.h"

namespace Ui {

class Sprite;

class Button : public Widget {
public:
    Button() { raycastTarget = true; }

    Engine::Signal<> onClick;

    // Tint of `target` (a Sprite on this node or elsewhere; by node id) per state.
    Engine::NodeId target;
    Engine::Color normalColor = Engine::Color::White();
    Engine::Color pressedColor = Engine::Color::Rgba8(200, 200, 200);
    Engine::Color disabledColor = Engine::Color::Rgba8(128, 128, 128, 200);
    float pressScale = 0.92f;  // 1: no press effect
    float pressSeconds = 0.08f;
    // A click sounds the world's click (IClickSound); off for a button that sounds notes of its own.
    bool clickSound = true;

    void SetInteractable(bool value);
    bool IsInteractable() const { return interactable; }
    bool IsPressed() const { return pressed; }

    // While held or springing back, the button is hit-tested at its resting size, so the press effect
    // never shrinks it away from a finger.
    bool HitTest(Engine::Vec2 worldPoint) const override;
    void OnPointerDown(const PointerEvent& event) override;
    void OnPointerMove(const PointerEvent& event) override;
    void OnPointerUp(const PointerEvent& event) override;
    void OnPointerCancel(const PointerEvent& event) override;
    void Awake() override;
    void OnDisable() override;

protected:
    // Runs on a click, before onClick is announced.
    virtual void Clicked() {}

private:
    void SetPressed(bool value);
    void ApplyTint();
    bool interactable = true;
    bool pressed = false;
    bool tracking = false;
    int trackedFinger = -1;
    Engine::Vec2 restScale{1.0f, 1.0f};
    Engine::Tween scaleTween;
};

class ToggleGroup;

// A button with an on/off state; `onGraphic` is shown while on, `offGraphic` while off.
class Toggle : public Button {
public:
    Engine::Signal<bool> onValueChanged;
    Engine::NodeId onGraphic;
    Engine::NodeId offGraphic;
    ToggleGroup* group = nullptr;  // not owned; the group outlives its toggles on the same screen

    bool IsOn() const { return isOn; }
    // Sets the state; announces onValueChanged when it changed and `notify` is true.
    void SetIsOn(bool value, bool notify = true);

    void Start() override;
    void OnDestroy() override;

protected:
    void Clicked() override;

private:
    void ShowState();
    bool isOn = false;
};

// At most one toggle of a group is on; with allowSwitchOff false a click on the toggle that is on
// keeps it on.
class ToggleGroup : public Engine::Component {
public:
    bool allowSwitchOff = false;
    void Add(Toggle& toggle);
    void Remove(Toggle& toggle);
    // Called by a toggle that turned on.
    void NotifyOn(Toggle& toggle);
    Toggle* ActiveToggle() const;
    void OnDestroy() override;

private:
    std::vector<Toggle*> toggles;
};

}  // namespace Ui
