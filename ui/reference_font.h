#pragma once
// The reference font: the one font behind every label that does not name its own, so that replacing it
// (a language that needs Arabic or CJK glyphs) switches every such label at once. A font may be tied to
// a language; switching the localisation language then installs it.

#include <map>
#include <string>
#include <string_view>

#include "engine/draw_list.h"
#include "engine/service.h"
#include "engine/signal.h"

namespace Ui {

class ReferenceFont : public Engine::Service<ReferenceFont> {
public:
    // The font in force; 0 is the platform's default font.
    Engine::FontId Current() const { return current; }
    // Installs `font` (0: back to the platform default) and announces it when it changed.
    void Replace(Engine::FontId font);

    // Ties a font to a language (letter case ignored); 0 unties it.
    void SetLanguageFont(std::string_view language, Engine::FontId font);
    // Installs the font tied to `language`; a language without a tied font keeps the font in force.
    // Called by Localization on every change of language.
    void ApplyLanguage(std::string_view language);

    Engine::Signal<Engine::FontId> fontChanged;

private:
    Engine::FontId current = 0;
    std::map<std::string, Engine::FontId, std::less<>> byLanguage;  // keys in lower case
};

} // namespace Ui
