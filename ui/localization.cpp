#include "ui/localization.h"

#include "engine/log.h"
#include "engine/stored_settings.h"
#include "engine/world.h"
#include "ui/plural_rules.h"
#include "ui/reference_font.h"

namespace Ui {

bool Localization::LoadCsv(std::string_view csv) {
    if (!table.Load(csv)) return false;
    if (language.empty()) language = GetWorld().Settings().GetString(LANGUAGE_SETTING);
    languageIndex = table.LanguageIndex(language);
    if (languageIndex < 0) {
        languageIndex = 0;
        language = table.Languages().front();
    } else {
        language = table.Languages()[languageIndex];
    }
    Announce();
    return true;
}

bool Localization::SetLanguage(std::string_view name) {
    const int index = table.LanguageIndex(name);
    if (index < 0) {
        Engine::Log::Warning("Unknown language: " + std::string(name));
        return false;
    }
    languageIndex = index;
    language = table.Languages()[index];
    GetWorld().Settings().SetString(LANGUAGE_SETTING, language);
    Announce();
    return true;
}

std::string Localization::Get(std::string_view key) const { return table.Get(key, languageIndex); }

std::string Localization::GetCounted(std::string_view key, std::int64_t count) const {
    const std::string_view suffix = PluralSuffix(PluralFormOf(language, count));
    std::string formKey(key);
    formKey += suffix;
    std::string text = !suffix.empty() && Has(formKey) ? Get(formKey) : Get(key);
    if (const auto at = text.find("{0}"); at != std::string::npos) text.replace(at, 3, std::to_string(count));
    return text;
}

void Localization::Announce() {
    if (auto* font = ReferenceFont::TryInstance()) font->ApplyLanguage(language);
    const std::string current = language;  // handlers may switch again
    languageChanged.Emit(current);
}

}  // namespace Ui
