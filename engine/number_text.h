#pragma once
// Floating-point numbers to and from text with the behaviour of std::to_chars (shortest text that
// reads back to the same value, fixed or scientific, whichever is shorter) and std::from_chars (the
// general format, C locale, no leading blanks or '+'). Standard libraries that lack the floating-point
// overloads (the browser build's) get the same results from printf and strtod.

#include <charconv>

namespace Engine::NumberText {

std::to_chars_result ToChars(char* first, char* last, double value);
std::to_chars_result ToChars(char* first, char* last, float value);
std::from_chars_result FromChars(const char* first, const char* last, double& value);
std::from_chars_result FromChars(const char* first, const char* last, float& value);

// The portable forms the above use where the standard library has none; tests compare them with it.
namespace Portable {
std::to_chars_result ToChars(char* first, char* last, double value);
std::to_chars_result ToChars(char* first, char* last, float value);
std::from_chars_result FromChars(const char* first, const char* last, double& value);
std::from_chars_result FromChars(const char* first, const char* last, float& value);
}  // namespace Portable

}  // namespace Engine::NumberText
