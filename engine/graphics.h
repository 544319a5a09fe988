#pragma once
// What the engine and the UI need from the platform's graphics: textures and fonts by file, text
// measurement, and rendering a finished draw list. platform/sdl implements it over SDL_Renderer,
// SDL_image and SDL_ttf; platform/headless answers from file headers and a fixed glyph metric.

#include <filesystem>
#include <string_view>

#include "engine/draw_list.h"
#include "engine/types.h"

namespace Engine {

struct TextureInfo {
    TextureId id = 0;  // 0: failed to load
    int width = 0;
    int height = 0;
};

class IGraphics {
public:
    virtual ~IGraphics() = default;
    // Loads (once; later calls return the same texture) an image file; id 0 and a log line on failure.
    virtual TextureInfo LoadTexture(const std::filesystem::path& file) = 0;
    // A texture from tightly packed RGBA8 pixels (generated art, glyph atlases).
    virtual TextureInfo CreateTexture(int width, int height, const std::uint8_t* rgba) = 0;
    // Loads a font face (index for .ttc collections); 0 on failure.
    virtual FontId LoadFont(const std::filesystem::path& file, int faceIndex = 0) = 0;
    // Replaces the font used for FontId 0.
    virtual void SetDefaultFont(FontId font) = 0;
    // Size in pixels of `utf8` laid out on one line (or wrapped at `wrapWidth` when > 0).
    virtual Vec2 MeasureText(FontId font, float size, std::string_view utf8, float wrapWidth = 0.0f) = 0;
    // Draws the frame (the platform scales the reference screen to the window) and presents it.
    virtual void Render(const DrawList& list) = 0;
    // Whether the frame being made has spent the time it gives to text: a text not measured before that
    // is fading in may leave its layout to a later frame (its fade draws that frame). Platforms without
    // such a budget never answer yes.
    virtual bool TextTimeSpent() const { return false; }
};

}  // namespace Engine
