#pragma once
// Localisation: texts by key from a CSV table (header row: the key column's title, then one column per
// language named by its language, e.g. "English"; each further row: a key and its texts), the language
// in force, and a signal that tells every bound label to re-text at once.
//
// The table itself is LocalizationTable (ui/localization_table.h).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/service.h"
#include "engine/signal.h"
#include "ui/localization_table.h"

namespace Ui {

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
    // The text of `key` counting `count` things, in the plural form the language in force uses for it
    // (ui/plural_rules.h: the row of that form when the table has one, else the key's own), with "{0}"
    // replaced by the count.
    std::string GetCounted(std::string_view key, std::int64_t count) const;

    // Announced after the language or the table changed, with the language in force.
    Engine::Signal<const std::string&> languageChanged;

private:
    void Announce();
    LocalizationTable table;
    std::string language;
    int languageIndex = -1;
};

}  // namespace Ui
