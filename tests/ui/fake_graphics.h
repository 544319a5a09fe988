#pragma once
// A graphics stand-in with a fixed glyph metric: every code point is half the font size wide, a line is
// one font size high, and wrapping breaks greedily at spaces. Enough to check layout decisions exactly.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "engine/graphics.h"

namespace UiTest {

class FakeGraphics : public Engine::IGraphics {
public:
    Engine::TextureInfo LoadTexture(const std::filesystem::path&) override { return {1, 64, 64}; }
    Engine::TextureInfo CreateTexture(int width, int height, const std::uint8_t*) override {
        return {2, width, height};
    }
    Engine::FontId LoadFont(const std::filesystem::path&, int) override { return ++lastFont; }
    void SetDefaultFont(Engine::FontId font) override { defaultFont = font; }
    void Render(const Engine::DrawList&) override {}

    static float Glyphs(std::string_view s) {
        float n = 0;
        for (unsigned char c : s) n += (c & 0xC0) != 0x80;
        return n;
    }

    Engine::Vec2 MeasureText(Engine::FontId, float size, std::string_view text, float wrapWidth) override {
        const float glyph = size * 0.5f;
        float widest = 0.0f;
        int lines = 0;
        std::size_t start = 0;
        while (start <= text.size()) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            const std::string_view paragraph = text.substr(start, end - start);
            ++lines;
            if (wrapWidth <= 0.0f) {
                widest = std::max(widest, Glyphs(paragraph) * glyph);
            } else {
                float line = 0.0f;
                std::size_t w = 0;
                while (w <= paragraph.size()) {
                    const std::size_t next = std::min(paragraph.find(' ', w), paragraph.size());
                    const float word = Glyphs(paragraph.substr(w, next - w)) * glyph;
                    const float with = line == 0.0f ? word : line + glyph + word;
                    if (line > 0.0f && with > wrapWidth) {
                        widest = std::max(widest, line);
                        ++lines;
                        line = word;
                    } else {
                        line = with;
                    }
                    w = next + 1;
                }
                widest = std::max(widest, line);
            }
            start = end + 1;
        }
        return {widest, static_cast<float>(lines) * size};
    }

    bool TextTimeSpent() const override { return textTimeSpent; }

    bool textTimeSpent = false;  // what TextTimeSpent answers
    Engine::FontId lastFont = 10;
    Engine::FontId defaultFont = 0;
};

}  // namespace UiTest
