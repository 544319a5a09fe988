#include "engine/text_layout.h"

namespace Engine {
namespace {

enum class Direction : std::uint8_t { Left, Right, Neutral };

Direction DirectionOf(char32_t cp) {
    if (IsRightToLeftLetter(cp)) return Direction::Right;
    return IsNeutral(cp) ? Direction::Neutral : Direction::Left;
}

bool IsDigit(char32_t cp) {
    return (cp >= '0' && cp <= '9') || (cp >= 0x0660 && cp <= 0x0669) || (cp >= 0x06F0 && cp <= 0x06F9);
}

bool IsSpace(char32_t cp) {
    return cp == ' ' || cp == '\t' || cp == 0xA0 || (cp >= 0x2000 && cp <= 0x200B) || cp == 0x3000;
}

// Punctuation that closes a sentence or a clause: after a number or a name it still ends the
// right-to-left sentence, at its left end.
bool ClosesSentence(char32_t cp) {
    switch (cp) {
        case '.':
        case ',':
        case '!':
        case '?':
        case ':':
        case ';':
        case 0x060C:  // Arabic comma
        case 0x061B:  // Arabic semicolon
        case 0x061F:  // Arabic question mark
        case 0x06D4:  // Arabic full stop
        case 0x2026:  // ellipsis
            return true;
        default: return false;
    }
}

// Letters of the scripts written without spaces between words.
bool IsIdeographic(char32_t cp) {
    return (cp >= 0x3040 && cp <= 0x30FF) || (cp >= 0x3400 && cp <= 0x4DBF) || (cp >= 0x4E00 && cp <= 0x9FFF) ||
           (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0x3000 && cp <= 0x303F) || (cp >= 0xFF01 && cp <= 0xFF60);
}

bool NoBreakBefore(char32_t cp) {
    switch (cp) {
        case 0x3001:
        case 0x3002:
        case 0xFF0C:
        case 0xFF0E:
        case 0xFF01:
        case 0xFF1F:
        case 0xFF1A:
        case 0xFF1B:
        case 0x30FC:
        case 0x300D:
        case 0x300F:
        case 0x3011:
        case 0xFF09:
        case 0x3009:
        case 0x300B:
        case 0x30FB:
        case 0x3041:
        case 0x3043:
        case 0x3045:
        case 0x3047:
        case 0x3049:
        case 0x3063:
        case 0x3083:
        case 0x3085:
        case 0x3087:
        case 0x308E:
        case 0x30A1:
        case 0x30A3:
        case 0x30A5:
        case 0x30A7:
        case 0x30A9:
        case 0x30C3:
        case 0x30E3:
        case 0x30E5:
        case 0x30E7:
        case 0x30EE:
        case 0x30F5:
        case 0x30F6:
        case ')':
        case ']':
        case '}':
        case '.':
        case ',':
        case '!':
        case '?':
        case ':':
        case ';':
        case '%': return true;
        default: return false;
    }
}

// Katakana letters with the long vowel mark and the iteration marks (the middle dot separates words).
bool IsKatakana(char32_t cp) { return cp >= 0x30A1 && cp <= 0x30FF && cp != 0x30FB; }

bool NoBreakAfter(char32_t cp) {
    return cp == 0x300C || cp == 0x300E || cp == 0x3010 || cp == 0xFF08 || cp == 0x3008 || cp == 0x300A || cp == '(' ||
           cp == '[' || cp == '{';
}

}  // namespace

bool MayBreakBetween(char32_t before, char32_t after) {
    if (!IsIdeographic(before) && !IsIdeographic(after)) return false;
    if (IsKatakana(before) && IsKatakana(after)) return false;
    return !NoBreakBefore(after) && !NoBreakAfter(before);
}

bool IsShortLine(std::string_view line) {
    int letters = 0;
    for (std::size_t i = 0; i < line.size();)
        if (!IsNeutral(NextCodePoint(line, i)) && ++letters > 2) return false;
    return true;
}

char32_t NextCodePoint(std::string_view utf8, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(utf8[k]); };
    const unsigned char lead = byte(i);
    const std::size_t length = CodePointLength(utf8, i);
    char32_t cp = lead < 0x80 ? lead : lead < 0xE0 ? lead & 0x1F : lead < 0xF0 ? lead & 0x0F : lead & 0x07;
    for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (byte(i + k) & 0x3F);
    const bool wellFormed = (lead < 0x80 && length == 1) || (lead >= 0xC0 && lead < 0xE0 && length == 2) ||
                            (lead >= 0xE0 && lead < 0xF0 && length == 3) ||
                            (lead >= 0xF0 && lead < 0xF8 && length == 4);
    i += length;
    return wellFormed ? cp : 0xFFFD;
}

