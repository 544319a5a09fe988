#pragma once
// The parsed localisation table: a CSV whose header row holds the key column's title and then one
// column per language named by its language (e.g. "English"), and whose further rows hold a key and its
// texts. Needs no world, so tools and fuzzing read tables the same way the game does.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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

}  // namespace Ui
