#include "tools/l10n/localization_check.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "engine/log.h"
#include "ui/csv.h"
#include "ui/localization_table.h"

namespace Kesto::Orvane::L10n {
namespace {

std::string Trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return std::string(s);
}

std::string Joined(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items) out += (out.empty() ? "" : " ") + item;
    return out.empty() ? "(none)" : out;
}

int LineOf(std::string_view text, std::size_t offset) {
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// A C++ string literal without escapes other than \" and \\, as keys are written.
const std::string LITERAL = R"re("((?:[^"\\\n]|\\.)*)")re";
const std::string IDENT = R"([A-Za-z_][A-Za-z0-9_]*)";

std::string Unescaped(const std::string& literal) {
    std::string out;
    for (std::size_t i = 0; i < literal.size(); ++i) {
        if (literal[i] == '\\' && i + 1 < literal.size()) ++i;
        out.push_back(literal[i]);
    }
    return out;
}

bool IsSourceFile(const std::filesystem::path& path) {
    const std::string ext = path.extension().string();
    return ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".cc";
}

bool IsSkippedFolder(const std::string& name) {
    return name.empty() || name.front() == '.' || name == "tests" || name == "fuzz" || name == "bench" ||
           name == "build" || name.starts_with("build-") || name.starts_with("cmake-build");
}

// The text with its comments blanked out (line breaks kept, so line numbers stay), string and character
// literals left as they are.
std::string WithoutComments(std::string_view text) {
    std::string out(text);
    enum class State { Code, Line, Block, String, Char } state = State::Code;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const char c = out[i];
        const char next = i + 1 < out.size() ? out[i + 1] : '\0';
        switch (state) {
            case State::Code:
                if (c == '/' && next == '/') state = State::Line, out[i] = ' ';
                else if (c == '/' && next == '*') state = State::Block, out[i] = ' ', out[++i] = ' ';
                else if (c == '"') state = State::String;
                else if (c == '\'') state = State::Char;
                break;
            case State::Line:
                if (c == '\n') state = State::Code;
                else out[i] = ' ';
                break;
            case State::Block:
                if (c == '*' && next == '/') state = State::Code, out[i] = ' ', out[++i] = ' ';
                else if (c != '\n') out[i] = ' ';
                break;
            case State::String:
            case State::Char:
                if (c == '\\') ++i;
                else if (c == (state == State::String ? '"' : '\'') || c == '\n') state = State::Code;
                break;
        }
    }
    return out;
}

} // namespace

std::vector<std::string> Placeholders(std::string_view text) {
    static const std::regex PATTERN(R"(\{[A-Za-z0-9_]+\}|%%|%[-+#0]*[0-9]*(?:\.[0-9]+)?(?:l|ll|z|h)?[diufFeEgGxXsc])");
    std::vector<std::string> found;
    const std::string s(text);
    for (auto it = std::sregex_iterator(s.begin(), s.end(), PATTERN); it != std::sregex_iterator(); ++it)
        if (it->str() != "%%") found.push_back(it->str());
    std::sort(found.begin(), found.end());
    return found;
}

bool IsValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 0;
        std::uint32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        if ((c & 0xE0) == 0xC0) length = 2, code = c & 0x1F;
        else if ((c & 0xF0) == 0xE0) length = 3, code = c & 0x0F;
        else if ((c & 0xF8) == 0xF0) length = 4, code = c & 0x07;
        else return false;
        if (i + length > bytes.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        static constexpr std::uint32_t SMALLEST[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < SMALLEST[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

std::vector<KeyUse> ScanSource(std::string_view text, std::string_view fileName) {
    const std::string s = WithoutComments(text);

    // Constants that name a key: NAME = "literal".
    std::map<std::string, std::string> constants;
    static const std::regex CONSTANT("(" + IDENT + R"()\s*(?:=|\{)\s*)" + LITERAL);
    for (auto it = std::sregex_iterator(s.begin(), s.end(), CONSTANT); it != std::sregex_iterator(); ++it)
        constants.try_emplace((*it)[1].str(), Unescaped((*it)[2].str()));

    // Names bound to the localisation service in this file.
    std::set<std::string> services;
    static const std::regex BINDING(R"(Localization\s*&\s*()" + IDENT + R"()|auto\s*&\s*()" + IDENT +
                                    R"()\s*=\s*(?:Ui::)?Localization::Instance\(\))");
    for (auto it = std::sregex_iterator(s.begin(), s.end(), BINDING); it != std::sregex_iterator(); ++it)
        services.insert((*it)[1].matched ? (*it)[1].str() : (*it)[2].str());

    std::string receivers = R"(Localization::Instance\(\)\s*\.|Localization::TryInstance\(\)\s*->)";
    for (const std::string& name : services) receivers += "|\\b" + name + R"(\s*\.)";
    const std::regex CALL(R"((?:(?:)" + receivers + R"()\s*Get|(?:\.|->)\s*SetKey)\s*\(\s*(?:)" + LITERAL + "|(" +
                          IDENT + R"())\s*(\+)?)");

    std::vector<KeyUse> uses;
    for (auto it = std::sregex_iterator(s.begin(), s.end(), CALL); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        KeyUse use;
        if (m[1].matched) {
            use.key = Unescaped(m[1].str());
        } else {
            const auto constant = constants.find(m[2].str());
            if (constant == constants.end()) continue;  // a key computed at run time
            use.key = constant->second;
        }
        use.prefix = m[3].matched;
        use.where = std::string(fileName) + ":" + std::to_string(LineOf(s, static_cast<std::size_t>(m.position(0))));
        uses.push_back(std::move(use));
    }
    return uses;
}

std::vector<KeyUse> ScanTree(const std::filesystem::path& root) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (error) break;
        if (it->is_directory() && IsSkippedFolder(it->path().filename().string())) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file() && IsSourceFile(it->path())) files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    std::vector<KeyUse> uses;
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        std::vector<KeyUse> found = ScanSource(buffer.str(), file.lexically_relative(root).generic_string());
        uses.insert(uses.end(), found.begin(), found.end());
    }
    return uses;
}

std::vector<KeyUse> AchievementKeys(std::string_view achievementCsv, std::string_view fileName) {
    const Ui::Csv::Table table = Ui::Csv::Parse(achievementCsv);
    std::vector<KeyUse> uses;
    if (table.rows.empty()) return uses;
    std::vector<std::size_t> columns;
    for (std::size_t c = 0; c < table.rows.front().size(); ++c) {
        const std::string name = Trimmed(table.rows.front()[c]);
        if (name == "title" || name == "description") columns.push_back(c);
    }
    for (std::size_t r = 1; r < table.rows.size(); ++r) {
        for (const std::size_t c : columns) {
            if (c >= table.rows[r].size()) continue;
            std::string key = Trimmed(table.rows[r][c]);
            if (!key.empty()) uses.push_back({std::move(key), false, std::string(fileName) + " row " + std::to_string(r + 1)});
        }
    }
    return uses;
}

std::vector<Problem> CheckTable(std::string_view csv, const std::vector<std::string>& languages) {
    std::vector<Problem> problems;
    if (!IsValidUtf8(csv)) problems.push_back({"", "the table is not valid UTF-8"});
    if (csv.starts_with("\xEF\xBB\xBF")) problems.push_back({"", "the table starts with a byte-order mark"});
    if (csv.find('\r') != std::string_view::npos) problems.push_back({"", "the table has CR line endings"});

    const Ui::Csv::Table table = Ui::Csv::Parse(csv);
    if (table.rows.empty() || table.rows.front().size() < 2) {
        problems.push_back({"", "the table has no language columns"});
        return problems;
    }
    // Whatever the game's reader complains about (repeated keys, an unterminated quote) is a fault.
    Ui::LocalizationTable reader;
    std::vector<std::string> complaints;
    Engine::LogSink previous = Engine::Log::SetSink(
        [&complaints](Engine::LogLevel, std::string_view message) { complaints.emplace_back(message); });
    reader.Load(csv);
    Engine::Log::SetSink(std::move(previous));
    for (const std::string& complaint : complaints) problems.push_back({"", "the reader says: " + complaint});

    for (const std::string& language : languages)
        if (reader.LanguageIndex(language) < 0) problems.push_back({"", "no column for the language " + language});

    const Ui::Csv::Row& header = table.rows.front();
    for (std::size_t r = 1; r < table.rows.size(); ++r) {
        const Ui::Csv::Row& row = table.rows[r];
        const std::string key = Trimmed(row.front());
        if (key.empty()) {
            problems.push_back({"", "row " + std::to_string(r + 1) + " has no key"});
            continue;
        }
        if (row.size() != header.size())
            problems.push_back({key, "the row has " + std::to_string(row.size()) + " cells, the header " +
                                         std::to_string(header.size())});
        const std::vector<std::string> expected = Placeholders(row.size() > 1 ? row[1] : std::string());
        for (std::size_t c = 1; c < header.size(); ++c) {
            const std::string language = Trimmed(header[c]);
            const std::string cell = c < row.size() ? row[c] : std::string();
            if (Trimmed(cell).empty()) {
                problems.push_back({key, "no text in " + language});
                continue;
            }
            if (const auto found = Placeholders(cell); found != expected)
                problems.push_back({key, language + " has the placeholders " + Joined(found) + ", " +
                                             Trimmed(header[1]) + " " + Joined(expected)});
        }
    }
    return problems;
}

std::vector<Problem> CheckUses(std::string_view csv, const std::vector<KeyUse>& uses) {
    std::set<std::string> keys;
    const Ui::Csv::Table table = Ui::Csv::Parse(csv);
    for (std::size_t r = 1; r < table.rows.size(); ++r) keys.insert(Trimmed(table.rows[r].front()));

    std::vector<Problem> problems;
    for (const KeyUse& use : uses) {
        bool present = false;
        if (!use.prefix) {
            present = keys.contains(use.key);
        } else {
            for (auto it = keys.lower_bound(use.key); it != keys.end() && it->starts_with(use.key); ++it) {
                const std::string_view rest = std::string_view(*it).substr(use.key.size());
                if (!rest.empty() && std::all_of(rest.begin(), rest.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
                    present = true;
                    break;
                }
            }
        }
        if (!present)
            problems.push_back({use.key, std::string(use.prefix ? "no key numbered after the prefix, " : "missing, ") +
                                             "asked for at " + use.where});
    }
    return problems;
}

std::vector<std::string> ConfiguredLanguages(const std::vector<std::string>& localizeConfig) {
    std::vector<std::string> names;
    for (const std::string& entry : localizeConfig) {
        const std::size_t hash = entry.find('#');
        if (hash == std::string::npos || hash == 0) continue;
        names.push_back(entry.substr(0, hash));
    }
    return names;
}

} // namespace Kesto::Orvane::L10n
