#pragma once
// A recording IGraphics for headless runs: textures and fonts get ids without any pixels, image sizes
// come from the file header (PNG), text is measured with a fixed metric, and every rendered draw list
// is copied so tests can look at what the player would have seen.
//
// Metric: every code point advances HALF_EM x size, a line is LINE_EM x size high; wrapping breaks at
// spaces (a word wider than the wrap width is broken between code points).

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/graphics.h"

namespace Headless {

class Graphics final : public Engine::IGraphics {
public:
    static constexpr float HALF_EM = 0.5f;
    static constexpr float LINE_EM = 1.25f;

    Engine::TextureInfo LoadTexture(const std::filesystem::path& file) override;
    Engine::TextureInfo CreateTexture(int width, int height, const std::uint8_t* rgba) override;
    Engine::FontId LoadFont(const std::filesystem::path& file, int faceIndex = 0) override;
    void SetDefaultFont(Engine::FontId font) override { defaultFont = font; }
    Engine::Vec2 MeasureText(Engine::FontId font, float size, std::string_view utf8, float wrapWidth = 0.0f) override;
    // Keeps a copy of the list as the last frame.
    void Render(const Engine::DrawList& list) override;

    const Engine::DrawList& LastFrame() const { return lastFrame; }
    std::uint64_t FramesRendered() const { return framesRendered; }
    Engine::FontId DefaultFont() const { return defaultFont; }
    // Every text drawn in the last frame, in draw order.
    std::vector<std::string> TextsOfLastFrame() const;
    // True when the last frame drew text containing `fragment`.
    bool LastFrameShowsText(std::string_view fragment) const;

    // The lines `utf8` breaks into under the fixed metric (shared by MeasureText and tests).
    static std::vector<std::string> LayoutLines(float size, std::string_view utf8, float wrapWidth);

private:
    Engine::DrawList lastFrame;
    std::uint64_t framesRendered = 0;
    std::map<std::filesystem::path, Engine::TextureInfo> texturesByFile;
    std::map<std::pair<std::filesystem::path, int>, Engine::FontId> fontsByFile;
    Engine::TextureId nextTexture = 1;
    Engine::FontId nextFont = 1;
    Engine::FontId defaultFont = 0;
};

}  // namespace Headless
