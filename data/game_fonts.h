#pragma once
// GameFonts: the game's font per language. SetupGameFont chooses the packaged font for a language and
// puts it behind the shared reference font, so every label using that font switches. Part of
// GameManager. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "engine/world.h"

namespace Kesto::Orvane {

class GameFonts {
public:
    explicit GameFonts(Engine::World& owner) : world(owner) {}

    // Chooses the reference font for `language` from the packaged fonts. A missing font logs its error
    // and leaves the font unchanged; without graphics the choice is kept for when there are.
    void SetupGameFont(std::string_view language);
    // The font resource SetupGameFont uses for `language` ("Fonts/fontDefault", "Fonts/fontArabic", ...).
    static std::string_view FontResourceFor(std::string_view language);
    // The font resource chosen last by SetupGameFont (empty before).
    const std::string& CurrentFontResource() const { return currentFontResource; }

private:
    Engine::World& world;
    std::string currentFontResource;
    std::map<std::string, std::uint32_t, std::less<>> loadedFonts;
};

}  // namespace Kesto::Orvane
