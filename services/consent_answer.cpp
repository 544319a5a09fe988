#include "services/consent_answer.h"

#include <cctype>

namespace Kesto::Utils::ConsentAnswer {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string Canonical(std::string_view country) {
    std::string code = Upper(country);
    if (code == "GB") return "UK";
    if (code == "GR") return "EL";
    return code;
}

}  // namespace

bool IsRequestInRegion(std::string_view body) {
    const std::size_t at = body.find(MARKER);
    if (at == std::string_view::npos) return true;
    std::string_view rest = body.substr(at + MARKER.size());
    std::size_t start = 0;
    while (start < rest.size() && IsBlank(rest[start])) ++start;
    rest.remove_prefix(start);
    return !rest.starts_with("false");
}

std::string CountryOfLocale(std::string_view locale) {
    const std::size_t cut = locale.find_first_of(".@");
    if (cut != std::string_view::npos) locale = locale.substr(0, cut);
    const std::size_t separator = locale.find_first_of("_-");
    if (separator == std::string_view::npos) return {};
    const std::string_view country = locale.substr(separator + 1);
    if (country.size() != 2) return {};
    for (char c : country) {
        if (!std::isalpha(static_cast<unsigned char>(c))) return {};
    }
    return Upper(country);
}

bool IsConsentCountry(std::string_view country, const std::vector<std::string>& codes) {
    if (country.size() != 2) return false;
    const std::string wanted = Canonical(country);
    for (const std::string& entry : codes) {
        const std::size_t hash = entry.find('#');
        const std::string_view code = std::string_view(entry).substr(0, hash);
        if (Canonical(code) == wanted) return true;
    }
    return false;
}

}  // namespace Kesto::Utils::ConsentAnswer
