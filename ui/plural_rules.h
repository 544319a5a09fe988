#pragma once
// Plural forms of the game's languages for whole counts, as their grammars choose them: a counted text
// ("3 more stars to unlock") has one table row per form the language tells apart, the key with
// "_zero", "_one", "_two", "_few" or "_many" added; the key itself holds the "other" form.

#include <cstdint>
#include <string_view>

namespace Ui {

enum class PluralForm { Zero, One, Two, Few, Many, Other };

// The form `language` (a table column name, e.g. "Russian") uses for `count`; Other for a language
// without plural forms or one the game does not know.
PluralForm PluralFormOf(std::string_view language, std::int64_t count);
// "_zero", "_one", ...; "" for Other.
std::string_view PluralSuffix(PluralForm form);

}  // namespace Ui
