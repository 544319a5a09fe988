#pragma once
// Localisation: texts by key from a CSV table (header row: the key column's title, then one column per
// language named by its language, e.g. "English"; each further row: a key and its texts), the language
// in force, and a signal that tells every bound label to re-text at once.
//
// Sections: LocalizationTable (the parsed table, no world needed) · Localization (the service).

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/service.h"
#include "engine/signal.h"

namespace Ui {

class LocalizationTable {
public:
    // Replaces the table with `csv`; false (and one log line) when it has no header with a language,
    // in which case the previous table stays.
    bool Load(std::string_view csv);

    const std::vector<std::string>& Languages() const { return languages; }
    // Column of `language` (letter case ignored), or -1.
    int LanguageIndex(std::string_view language) const;
    bool HasKey(std::string_view key) const;
    // The text of `key` in column `language`. An empty or missing cell falls back to the first
    // language's text; an unknown key (or a key with no text at all) yields the key itself.
    std::string Get(std::string_view key, int language) const;

private:
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };
    using TextMap = std::unordered_map<std::string, std::vector<std::string>, KeyHash, std::equal_to<>>;
    std::vector<std::string> languages;
    TextMap texts;
};

// The language chosen last is kept in the stored setting "Language" (saved with the other settings) and
// is the language of the first table loaded in a later run, when that table has it.
class Localization : public Engine::Service<Localization> {
public:
    static constexpr const char* LANGUAGE_SETTING = "Language";

    // Loads the table; the language in force stays when the new table has it, else the first language.
    bool LoadCsv(std::string_view csv);
    const LocalizationTable& Table() const { return table; }
    const std::vector<std::string>& Languages() const { return table.Languages(); }

    // Switches to a language of the table (letter case ignored; the table's spelling is kept) and
    // re-texts every label. An unknown language logs a warning, changes nothing and answers false.
    bool SetLanguage(std::string_view language);
    const std::string& Language() const { return language; }

    // The text of `key` in the language in force (fallbacks as LocalizationTable::Get).
    std::string Get(std::string_view key) const;
    bool Has(std::string_view key) const { return table.HasKey(key); }

    // Announced after the language or the table changed, with the language in force.
    Engine::Signal<const std::string&> languageChanged;

private:
    void Announce();
    LocalizationTable table;
    std::string language;
    int languageIndex = -1;
};

} // namespace Ui
