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
                if (c == '/' && next == '/')
                    state = State::Line, out[i] = ' ';
                else if (c == '/' && next == '*')
                    state = State::Block, out[i] = ' ', out[++i] = ' ';
                else if (c == '"')
                    state = State::String;
                else if (c == '\'')
                    state = State::Char;
                break;
            case State::Line:
                if (c == '\n')
                    state = State::Code;
                else
                    out[i] = ' ';
                break;
            case State::Block:
                if (c == '*' && next == '/')
                    state = State::Code, out[i] = ' ', out[++i] = ' ';
                else if (c != '\n')
                    out[i] = ' ';
                break;
            case State::String:
            case State::Char:
                if (c == '\\')
                    ++i;
                else if (c == (state == State::String ? '"' : '\'') || c == '\n')
                    state = State::Code;
                break;
        }
    }
    return out;
}

}  // namespace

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
        if ((c & 0xE0) == 0xC0)
            length = 2, code = c & 0x1F;
        else if ((c & 0xF0) == 0xE0)
            length = 3, code = c & 0x0F;
        else if ((c & 0xF8) == 0xF0)
            length = 4, code = c & 0x07;
        else
            return false;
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

namespace {

struct Source {
    std::string name;
    std::string code;  // comments blanked out
    // Worked out once per file:
    std::vector<std::size_t> directCalls;
    std::map<std::string, std::string> aliases;
};

// A function that hands one of its parameters on as a key (to SetKey, to the localisation service or to
// another such function), so its callers' literals are key uses.
struct Forwarder {
    std::string name;
    std::size_t index = 0;  // which argument is the key
    std::string space;      // innermost named namespace of the definition; empty: anonymous or none
    bool member = false;    // defined as Class::Name, so called as object.Name(...)
    std::string file;
    std::size_t fewestArguments = 0, mostArguments = 0;  // parameters without and with defaults
};

bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Index just past the literal starting at `i` (a '"' or '\'').
std::size_t SkipLiteral(const std::string& s, std::size_t i) {
    const char quote = s[i];
    for (++i; i < s.size() && s[i] != quote && s[i] != '\n'; ++i)
        if (s[i] == '\\') ++i;
    return std::min(i + 1, s.size());
}

// Index of the bracket closing the one at `open`, or npos.
std::size_t Matching(const std::string& s, std::size_t open) {
    int depth = 0;
    for (std::size_t i = open; i < s.size();) {
        const char c = s[i];
        if (c == '"' || c == '\'') {
            i = SkipLiteral(s, i);
            continue;
        }
        if (c == '(' || c == '{' || c == '[') ++depth;
        if (c == ')' || c == '}' || c == ']') {
            if (--depth == 0) return i;
        }
        ++i;
    }
    return std::string::npos;
}

// The top-level arguments of the call whose '(' is at `open`, trimmed.
std::vector<std::string> Arguments(const std::string& s, std::size_t open) {
    std::vector<std::string> args;
    const std::size_t close = Matching(s, open);
    if (close == std::string::npos) return args;
    std::size_t start = open + 1;
    int depth = 0;
    for (std::size_t i = open + 1; i < close;) {
        const char c = s[i];
        if (c == '"' || c == '\'') {
            i = SkipLiteral(s, i);
            continue;
        }
        if (c == '(' || c == '{' || c == '[' || c == '<') ++depth;
        if (c == ')' || c == '}' || c == ']' || (c == '>' && depth > 0 && s[i - 1] != '-')) --depth;
        if (c == ',' && depth == 0) {
            args.push_back(Trimmed(std::string_view(s).substr(start, i - start)));
            start = i + 1;
        }
        ++i;
    }
    const std::string last = Trimmed(std::string_view(s).substr(start, close - start));
    if (!last.empty() || !args.empty()) args.push_back(last);
    return args;
}

using Constants = std::multimap<std::string, std::string>;

// Every literal a name is given in the file (NAME = "literal", NAME{"literal"}).
Constants FindConstants(const std::string& s) {
    Constants constants;
    static const std::regex CONSTANT("(" + IDENT + R"()\s*(?:=|\{)\s*)" + LITERAL);
    for (auto it = std::sregex_iterator(s.begin(), s.end(), CONSTANT); it != std::sregex_iterator(); ++it)
        constants.emplace((*it)[1].str(), Unescaped((*it)[2].str()));
    return constants;
}

// The keys an argument stands for: a literal, a literal followed by '+' (a prefix), or a name given
// literals in the file. Anything else is computed at run time and stands for nothing here.
void ResolveArgument(const std::string& argument, const Constants& constants, const std::string& where,
                     std::vector<KeyUse>& uses) {
    static const std::regex LITERAL_ARG(R"(^)" + LITERAL + R"(\s*(\+.*)?$)");
    static const std::regex NAME_ARG("^(" + IDENT + R"()\s*(\+.*)?$)");
    std::smatch m;
    if (std::regex_match(argument, m, LITERAL_ARG)) {
        if (!m[1].str().empty()) uses.push_back({Unescaped(m[1].str()), m[2].matched, where});
    } else if (std::regex_match(argument, m, NAME_ARG)) {
        const auto [first, last] = constants.equal_range(m[1].str());
        for (auto it = first; it != last; ++it)
            if (!it->second.empty()) uses.push_back({it->second, m[2].matched, where});
    }
}

std::string Where(const Source& source, std::size_t offset) {
    return source.name + ":" + std::to_string(LineOf(source.code, offset));
}

// Positions of the '(' of direct key calls: SetKey(...) and Get(...) on the localisation service.
std::vector<std::size_t> DirectCalls(const std::string& s) {
    std::set<std::string> services;
    static const std::regex BINDING(R"(Localization\s*&\s*()" + IDENT + R"()|auto\s*&\s*()" + IDENT +
                                    R"()\s*=\s*(?:Ui::)?Localization::Instance\(\))");
    for (auto it = std::sregex_iterator(s.begin(), s.end(), BINDING); it != std::sregex_iterator(); ++it)
        services.insert((*it)[1].matched ? (*it)[1].str() : (*it)[2].str());

    std::string receivers = R"(Localization::Instance\(\)\s*\.|Localization::TryInstance\(\)\s*->)";
    for (const std::string& name : services) receivers += "|\\b" + name + R"(\s*\.)";
    const std::regex CALL(R"((?:(?:)" + receivers + R"()\s*Get|(?:\.|->)\s*SetKey)\s*\()");
    std::vector<std::size_t> opens;
    for (auto it = std::sregex_iterator(s.begin(), s.end(), CALL); it != std::sregex_iterator(); ++it)
        opens.push_back(static_cast<std::size_t>(it->position(0) + it->length(0) - 1));
    return opens;
}

struct Call {
    std::size_t open = 0;   // position of '('
    std::string qualifier;  // last "X::" before the name, aliases resolved
    bool member = false;    // object.Name( or object->Name(
    std::string space;      // innermost named namespace around the call
};

// The innermost named namespace open at `offset` ("" inside an anonymous one or outside all).
std::string NamespaceAt(const std::string& s, std::size_t offset) {
    static const std::regex OPEN(R"(\bnamespace\s*((?:)" + IDENT + R"((?:::)?)*)\s*\{)");
    std::string inner;
    std::size_t innerStart = 0;
    for (auto it = std::sregex_iterator(s.begin(), s.end(), OPEN); it != std::sregex_iterator(); ++it) {
        const auto brace = static_cast<std::size_t>(it->position(0) + it->length(0) - 1);
        if (brace > offset) break;
        const std::size_t close = Matching(s, brace);
        if (close != std::string::npos && close < offset) continue;
        if (brace < innerStart) continue;
        innerStart = brace;
        const std::string name = (*it)[1].str();
        const std::size_t cut = name.rfind("::");
        inner = cut == std::string::npos ? name : name.substr(cut + 2);
    }
    return inner;
}

// Calls of `name` in the file.
std::vector<Call> CallsOf(const std::string& s, const std::string& name,
                          const std::map<std::string, std::string>& aliases) {
    std::vector<Call> calls;
    for (std::size_t at = s.find(name); at != std::string::npos; at = s.find(name, at + 1)) {
        if (at > 0 && IsIdentChar(s[at - 1])) continue;
        std::size_t open = at + name.size();
        if (open < s.size() && IsIdentChar(s[open])) continue;
        while (open < s.size() && std::isspace(static_cast<unsigned char>(s[open]))) ++open;
        if (open >= s.size() || s[open] != '(') continue;
        Call call;
        call.open = open;
        std::size_t before = at;
        while (before > 0 && std::isspace(static_cast<unsigned char>(s[before - 1]))) --before;
        if (before >= 2 && s[before - 1] == ':' && s[before - 2] == ':') {
            std::size_t end = before - 2;
            while (end > 0 && std::isspace(static_cast<unsigned char>(s[end - 1]))) --end;
            std::size_t begin = end;
            while (begin > 0 && IsIdentChar(s[begin - 1])) --begin;
            call.qualifier = s.substr(begin, end - begin);
            if (const auto alias = aliases.find(call.qualifier); alias != aliases.end()) call.qualifier = alias->second;
        }
        call.member =
            before > 0 && (s[before - 1] == '.' || (s[before - 1] == '>' && before > 1 && s[before - 2] == '-'));
        if (!call.member && call.qualifier.empty()) call.space = NamespaceAt(s, open);
        calls.push_back(std::move(call));
    }
    return calls;
}

// namespace A = X::Y::Z;  ->  A stands for Z.
std::map<std::string, std::string> NamespaceAliases(const std::string& s) {
    std::map<std::string, std::string> aliases;
    static const std::regex ALIAS("namespace\\s+(" + IDENT + R"()\s*=\s*(?:::)?((?:)" + IDENT + R"(::)*)()" + IDENT +
                                  ")\\s*;");
    for (auto it = std::sregex_iterator(s.begin(), s.end(), ALIAS); it != std::sregex_iterator(); ++it)
        aliases[(*it)[1].str()] = (*it)[3].str();
    return aliases;
}

bool Matches(const Forwarder& forwarder, const Call& call, const std::string& file, std::size_t arguments) {
    // Overloads of the same name with another parameter count are other functions.
    if (arguments < forwarder.fewestArguments || arguments > forwarder.mostArguments) return false;
    if (call.member) return forwarder.member;
    // Unqualified: the same file, or code inside the forwarder's own namespace.
    if (call.qualifier.empty())
        return file == forwarder.file || (!forwarder.space.empty() && call.space == forwarder.space);
    return !forwarder.member && call.qualifier == forwarder.space;
}

// Functions of the file that forward a parameter as a key, given the forwarders known so far.
void FindForwarders(const Source& source, std::vector<Forwarder>& forwarders) {
    const std::string& s = source.code;
    static const std::regex BODY_START(R"(^\s*(?:const\s*)?(?:noexcept\s*)?(?:override\s*)?(?:->[^{;]*)?\{)");
    static const std::set<std::string> KEYWORDS{"if",    "for",    "while",  "switch",
                                                "catch", "return", "sizeof", "decltype"};

    // Every call that takes a key: its '(' and which argument is the key.
    std::vector<std::pair<std::size_t, std::size_t>> keyCalls;
    for (const std::size_t open : source.directCalls) keyCalls.emplace_back(open, 0);
    for (const Forwarder& other : forwarders)
        for (const Call& call : CallsOf(s, other.name, source.aliases))
            if (Matches(other, call, source.name, Arguments(s, call.open).size()))
                keyCalls.emplace_back(call.open, other.index);
    if (keyCalls.empty()) return;

    for (std::size_t open = s.find('('); open != std::string::npos; open = s.find('(', open + 1)) {
        // The name before the '(' and an optional Class:: before it.
        std::size_t end = open;
        while (end > 0 && std::isspace(static_cast<unsigned char>(s[end - 1]))) --end;
        std::size_t begin = end;
        while (begin > 0 && IsIdentChar(s[begin - 1])) --begin;
        if (begin == end || std::isdigit(static_cast<unsigned char>(s[begin]))) continue;
        const std::string name = s.substr(begin, end - begin);
        if (KEYWORDS.contains(name)) continue;
        const bool member = begin >= 2 && s[begin - 1] == ':' && s[begin - 2] == ':';

        const std::size_t close = Matching(s, open);
        if (close == std::string::npos) continue;
        std::smatch body;
        const std::string after = s.substr(close + 1, 120);
        if (!std::regex_search(after, body, BODY_START)) continue;
        const std::size_t bodyOpen = close + 1 + static_cast<std::size_t>(body.length(0)) - 1;
        const std::size_t bodyClose = Matching(s, bodyOpen);
        if (bodyClose == std::string::npos) continue;
        std::vector<std::pair<std::size_t, std::size_t>> inside;
        for (const auto& call : keyCalls)
            if (call.first > bodyOpen && call.first < bodyClose) inside.push_back(call);
        if (inside.empty()) continue;

        const std::vector<std::string> params = Arguments(s, open);
        for (std::size_t i = 0; i < params.size(); ++i) {
            const std::string param = params[i].substr(0, params[i].find('='));
            const std::size_t last = param.find_last_not_of(" \t\n");
            if (last == std::string::npos) continue;
            std::size_t first = last + 1;
            while (first > 0 && IsIdentChar(param[first - 1])) --first;
            if (first == 0 || first > last) continue;  // a type alone, or no name
            const std::string paramName = param.substr(first, last - first + 1);

            bool forwards = false;
            for (const auto& [callOpen, index] : inside) {
                const auto args = Arguments(s, callOpen);
                forwards |= index < args.size() && args[index] == paramName;
            }
            if (!forwards) continue;
            const bool known = std::any_of(forwarders.begin(), forwarders.end(), [&](const Forwarder& f) {
                return f.name == name && f.index == i && f.file == source.name;
            });
            const auto required = static_cast<std::size_t>(std::count_if(
                params.begin(), params.end(), [](const std::string& p) { return p.find('=') == std::string::npos; }));
            if (!known)
                forwarders.push_back({name, i, NamespaceAt(s, open), member, source.name, required, params.size()});
        }
    }
}

std::vector<KeyUse> ScanPrepared(std::vector<Source> sources) {
    for (Source& source : sources) {
        source.directCalls = DirectCalls(source.code);
        source.aliases = NamespaceAliases(source.code);
    }
    std::vector<Forwarder> forwarders;
    for (int round = 0; round < 4; ++round) {
        const std::size_t before = forwarders.size();
        for (const Source& source : sources) FindForwarders(source, forwarders);
        if (forwarders.size() == before) break;
    }

    std::vector<KeyUse> uses;
    for (const Source& source : sources) {
        const std::string& s = source.code;
        const Constants constants = FindConstants(s);
        for (const std::size_t open : source.directCalls) {
            const auto args = Arguments(s, open);
            if (!args.empty()) ResolveArgument(args.front(), constants, Where(source, open), uses);
        }
        for (const Forwarder& forwarder : forwarders) {
            for (const Call& call : CallsOf(s, forwarder.name, source.aliases)) {
                const auto args = Arguments(s, call.open);
                if (!Matches(forwarder, call, source.name, args.size())) continue;
                if (forwarder.index < args.size())
                    ResolveArgument(args[forwarder.index], constants, Where(source, call.open), uses);
            }
        }
    }
    return uses;
}

}  // namespace

std::vector<KeyUse> ScanSources(const std::vector<SourceText>& files) {
    std::vector<Source> sources;
    for (const auto& [name, text] : files) sources.push_back({name, WithoutComments(text), {}, {}});
    return ScanPrepared(std::move(sources));
}

std::vector<KeyUse> ScanSource(std::string_view text, std::string_view fileName) {
    return ScanSources({{std::string(fileName), std::string(text)}});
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
    std::vector<Source> sources;
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        sources.push_back({file.lexically_relative(root).generic_string(), WithoutComments(buffer.str()), {}, {}});
    }
    return ScanPrepared(std::move(sources));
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
            if (!key.empty())
                uses.push_back({std::move(key), false, std::string(fileName) + " row " + std::to_string(r + 1)});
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
                if (!rest.empty() && std::all_of(rest.begin(), rest.end(),
                                                 [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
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

}  // namespace Kesto::Orvane::L10n
