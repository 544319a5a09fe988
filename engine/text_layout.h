#pragma once
// Text layout shared by both platforms, so a headless measurement lays text out as the desktop
// renderer does.
//
// - Line breaking: explicit '\n' ends a line; with a wrap width, lines break greedily at spaces and
//   between Chinese and Japanese letters (MayBreakBetween), and a word wider than the width is broken
//   between code points. A last line of one or two letters takes pieces of the line before it. `widthOf(std::string_view)` measures one
//   line.
// - Direction: a line of right-to-left text is cut into runs in drawing order (VisualRuns).
// - Fonts: a line is cut into pieces, each drawn in one font that has its letters (LinePieces), so a
//   Latin name inside Arabic text is drawn in a Latin font instead of as empty boxes.

#include <algorithm>
#include <cstdint>
#include <cstddef>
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

// The code point of `utf8` at `i` (advanced past it); U+FFFD for a malformed sequence.
char32_t NextCodePoint(std::string_view utf8, std::size_t& i);

// Whether a code point has no direction of its own: spaces, digits' separators, punctuation, symbols.
// Letters and digits have one (digits, Arabic-Indic ones included, run left to right).
bool IsNeutral(char32_t cp);
// Whether a code point belongs to a right-to-left script (Hebrew, Arabic).
bool IsRightToLeftLetter(char32_t cp);

// A line of a right-to-left text cut into runs, in drawing order from left to right: letters of a
// right-to-left script run right to left, while numbers and left-to-right letters keep their own order
// ("36" stays "36" in an Arabic sentence, "/root" stays "/root"). Signs between two left-to-right
// characters go with them, and so do signs touching a left-to-right word without a space between
// (a path's slashes, brackets around a name, the percent sign after a number), except a sentence's
// closing punctuation; spaces and every other sign run right to left.
struct TextRun {
    std::string_view text;
    bool rightToLeft = false;
    bool operator==(const TextRun&) const = default;
};
std::vector<TextRun> VisualRuns(std::string_view line);

// A piece of a line drawn in one font and one direction.
struct TextPiece {
    std::string_view text;
    std::uint32_t font = 0;
    bool rightToLeft = false;  // part of a right-to-left run
    bool operator==(const TextPiece&) const = default;
};

// Cuts a line into pieces in drawing order, left to right. A right-to-left line (`rightToLeft`) is
// first cut into VisualRuns; every run is then cut where the font changes, the pieces of a
// right-to-left run taking their places from right to left. `fontOf(cp, current)` names the font that
// draws code point cp, `current` being the font of the piece it would continue (0 at a run's start).
template <typename FontOf>
std::vector<TextPiece> LinePieces(std::string_view line, bool rightToLeft, FontOf&& fontOf) {
    std::vector<TextPiece> pieces;
    const auto cut = [&](std::string_view run, bool runRightToLeft) {
        const std::size_t first = pieces.size();
        std::uint32_t current = 0;
        std::size_t start = 0;
        for (std::size_t i = 0; i < run.size();) {
            const std::size_t at = i;
            const std::uint32_t font = fontOf(NextCodePoint(run, i), current);
            if (at > 0 && font != current) {
                pieces.push_back({run.substr(start, at - start), current, runRightToLeft});
                start = at;
            }
            current = font;
        }
        if (!run.empty()) pieces.push_back({run.substr(start), current, runRightToLeft});
        if (runRightToLeft) std::reverse(pieces.begin() + static_cast<std::ptrdiff_t>(first), pieces.end());
    };
    if (!rightToLeft) {
        cut(line, false);
    } else {
        for (const TextRun& run : VisualRuns(line)) cut(run.text, run.rightToLeft);
    }
    return pieces;
}

// Whether a line may break between two code points written one after the other without a space:
// around Chinese and Japanese letters, except before closing punctuation, a small kana or the long
// vowel mark, after an opening bracket, and inside a run of katakana (a word written in katakana
// stays whole).
bool MayBreakBetween(char32_t before, char32_t after);

