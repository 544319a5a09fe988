#include "ui/text_typing.h"

#include <string_view>

#include "engine/input.h"

namespace Ui {

namespace {

bool Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::size_t Characters(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) count += !Continuation(c);
    return count;
}

}  // namespace

std::string Typed(std::string text, const Engine::Input& input, std::size_t maxCharacters) {
    if (input.KeyDown(Engine::Key::Backspace) && !text.empty()) {
        std::size_t cut = text.size() - 1;
        while (cut > 0 && Continuation(text[cut])) --cut;
        text.erase(cut);
    }
    std::size_t characters = Characters(text);
    for (const char c : input.TextEntered()) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) continue;
        if (!Continuation(c)) {
            if (characters >= maxCharacters) break;
            ++characters;
        }
        text += c;
    }
    return text;
}

}  // namespace Ui
