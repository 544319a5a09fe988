#include "ui/text_field.h"

#include "engine/input.h"
#include "engine/world.h"
#include "ui/text_typing.h"

namespace Ui {

void TextField::Clicked() {
    StartEditing();
    Show();
}

void TextField::StartEditing() {
    editing = true;
    GetWorld().GetInput().SetTextInputActive(true);  // a touch screen shows its keyboard now
}

void TextField::StopEditing() {
    if (!editing) return;
    editing = false;
    GetWorld().GetInput().SetTextInputActive(false);
}

void TextField::Update(float) {
    if (!editing) return;
    const Engine::Input& input = GetWorld().GetInput();
    if (!KeepsEditing(input)) {
        StopEditing();
        Show();
        return;
    }
    std::string edited = Typed(text, input, maxCharacters);
    if (input.KeyDown(Engine::Key::Enter)) StopEditing();
    if (edited != text) {
        text = std::move(edited);
        if (onChanged) onChanged(text);
    }
    Show();
}

void TextField::OnDisable() {
    StopEditing();
    Button::OnDisable();
}

}  // namespace Ui
