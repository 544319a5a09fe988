#include "ui/localization_table.h"

#include <algorithm>
#include <cctype>

#include "engine/log.h"
#include "ui/csv.h"

namespace Ui {
namespace {

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Table texts write a line break as the two characters \n.
std::string UnescapeLineBreaks(std::string text) {
    if (text.find("\\n") == std::string::npos) return text;
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out.push_back('\n');
            ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::string Trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return std::string(s);
}

}  // namespace

bool LocalizationTable::Load(std::string_view csv) {
    Csv::Table parsed = Csv::Parse(csv);
    if (parsed.rows.empty() || parsed.rows.front().size() < 2) {
        Engine::Log::Error("Localization table has no language columns");
        return false;
    }
    if (parsed.unterminatedQuote) Engine::Log::Warning("Localization table ends inside a quoted text");

    std::vector<std::string> newLanguages;
    const Csv::Row& header = parsed.rows.front();
    for (std::size_t i = 1; i < header.size(); ++i) newLanguages.push_back(Trimmed(header[i]));

    TextMap newTexts;
    for (std::size_t r = 1; r < parsed.rows.size(); ++r) {
        Csv::Row& row = parsed.rows[r];
        std::string key = Trimmed(row.front());
        if (key.empty()) continue;
        std::vector<std::string> cells(newLanguages.size());
        for (std::size_t c = 1; c < row.size() && c <= newLanguages.size(); ++c)
            cells[c - 1] = UnescapeLineBreaks(std::move(row[c]));
        auto [it, inserted] = newTexts.try_emplace(std::move(key), std::move(cells));
        if (!inserted) Engine::Log::Warning("Localization key repeated, first kept: " + it->first);
    }
    languages = std::move(newLanguages);
    texts = std::move(newTexts);
    return true;
}

int LocalizationTable::LanguageIndex(std::string_view language) const {
    for (std::size_t i = 0; i < languages.size(); ++i)
        if (EqualsIgnoreCase(languages[i], language)) return static_cast<int>(i);
    return -1;
}

bool LocalizationTable::HasKey(std::string_view key) const { return texts.find(key) != texts.end(); }

std::string LocalizationTable::Get(std::string_view key, int language) const {
    const auto it = texts.find(key);
    if (it == texts.end()) return std::string(key);
    const std::vector<std::string>& cells = it->second;
    if (language >= 0 && static_cast<std::size_t>(language) < cells.size() && !cells[language].empty())
        return cells[language];
    if (!cells.empty() && !cells.front().empty()) return cells.front();
    return std::string(key);
}

}  // namespace Ui
