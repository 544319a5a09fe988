#pragma once
// A one-line search field: a tap gives it the keyboard (shown on a touch screen while it edits; the
// desktop's typed text), typed text and
// Backspace edit it, Enter or a touch elsewhere ends the editing; the clear button empties it. While it is empty and not
// being edited it shows its hint, a label bound to a localisation key. Every change is announced.

#include <cstddef>
#include <functional>
#include <string>

#include "engine/signal.h"
#include "ui/button.h"

namespace Ui {
class Label;
}

namespace Kesto::Orvane {

class SearchField final : public Ui::Button {
public:
    static constexpr std::size_t MAX_LENGTH = 40;  // characters (UTF-8 code points)

    Ui::Label* label = nullptr;  // the typed text
    Ui::Label* hint = nullptr;   // shown while empty and idle
    Ui::Button* btnClear = nullptr;
    std::function<void(const std::string&)> onChanged;

    const std::string& Text() const { return text; }
    bool IsEditing() const { return editing; }
    // Replaces the text (announced when it changed) and ends the editing.
    void SetText(std::string value);
    // Gives the field the keyboard, as a tap on it does.
    void Edit();

    void Start() override;
    void Update(float deltaTime) override;
    void OnDisable() override;

protected:
    void Clicked() override;

private:
    void Show();
    // Ends the editing and gives the keyboard back.
    void StopEditing();
    std::string text;
    bool editing = false;
    Engine::Subscription clearSubscription;
};

} // namespace Kesto::Orvane
