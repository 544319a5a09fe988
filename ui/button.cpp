#include "ui/button.h"

#include <algorithm>

#include "engine/world.h"
#include "ui/click_sound.h"
#include "ui/sprite.h"
#include "ui/ui_input.h"

namespace Ui {

void Button::SetInteractable(bool value) {
    interactable = value;
    if (!interactable) SetPressed(false);
    ApplyTint();
}

void Button::Awake() { UiInput::Instance(); }  // buttons need the input routing to exist

bool Button::HitTest(Engine::Vec2 worldPoint) const {
    Engine::Vec2 local = GetWorldTransform().InverseApply(worldPoint);
    const Engine::Vec2 scale = GetNode().transform.scale;
    if ((tracking || scaleTween.IsAlive()) && restScale.x != 0.0f && restScale.y != 0.0f) {
        local.x *= scale.x / restScale.x;
        local.y *= scale.y / restScale.y;
    }
    return LocalRect().Contains(local);
}

void Button::OnPointerDown(const PointerEvent& event) {
    if (tracking) return;  // a second finger on a held button changes nothing
    tracking = true;
    trackedFinger = event.fingerId;
    if (!scaleTween.IsAlive()) restScale = GetNode().transform.scale;
    SetPressed(interactable);
}

void Button::OnPointerMove(const PointerEvent& event) {
    if (!tracking || event.fingerId != trackedFinger) return;
    SetPressed(interactable && HitTest(event.position));
}

void Button::OnPointerUp(const PointerEvent& event) {
    if (!tracking || event.fingerId != trackedFinger) return;
    const bool click = interactable && HitTest(event.position);
    tracking = false;
    SetPressed(false);
    if (click) {
        if (IClickSound* sound = clickSound ? IClickSound::Current() : nullptr) sound->Click();
        Clicked();
        onClick.Emit();
    }
}

void Button::OnPointerCancel(const PointerEvent& event) {
    if (!tracking || event.fingerId != trackedFinger) return;
    tracking = false;
    SetPressed(false);
}

void Button::OnDisable() {
    tracking = false;
    if (pressed) {
        pressed = false;
        scaleTween.Kill();
        GetNode().transform.scale = restScale;
        ApplyTint();
    }
}

void Button::SetPressed(bool value) {
    if (value == pressed) return;
    pressed = value;
    ApplyTint();
    if (pressScale == 1.0f) return;
    Engine::Node& node = GetNode();
    scaleTween.Kill();
    const Engine::Vec2 to = pressed ? restScale * pressScale : restScale;
    if (pressSeconds <= 0.0f) {
        node.transform.scale = to;
        return;
    }
    scaleTween =
        GetWorld().Tweens().Scale(node, to, pressSeconds).SetEase(Engine::Ease::OutQuad).SetIgnoreTimeScale(true);
}

void Button::ApplyTint() {
    if (!target.IsValid()) return;
    Engine::Node* node = GetWorld().Find(target);
    Sprite* sprite = node ? node->GetComponent<Sprite>() : nullptr;
    if (!sprite) return;
    sprite->look.color = !interactable ? disabledColor : pressed ? pressedColor : normalColor;
}

void Toggle::SetIsOn(bool value, bool notify) {
    if (value == isOn) {
        ShowState();
        return;
    }
    isOn = value;
    ShowState();
    if (isOn && group) group->NotifyOn(*this);
    if (notify) onValueChanged.Emit(isOn);
}

void Toggle::Start() { ShowState(); }

void Toggle::OnDestroy() {
    if (group) group->Remove(*this);
}

void Toggle::Clicked() {
    if (isOn && group && !group->allowSwitchOff) return;
    SetIsOn(!isOn);
}

void Toggle::ShowState() {
    if (Engine::Node* on = GetWorld().Find(onGraphic)) on->SetActive(isOn);
    if (Engine::Node* off = GetWorld().Find(offGraphic)) off->SetActive(!isOn);
}

void ToggleGroup::Add(Toggle& toggle) {
    if (std::find(toggles.begin(), toggles.end(), &toggle) == toggles.end()) toggles.push_back(&toggle);
    toggle.group = this;
    if (toggle.IsOn()) NotifyOn(toggle);
}

void ToggleGroup::Remove(Toggle& toggle) {
    std::erase(toggles, &toggle);
    if (toggle.group == this) toggle.group = nullptr;
}

void ToggleGroup::NotifyOn(Toggle& toggle) {
    for (Toggle* other : toggles)
        if (other != &toggle && other->IsOn()) other->SetIsOn(false);
}

Toggle* ToggleGroup::ActiveToggle() const {
    for (Toggle* toggle : toggles)
        if (toggle->IsOn()) return toggle;
    return nullptr;
}

void ToggleGroup::OnDestroy() {
    for (Toggle* toggle : toggles)
        if (toggle->group == this) toggle->group = nullptr;
    toggles.clear();
}

}  // namespace Ui
