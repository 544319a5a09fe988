#include "data/game_fonts.h"

#include <filesystem>
#include <optional>

#include "engine/graphics.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "ui/reference_font.h"

namespace Kesto::Orvane {

namespace fs = std::filesystem;

namespace {

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace

std::string_view GameFonts::FontResourceFor(std::string_view language) {
    static constexpr std::string_view LATIN_AND_CYRILLIC[] = {"English",    "French",     "German",  "Spanish",
                                                              "Italian",    "Portuguese", "Turkish", "Swedish",
                                                              "Indonesian", "Russian"};
    for (std::string_view name : LATIN_AND_CYRILLIC)
        if (Contains(language, name)) return "Fonts/fontDefault";
    if (Contains(language, "Arabic")) return "Fonts/fontArabic";
    if (Contains(language, "Chinese")) return "Fonts/fontChinese";
    if (Contains(language, "Japanese")) return "Fonts/fontJapanese";
    if (Contains(language, "Korean")) return "Fonts/fontKorean";
    return "Fonts/fontDefault";
}

void GameFonts::SetupGameFont(std::string_view language) {
    const std::string resource(FontResourceFor(language));
    std::string_view missing = "Can't load Game font from resource";
    int faceIndex = 0;
    // The CJK collection holds the Japanese, Korean and Simplified Chinese faces in this order.
    if (resource == "Fonts/fontArabic") missing = "Can't load Arabic font from resource";
    if (resource == "Fonts/fontChinese") missing = "Can't load Chinese font from resource", faceIndex = 2;
    if (resource == "Fonts/fontJapanese") missing = "Can't load Japanese font from resource", faceIndex = 0;
    if (resource == "Fonts/fontKorean") missing = "Can't load Korean font from resource", faceIndex = 1;

    std::optional<fs::path> file = world.GetResources().FilePath(resource);
    if (!file) {
        Engine::Log::Error(missing);
        return;
    }
    if (file->extension() != ".ttc") faceIndex = 0;
    currentFontResource = resource;
    Engine::IGraphics* graphics = world.Graphics();
    if (!graphics) return;  // nothing is drawn: the choice is kept for when it is
    auto cached = loadedFonts.find(resource);
    Engine::FontId font = cached != loadedFonts.end() ? cached->second : graphics->LoadFont(*file, faceIndex);
    if (font == 0) {
        Engine::Log::Error(missing);
        return;
    }
    loadedFonts[resource] = font;
    Ui::ReferenceFont::Instance().Replace(font);
}

}  // namespace Kesto::Orvane
