// Feeds arbitrary server replies to the consent-region parser and arbitrary locale names to the country
// reader, checking the answers against a plain reference reading.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "services/consent_answer.h"

namespace Answer = Kesto::Utils::ConsentAnswer;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const bool inRegion = Answer::IsRequestInRegion(body);

    // Reference: only "false" after the first marker and white space answers false.
    bool expected = true;
    const std::size_t at = body.find(Answer::MARKER);
    if (at != std::string_view::npos) {
        std::size_t i = at + Answer::MARKER.size();
        while (i < body.size() && std::string_view(" \t\n\r\f\v").find(body[i]) != std::string_view::npos) ++i;
        expected = body.compare(i, 5, "false") != 0;
    }
    if (inRegion != expected) std::abort();

    const std::string country = Answer::CountryOfLocale(body);
    if (!country.empty() && country.size() != 2) std::abort();
    static const std::vector<std::string> codes = {"DE#DE", "UK#UK", "EL#EL"};
    if (Answer::IsConsentCountry(body, codes) && body.size() != 2) std::abort();
    return 0;
}