bool IsRightToLeftLetter(char32_t cp) {
    if ((cp >= 0x0660 && cp <= 0x066C) || (cp >= 0x06F0 && cp <= 0x06F9)) return false;  // digits, their signs
    if (cp >= 0x060C && cp <= 0x061F && cp != 0x061D && cp != 0x061E) return false;      // Arabic punctuation
    if (cp == 0x06D4) return false;
    return (cp >= 0x0590 && cp <= 0x08FF) || (cp >= 0xFB1D && cp <= 0xFDFF) || (cp >= 0xFE70 && cp <= 0xFEFF);
}

bool IsNeutral(char32_t cp) {
    if (cp >= '0' && cp <= '9') return false;
    if (cp < 0x80) return !((cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z'));
    if ((cp >= 0x0660 && cp <= 0x0669) || (cp >= 0x06F0 && cp <= 0x06F9)) return false;
    if (IsRightToLeftLetter(cp)) return false;
    if ((cp >= 0x060C && cp <= 0x061F) || (cp >= 0x066A && cp <= 0x066C)) return true;  // Arabic signs
    if (cp == 0x06D4) return true;
    if (cp <= 0xBF || cp == 0xD7 || cp == 0xF7 || cp == 0xFFFD) return true;
    if ((cp >= 0x2000 && cp <= 0x2BFF) || (cp >= 0x3000 && cp <= 0x303F) || (cp >= 0xFF01 && cp <= 0xFF0F)) return true;
    return false;
}

std::vector<TextRun> VisualRuns(std::string_view line) {
    struct Char {
        std::size_t begin;
        char32_t cp;
        Direction direction;
    };
    std::vector<Char> chars;
    for (std::size_t i = 0; i < line.size();) {
        const std::size_t begin = i;
        const char32_t cp = NextCodePoint(line, i);
        chars.push_back({begin, cp, DirectionOf(cp)});
    }
    // Each stretch of neutrals is settled at once, from the characters on either side of it.
    for (std::size_t k = 0; k < chars.size();) {
        if (chars[k].direction != Direction::Neutral) {
            ++k;
            continue;
        }
        std::size_t end = k;
        while (end < chars.size() && chars[end].direction == Direction::Neutral) ++end;
        const Direction before = k > 0 ? chars[k - 1].direction : Direction::Right;
        const Direction after = end < chars.size() ? chars[end].direction : Direction::Right;
        // Between two left-to-right pieces the signs join them into one, except where a number stands on
        // a side: two numbers join only through one sign between their digits ("1,250", "0:32"), a word
        // and a number through one space at most ("Orvane 2", "No. 3"); otherwise ("0:32, 2",
        // "Piano - 511") each number keeps to its own place in the right-to-left sentence.
        bool joins = before == Direction::Left && after == Direction::Left;
        if (joins) {
            const bool digitBefore = IsDigit(chars[k - 1].cp), digitAfter = IsDigit(chars[end].cp);
            std::size_t spaces = 0;
            for (std::size_t j = k; j < end; ++j) spaces += IsSpace(chars[j].cp) ? 1 : 0;
            if (digitBefore && digitAfter)
                joins = end - k == 1 && spaces == 0;
            else if (digitBefore || digitAfter)
                joins = spaces <= 1;
        }
        if (joins) {
            for (std::size_t j = k; j < end; ++j) chars[j].direction = Direction::Left;
        } else {
            for (std::size_t j = k; j < end; ++j) chars[j].direction = Direction::Right;
            // Signs touching a left-to-right word: the ones after it up to a space or a sentence's
            // closing punctuation, the ones before it back to a space.
            if (before == Direction::Left)
                for (std::size_t j = k; j < end && !IsSpace(chars[j].cp) && !ClosesSentence(chars[j].cp); ++j)
                    chars[j].direction = Direction::Left;
            if (after == Direction::Left)
                for (std::size_t j = end; j > k && !IsSpace(chars[j - 1].cp); --j)
                    chars[j - 1].direction = Direction::Left;
        }
        k = end;
    }
    std::vector<TextRun> runs;
    for (std::size_t k = 0; k < chars.size();) {
        std::size_t end = k + 1;
        while (end < chars.size() && chars[end].direction == chars[k].direction) ++end;
        const std::size_t to = end < chars.size() ? chars[end].begin : line.size();
        runs.push_back({line.substr(chars[k].begin, to - chars[k].begin), chars[k].direction == Direction::Right});
        k = end;
    }
    // The first run of a right-to-left line is its rightmost.
    std::reverse(runs.begin(), runs.end());
    return runs;
}

}  // namespace Engine