// Whether a line holds at most two letters or digits (signs and spaces not counted).
bool IsShortLine(std::string_view line);

template <typename WidthOf>
std::vector<std::string> LayoutLines(std::string_view utf8, float wrapWidth, WidthOf&& widthOf) {
    std::vector<std::string> lines;
    if (utf8.empty()) return lines;
    const auto fits = [&](std::string_view text) { return wrapWidth <= 0.0f || widthOf(text) <= wrapWidth; };

    // A piece between two break opportunities; `spaced`: the space before it is dropped at a break.
    struct Segment {
        std::string_view text;
        bool spaced;
    };
    std::vector<Segment> segments;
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

        segments.clear();
        for (std::size_t wordStart = 0; wordStart <= paragraph.size();) {
            std::size_t wordEnd = paragraph.find(' ', wordStart);
            if (wordEnd == std::string_view::npos) wordEnd = paragraph.size();
            const std::string_view word = paragraph.substr(wordStart, wordEnd - wordStart);
            std::size_t pieceStart = 0;
            char32_t previous = 0;
            for (std::size_t i = 0; i < word.size();) {
                const std::size_t at = i;
                const char32_t cp = NextCodePoint(word, i);
                if (at > 0 && MayBreakBetween(previous, cp)) {
                    segments.push_back({word.substr(pieceStart, at - pieceStart), pieceStart == 0 && wordStart > 0});
                    pieceStart = at;
                }
                previous = cp;
            }
            segments.push_back({word.substr(pieceStart), pieceStart == 0 && wordStart > 0});
            wordStart = wordEnd + 1;
        }

        // Each line of the paragraph as the segments [first, last) it holds; `whole` when no word of
        // it was broken between code points.
        struct Span {
            std::size_t first, last;
            bool whole;
        };
        std::vector<Span> spans;
        const auto join = [&](std::size_t first, std::size_t last) {
            std::string text;
            for (std::size_t k = first; k < last; ++k)
                text += (k > first && segments[k].spaced ? " " : "") + std::string(segments[k].text);
            return text;
        };
        std::string line;
        bool lineStarted = false;
        std::size_t lineFirst = 0;
        bool lineWhole = true;
        for (std::size_t s = 0; s < segments.size(); ++s) {
            std::string_view word = segments[s].text;
            std::string candidate =
                lineStarted ? line + (segments[s].spaced ? " " : "") + std::string(word) : std::string(word);
            if (fits(candidate)) {
                if (!lineStarted) lineFirst = s, lineWhole = true;
                line = std::move(candidate);
                lineStarted = true;
                continue;
            }
            if (lineStarted) {
                lines.push_back(line);
                spans.push_back({lineFirst, s, lineWhole});
            }
            lineStarted = true;
            lineWhole = true;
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
                spans.push_back({s, s, false});
                word.remove_prefix(cut);
                lineWhole = false;
            }
            line = std::string(word);
            lineFirst = s;
        }
        lines.push_back(line);
        spans.push_back({lineFirst, segments.size(), lineWhole});
        // A last line of one or two letters left by an earlier line that could break sooner: pieces of
        // the line before move down while the last line stays no wider than it, which balances the two.
        if (spans.size() >= 2) {
            Span& last = spans.back();
            Span& before = spans[spans.size() - 2];
            if (last.whole && before.whole && before.last == last.first && IsShortLine(lines.back())) {
                while (before.last - before.first >= 2) {
                    const std::string down = join(before.last - 1, last.last);
                    const std::string up = join(before.first, before.last - 1);
                    if (!fits(down) || widthOf(std::string_view(down)) > widthOf(std::string_view(up))) break;
                    --before.last;
                    --last.first;
                    lines[lines.size() - 2] = up;
                    lines.back() = down;
                }
            }
        }
        paragraphStart = paragraphEnd + 1;
    }
    return lines;
}

}  // namespace Engine
