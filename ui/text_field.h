#pragma once
// A one-line text field: a tap gives it the keyboard (shown on a touch screen while it edits), typed text
// and Backspace edit it, Enter ends the editing, and typing stops at the field's length. Every change is
// announced. Each kind of field draws itself and may end the editing on its own rule.

#include <cstddef>
#include <functional>
#include <string>

#include "ui/button.h"

namespace Engine {
class Input;
}

namespace Ui {

class TextField : public Button {
public:
    std::function<void(const std::string&)> onChanged;

    const std::string& Text() const { return text; }
    bool IsEditing() const { return editing; }
    void Update(float deltaTime) override;
    void OnDisable() override;

protected:
    explicit TextField(std::size_t length) : maxCharacters(length) {}

    void Clicked() override;
    void StartEditing();
    // Ends the editing and gives the keyboard back.
    void StopEditing();
    // Asked each frame of editing before the typing: false ends the editing.
    virtual bool KeepsEditing(const Engine::Input&) { return true; }
    virtual void Show() = 0;

    std::string text;
    bool editing = false;

private:
    std::size_t maxCharacters;
};

}  // namespace Ui
