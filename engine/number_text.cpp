#include "engine/number_text.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// libstdc++ announces its floating-point overloads with __cpp_lib_to_chars; libc++ before 17 has them
// declared deleted.
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
#define ORVANE_STD_FLOAT_CHARCONV 1
#else
#define ORVANE_STD_FLOAT_CHARCONV 0
#endif

namespace Engine::NumberText {

namespace Portable {
namespace {

std::to_chars_result Copy(char* first, char* last, const std::string& text) {
    if (static_cast<std::size_t>(last - first) < text.size()) return {last, std::errc::value_too_large};
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), std::errc()};
}

template <typename T>
T ReadBack(const char* text) {
    if constexpr (sizeof(T) == sizeof(float))
        return std::strtof(text, nullptr);
    else
        return std::strtod(text, nullptr);
}

// The shortest digits that read back to `value` (finite, not zero, positive), with the decimal
// exponent of the first digit; then whichever of the fixed and the scientific forms is shorter
// (fixed on a tie), as std::to_chars writes them.
template <typename T>
std::string Shortest(T value) {
    constexpr int MAX_DIGITS = sizeof(T) == sizeof(float) ? 9 : 17;
    char buffer[48];
    int digitsCount = MAX_DIGITS;
    for (int precision = 1; precision <= MAX_DIGITS; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*e", precision - 1, static_cast<double>(value));
        if (ReadBack<T>(buffer) == value) {
            digitsCount = precision;
            break;
        }
    }
    std::snprintf(buffer, sizeof buffer, "%.*e", digitsCount - 1, static_cast<double>(value));
    // buffer: d[.ddd]e[+-]xx
    std::string digits;
    const char* p = buffer;
    for (; *p != 'e'; ++p)
        if (*p != '.') digits += *p;
    const int exponent = std::atoi(p + 1);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int n = static_cast<int>(digits.size());

    std::string scientific(1, digits[0]);
    if (n > 1) scientific += '.' + digits.substr(1);
    char exponentText[16];
    std::snprintf(exponentText, sizeof exponentText, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    scientific += exponentText;

    std::string fixed;
    if (exponent >= n - 1) {
        // A whole number is written with all its digits, as printf writes it. Past 24 digits the
        // scientific form is always the shorter one (it has at most 24 characters).
        if (exponent < 24) {
            std::snprintf(buffer, sizeof buffer, "%.0f", static_cast<double>(value));
            fixed = buffer;
        } else {
            fixed = std::string(static_cast<std::size_t>(exponent + 1), '0');
        }
    } else if (exponent >= 0) {
        fixed = digits.substr(0, static_cast<std::size_t>(exponent + 1)) + '.' +
                digits.substr(static_cast<std::size_t>(exponent + 1));
    } else {
        fixed = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    return fixed.size() <= scientific.size() ? fixed : scientific;
}

template <typename T>
std::to_chars_result Write(char* first, char* last, T value) {
    std::string text;
    if (std::signbit(value)) text = "-";
    if (std::isnan(value)) {
        text += "nan";
    } else if (std::isinf(value)) {
        text += "inf";
    } else if (value == 0) {
        text += "0";
    } else {
        text += Shortest<T>(std::fabs(value));
    }
    return Copy(first, last, text);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool MatchesWord(const char* p, const char* last, const char* word) {
    for (; *word; ++word, ++p)
        if (p == last || (*p | 0x20) != *word) return false;
    return true;
}

// The extent of a number in std::from_chars's general format: [-] digits [. digits] [e [+-] digits],
// or inf, infinity, nan; strtod reads that extent only.
template <typename T>
std::from_chars_result Read(const char* first, const char* last, T& value) {
    const char* p = first;
    if (p != last && *p == '-') ++p;
    const char* end = nullptr;
    if (MatchesWord(p, last, "infinity")) {
        end = p + 8;
    } else if (MatchesWord(p, last, "inf") || MatchesWord(p, last, "nan")) {
        end = p + 3;
    } else {
        const char* q = p;
        int mantissaDigits = 0;
        while (q != last && IsDigit(*q)) ++q, ++mantissaDigits;
        if (q != last && *q == '.') {
            ++q;
            while (q != last && IsDigit(*q)) ++q, ++mantissaDigits;
        }
        if (mantissaDigits == 0) return {first, std::errc::invalid_argument};
        if (q != last && (*q == 'e' || *q == 'E')) {
            const char* e = q + 1;
            if (e != last && (*e == '+' || *e == '-')) ++e;
            if (e != last && IsDigit(*e)) {
                while (e != last && IsDigit(*e)) ++e;
                q = e;
            }
        }
        end = q;
    }
    const std::string text(first, end);
    errno = 0;
    T parsed;
    if constexpr (sizeof(T) == sizeof(float))
        parsed = std::strtof(text.c_str(), nullptr);
    else
        parsed = std::strtod(text.c_str(), nullptr);
    // Out of range: too large, or a non-zero text that underflows to zero; the value stays as it was.
    if (errno == ERANGE && (std::isinf(parsed) || parsed == 0)) return {end, std::errc::result_out_of_range};
    value = parsed;
    return {end, std::errc()};
}

}  // namespace

std::to_chars_result ToChars(char* first, char* last, double value) { return Write(first, last, value); }
std::to_chars_result ToChars(char* first, char* last, float value) { return Write(first, last, value); }
std::from_chars_result FromChars(const char* first, const char* last, double& value) {
    return Read(first, last, value);
}
std::from_chars_result FromChars(const char* first, const char* last, float& value) { return Read(first, last, value); }

}  // namespace Portable

#if ORVANE_STD_FLOAT_CHARCONV
std::to_chars_result ToChars(char* first, char* last, double value) { return std::to_chars(first, last, value); }
std::to_chars_result ToChars(char* first, char* last, float value) { return std::to_chars(first, last, value); }
std::from_chars_result FromChars(const char* first, const char* last, double& value) {
    return std::from_chars(first, last, value);
}
std::from_chars_result FromChars(const char* first, const char* last, float& value) {
    return std::from_chars(first, last, value);
}
#else
std::to_chars_result ToChars(char* first, char* last, double value) { return Portable::ToChars(first, last, value); }
std::to_chars_result ToChars(char* first, char* last, float value) { return Portable::ToChars(first, last, value); }
std::from_chars_result FromChars(const char* first, const char* last, double& value) {
    return Portable::FromChars(first, last, value);
}
std::from_chars_result FromChars(const char* first, const char* last, float& value) {
    return Portable::FromChars(first, last, value);
}
#endif

}  // namespace Engine::NumberText
