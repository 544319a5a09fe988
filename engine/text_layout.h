#pragma once
// Line breaking shared by both platforms, so a headless measurement breaks lines where the desktop
// renderer does: explicit '\n' ends a line; with a wrap width, lines break greedily at spaces and a word
// wider than the width is broken between code points. `widthOf(std::string_view)` measures one line.

#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// Byte length of the UTF-8 code point that starts at utf8[i].
inline std::size_t CodePointLength(std::string_view utf8, std::size_t i) {
    std::size_t n = 1;
    while (i + n < utf8.size() && (static_cast<unsigned char>(utf8[i + n]) & 0xC0) == 0x80) ++n;
    return n;
}

template <typename WidthOf>
std::vector<std::string> LayoutLines(std::string_view utf8, float wrapWidth, WidthOf&& widthOf) {
    std::vector<std::string> lines;
    if (utf8.empty()) return lines;
    const auto fits = [&](std::string_view text) { return wrapWidth <= 0.0f || widthOf(text) <= wrapWidth; };

    std::size_t paragraphStart = 0;
    while (paragraphStart <= utf8.size()) {
        std::size_t paragraphEnd = utf8.find('\n', paragraphStart);
        if (paragraphEnd == std::string_view::npos) paragraphEnd = utf8.size();
        const std::string_view paragraph = utf8.substr(paragraphStart, paragraphEnd - paragraphStart);
        if (wrapWidth <= 0.0f) {
            lines.emplace_back(paragraph);
            paragraphStart = paragraphEnd + 1;
            continue;
        }

        std::string line;
        bool lineStarted = false;
        std::size_t wordStart = 0;
        while (wordStart <= paragraph.size()) {
            std::size_t wordEnd = paragraph.find(' ', wordStart);
            if (wordEnd == std::string_view::npos) wordEnd = paragraph.size();
            std::string_view word = paragraph.substr(wordStart, wordEnd - wordStart);

            std::string candidate = lineStarted ? line + " " + std::string(word) : std::string(word);
            if (fits(candidate)) {
                line = std::move(candidate);
                lineStarted = true;
            } else {
                if (lineStarted) lines.push_back(line);
                lineStarted = true;
                while (!fits(word)) {
                    std::size_t cut = 0;
                    std::size_t next = CodePointLength(word, 0);
                    while (fits(word.substr(0, next))) {
                        cut = next;
                        if (next >= word.size()) break;
                        next += CodePointLength(word, next);
                    }
                    if (cut == 0) cut = CodePointLength(word, 0);  // not one code point fits: one a line
                    lines.emplace_back(word.substr(0, cut));
                    word.remove_prefix(cut);
                }
                line = std::string(word);
            }
            wordStart = wordEnd + 1;
        }
        lines.push_back(line);
        paragraphStart = paragraphEnd + 1;
    }
    return lines;
}

}  // namespace Engine
