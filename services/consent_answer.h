#pragma once
// Reading the advertising network's consent-region answer and the configured consent countries. Pure
// functions without engine dependencies, so the parser can be fuzzed on its own.

#include <string>
#include <string_view>
#include <vector>

namespace Kesto::Utils::ConsentAnswer {

// The member whose value tells whether the request comes from the consent region, with its closing
// quote and colon (30 characters).
inline constexpr std::string_view MARKER = "is_request_in_eea_or_unknown\":";

// True when the consent question must be asked: only the word "false" (exact, after optional white
// space) right after the first marker answers false; a missing marker or anything else answers true.
bool IsRequestInRegion(std::string_view body);

// The country part of a locale name such as "de_DE.UTF-8" or "fr-FR" (upper case), or empty.
std::string CountryOfLocale(std::string_view locale);

// True when `country` (two letters, any case) is one of the configured codes, written "DE#DE" (the
// part before '#' counts). The codes use "UK" and "EL"; the locale names "GB" and "GR" match them.
bool IsConsentCountry(std::string_view country, const std::vector<std::string>& codes);

}  // namespace Kesto::Utils::ConsentAnswer
