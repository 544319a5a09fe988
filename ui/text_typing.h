#pragma once
// What a frame's typing does to the text of a field that has the keyboard.

#include <cstddef>
#include <string>

namespace Engine {
class Input;
}

namespace Ui {

// `text` after this frame's keys: Backspace drops the last character with its continuation bytes, typed
// control characters are left out, and typing stops at `maxCharacters` characters.
std::string Typed(std::string text, const Engine::Input& input, std::size_t maxCharacters);

}  // namespace Ui
