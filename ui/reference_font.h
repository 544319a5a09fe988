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
    // Installs `font` (0: back to the platform default) as the font of every language without a tied
    // font, and announces it when the font in force changed.
    void Replace(Engine::FontId font);

    // Ties a font to a language (letter case ignored); 0 unties it.
    void SetLanguageFont(std::string_view language, Engine::FontId font);
    // Installs the font tied to `language`, or for a language without one the font last given to
    // Replace. Called by Localization on every change of language.
    void ApplyLanguage(std::string_view language);

    Engine::Signal<Engine::FontId> fontChanged;

private:
    void Install(Engine::FontId font);
    Engine::FontId current = 0;
    Engine::FontId base = 0;
    std::map<std::string, Engine::FontId, std::less<>> byLanguage;  // keys in lower case
};

}  // namespace Ui
