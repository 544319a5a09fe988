#pragma once
// Checks of the packaged localisation table against itself and against the texts the game asks for:
// complete language columns, the same placeholders in every language, and every key the code or the
// packaged data tables read. The table is read through the toolkit's own reader.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Kesto::Orvane::L10n {

// The placeholders of a text, sorted: positional ({0}, {1}), named ({name}) and printf-style
// (%d, %s, %i, %u, %f, %.2f, ...). "%%" is a literal percent sign.
std::vector<std::string> Placeholders(std::string_view text);

// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// How a piece of code asks for a text.
struct KeyUse {
    std::string key;      // the literal key, or the literal prefix of a key completed at run time
    bool prefix = false;  // "prefix" + number: some key must be the prefix followed by digits
    std::string where;    // "file:line"

    bool operator==(const KeyUse&) const = default;
};

// The key uses in a set of source files (name, text), comments left out. Recognised forms (the ones the
// game's code uses):
//   label.SetKey(KEY) / label->SetKey(KEY)
//   Localization::Instance().Get(KEY), Localization::TryInstance()->Get(KEY)
//   name.Get(KEY) where `name` is bound in the same file to the localisation service
//     (Ui::Localization& name = ... or auto& name = Ui::Localization::Instance())
//   Helper(..., KEY, ...) where Helper hands that parameter on to one of the forms above or to another
//     such helper; it is matched when called unqualified from its own file or namespace, qualified with
//     its namespace (or an alias of it), or as object.Helper(...) for a member, and only with a number of
//     arguments it takes (so an overload with another parameter count is not it)
// where KEY is a literal, a name the same file gives one or more literals (NAME = "key", NAME{"key"}:
// each is a use), or either of these followed by '+' and a run-time part (a prefix use). Keys computed
// in other ways are not seen.
using SourceText = std::pair<std::string, std::string>;  // file name, text
std::vector<KeyUse> ScanSources(const std::vector<SourceText>& files);
std::vector<KeyUse> ScanSource(std::string_view text, std::string_view fileName);

// Every key use under `root` in C++ files (.h, .hpp, .cpp, .cc), skipping test, fuzz and bench
// folders, build folders and hidden folders.
std::vector<KeyUse> ScanTree(const std::filesystem::path& root);

// The title and description keys of an achievement table ("title" and "description" columns).
std::vector<KeyUse> AchievementKeys(std::string_view achievementCsv, std::string_view fileName);

struct Problem {
    std::string key;  // empty for problems of the whole table
    std::string message;
};

// Problems of the table text itself: not UTF-8, a byte-order mark, CR characters, any log line of the
// toolkit's reader (a repeated key, an unterminated quote), a row whose cell count differs from the
// header's, an empty cell, a language of `languages` without a column, a text whose placeholders differ
// from the first language's.
std::vector<Problem> CheckTable(std::string_view csv, const std::vector<std::string>& languages);

// Uses whose key (or, for a prefix use, any prefix + digits key) the table lacks.
std::vector<Problem> CheckUses(std::string_view csv, const std::vector<KeyUse>& uses);

// The language names of a localizeConfig list: the part of each "Name#Other" entry before '#';
// entries without '#' or with nothing before it name no language.
std::vector<std::string> ConfiguredLanguages(const std::vector<std::string>& localizeConfig);

}  // namespace Kesto::Orvane::L10n
