#pragma once
// The song list's search field: a text field whose editing also ends at a touch elsewhere; the clear
// button empties it. While it is empty and not being edited it shows its hint, a label bound to a
// localisation key.

#include <cstddef>
#include <string>

#include "engine/signal.h"
#include "ui/text_field.h"

namespace Ui {
class Label;
}

namespace Kesto::Orvane {

class SearchField final : public Ui::TextField {
public:
    static constexpr std::size_t MAX_LENGTH = 40;  // characters (UTF-8 code points)

    SearchField() : Ui::TextField(MAX_LENGTH) {}

    Ui::Label* label = nullptr;  // the typed text
    Ui::Label* hint = nullptr;   // shown while empty and idle
    Ui::Button* btnClear = nullptr;

    // Replaces the text (announced when it changed) and ends the editing.
    void SetText(std::string value);
    // Gives the field the keyboard, as a tap on it does.
    void Edit() { Clicked(); }

    void Start() override;

private:
    bool KeepsEditing(const Engine::Input& input) override;
    void Show() override;

    Engine::Subscription clearSubscription;
};

}  // namespace Kesto::Orvane
