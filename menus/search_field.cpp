#include "menus/search_field.h"

#include "engine/camera.h"
#include "engine/input.h"
#include "engine/world.h"
#include "ui/label.h"
#include "ui/text_typing.h"

namespace Kesto::Orvane {

void SearchField::Start() {
    Ui::Button::Start();
    if (btnClear) clearSubscription = btnClear->onClick.Subscribe([this] { SetText({}); });
    Show();
}

void SearchField::Clicked() { Edit(); }

void SearchField::Edit() {
    editing = true;
    GetWorld().GetInput().SetTextInputActive(true);
    Show();
}

void SearchField::StopEditing() {
    if (!editing) return;
    editing = false;
    GetWorld().GetInput().SetTextInputActive(false);
}

void SearchField::SetText(std::string value) {
    StopEditing();
    const bool changed = value != text;
    text = std::move(value);
    Show();
    if (changed && onChanged) onChanged(text);
}

void SearchField::Update(float) {
    if (!editing) return;
    const Engine::Input& input = GetWorld().GetInput();
    // A finger put down anywhere else ends the editing (the keyboard goes with it).
    const Engine::Camera& camera = GetWorld().Camera(0);
    for (const Engine::Touch& touch : input.Touches()) {
        if (touch.phase != Engine::TouchPhase::Began || HitTest(camera.ScreenToWorld(touch.position))) continue;
        StopEditing();
        Show();
        return;
    }
    std::string edited = Ui::Typed(text, input, MAX_LENGTH);
    if (input.KeyDown(Engine::Key::Enter)) StopEditing();
    if (edited != text) {
        text = std::move(edited);
        if (onChanged) onChanged(text);
    }
    Show();
}

void SearchField::OnDisable() {
    StopEditing();
    Ui::Button::OnDisable();
}

void SearchField::Show() {
    const bool idleEmpty = text.empty() && !editing;
    if (hint) hint->GetNode().SetActive(idleEmpty);
    if (label) label->SetText(idleEmpty ? std::string() : text + (editing ? "|" : ""));
    if (btnClear) btnClear->GetNode().SetActive(!text.empty());
}

} // namespace Kesto::Orvane
