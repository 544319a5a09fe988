#include "menus/search_field.h"

#include <string_view>

#include "engine/camera.h"
#include "engine/input.h"
#include "engine/world.h"
#include "ui/label.h"

namespace Kesto::Orvane {

namespace {

std::size_t CodePoints(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

} // namespace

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
    std::string edited = text;
    if (input.KeyDown(Engine::Key::Backspace) && !edited.empty()) {
        // Drops the last character with its continuation bytes.
        std::size_t cut = edited.size() - 1;
        while (cut > 0 && (static_cast<unsigned char>(edited[cut]) & 0xC0) == 0x80) --cut;
        edited.erase(cut);
    }
    for (const char c : input.TextEntered()) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) continue;  // no control characters in a search
        if ((byte & 0xC0) != 0x80 && CodePoints(edited) >= MAX_LENGTH) break;
        edited += c;
    }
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
