#include "data/link_constants.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <type_traits>

#include <pugixml.hpp>

#include "engine/log.h"
#include "engine/number_text.h"

namespace Kesto::Orvane {

namespace {

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

template <typename T>
std::optional<T> ParseNumber(std::string_view text) {
    text = Trimmed(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    T value{};
    const auto [end, error] = [&] {
        if constexpr (std::is_floating_point_v<T>)
            return Engine::NumberText::FromChars(text.data(), text.data() + text.size(), value);
        else
            return std::from_chars(text.data(), text.data() + text.size(), value);
    }();
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(value)) return std::nullopt;
    }
    return value;
}

// The text of the child element `name`, or nullopt (logged) when there is none.
std::optional<std::string> ChildText(const pugi::xml_node& links, const char* name) {
    const pugi::xml_node child = links.child(name);
    if (!child) {
        Engine::Log::Error(std::string("Link constants: LINKS has no ") + name);
        return std::nullopt;
    }
    return std::string(child.child_value());
}

}  // namespace

bool ParseBool(std::string_view text) {
    constexpr std::string_view TRUE_TEXT = "true";
    return text.size() == TRUE_TEXT.size() &&
           std::equal(text.begin(), text.end(), TRUE_TEXT.begin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

bool UpdateLinks(std::string_view xml, Constants& constants) {
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(xml.data(), xml.size());
    if (!parsed) {
        Engine::Log::Error(std::string("Link constants: not well-formed XML: ") + parsed.description());
        return false;
    }
    for (const pugi::xml_node& links : document.child("DATA").children("LINKS")) {
        std::optional<std::string> adi = ChildText(links, "ADI");
        if (!adi) return false;
        std::optional<float> interval = ParseNumber<float>(*adi);
        if (!interval) {
            Engine::Log::Error("Link constants: ADI is not a number: " + *adi);
            return false;
        }
        constants.AdsInterval = *interval;

        std::optional<std::string> adsId = ChildText(links, "ADSID");
        if (!adsId) return false;
        constants.AdsID = std::move(*adsId);

        std::optional<std::string> method = ChildText(links, "CHECK_MTD");
        if (!method) return false;
        std::optional<std::int32_t> methodValue = ParseNumber<std::int32_t>(*method);
        if (!methodValue) {
            Engine::Log::Error("Link constants: CHECK_MTD is not an integer: " + *method);
            return false;
        }
        constants.checkMethode = *methodValue;

        struct Flag {
            const char* name;
            std::string* target;
        } flags[] = {{"MGS_ANDROID", &constants.MoreGamesAndroid},
                     {"MGS_IOS", &constants.MoreGamesIOS},
                     {"RATE_US_ACTIVE", &constants.RateUsActive},
                     {"BBG", &constants.BannerBg}};
        for (const Flag& flag : flags) {
            std::optional<std::string> text = ChildText(links, flag.name);
            if (!text) return false;
            *flag.target = std::move(*text);
        }
        // Optional: a file without them keeps the deployment's links.
        if (const pugi::xml_node app = links.child("SOCIAL_APP")) constants.FacebookApp = app.child_value();
        if (const pugi::xml_node page = links.child("SOCIAL_PAGE")) constants.FacebookNormal = page.child_value();
    }
    return true;
}

}  // namespace Kesto::Orvane
