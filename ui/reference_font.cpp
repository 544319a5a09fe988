#include "ui/reference_font.h"

#include <cctype>

namespace Ui {
namespace {
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}
}  // namespace

void ReferenceFont::Replace(Engine::FontId font) {
    base = font;
    Install(font);
}

void ReferenceFont::Install(Engine::FontId font) {
    if (font == current) return;
    current = font;
    fontChanged.Emit(font);
}

void ReferenceFont::SetLanguageFont(std::string_view language, Engine::FontId font) {
    if (font == 0) {
        byLanguage.erase(Lower(language));
    } else {
        byLanguage[Lower(language)] = font;
    }
}

void ReferenceFont::ApplyLanguage(std::string_view language) {
    const auto it = byLanguage.find(Lower(language));
    Install(it != byLanguage.end() ? it->second : base);
}

}  // namespace Ui
