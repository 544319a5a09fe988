#include "menus/search_field.h"

#include "engine/camera.h"
#include "engine/input.h"
#include "engine/world.h"
#include "ui/label.h"

namespace Kesto::Orvane {

void SearchField::Start() {
    Ui::Button::Start();
    if (btnClear) clearSubscription = btnClear->onClick.Subscribe([this] { SetText({}); });
    Show();
}

void SearchField::SetText(std::string value) {
    StopEditing();
    const bool changed = value != text;
    text = std::move(value);
    Show();
    if (changed && onChanged) onChanged(text);
}

bool SearchField::KeepsEditing(const Engine::Input& input) {
    // A finger put down anywhere else ends the editing (the keyboard goes with it).
    const Engine::Camera& camera = GetWorld().Camera(0);
    for (const Engine::Touch& touch : input.Touches())
        if (touch.phase == Engine::TouchPhase::Began && !HitTest(camera.ScreenToWorld(touch.position))) return false;
    return true;
}

void SearchField::Show() {
    const bool idleEmpty = text.empty() && !editing;
    if (hint) hint->GetNode().SetActive(idleEmpty);
    if (label) label->SetText(idleEmpty ? std::string() : text + (editing ? "|" : ""));
    if (btnClear) btnClear->GetNode().SetActive(!text.empty());
}

}  // namespace Kesto::Orvane
