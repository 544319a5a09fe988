#pragma once
// The frame's draw list: everything to draw, in order, in reference-screen pixels (1080 x 1920, origin
// top-left, y down). The world fills it every frame from the active nodes' Draw hooks; the platform's
// renderer turns it into pixels (SDL) or keeps it for tests to inspect (headless). Buffers are reused
// from frame to frame, so a steady frame allocates nothing.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/camera.h"
#include "engine/types.h"

namespace Engine {

using TextureId = std::uint32_t;  // 0: none (solid colour)
using FontId = std::uint32_t;     // 0: the current default font

struct Vertex {
    Vec2 position;
    Color color;
    Vec2 uv;
    bool operator==(const Vertex&) const = default;
};

enum class TextAlign : std::uint8_t { Left, Center, Right };

struct DrawCommand {
    enum class Kind : std::uint8_t { Geometry, Text, PushClip, PopClip };
    Kind kind = Kind::Geometry;
    TextureId texture = 0;
    std::uint32_t firstIndex = 0;  // Geometry: into indices
    std::uint32_t indexCount = 0;
    std::uint32_t textOffset = 0;  // Text: into textBuffer
    std::uint32_t textLength = 0;
    FontId font = 0;
    float fontSize = 0.0f;  // pixels
    Color color;
    TextAlign align = TextAlign::Left;
    Rect rect;         // Text: layout box (wraps at rect.w when > 0 and `wrap`); Clip: clip rectangle
    bool wrap = true;  // Text: false for a single line, never broken however narrow its box
    bool operator==(const DrawCommand&) const = default;
};

class DrawList {
public:
    void Clear();
    void AddQuad(TextureId texture, const Vec2 corners[4], const Rect& uv, Color color);
    void AddRect(const Rect& rect, Color color);  // solid, axis-aligned
    void AddTriangles(TextureId texture, const Vertex* vertices, std::size_t vertexCount,
                      const std::uint32_t* triangleIndices, std::size_t indexCount);
    void AddText(std::string_view utf8, const Rect& box, FontId font, float size, Color color, TextAlign align,
                 bool wrap = true);
    void PushClip(const Rect& rect);
    void PopClip();

    const std::vector<DrawCommand>& Commands() const { return commands; }
    const std::vector<Vertex>& Vertices() const { return vertices; }
    const std::vector<std::uint32_t>& Indices() const { return indices; }
    std::string_view Text(const DrawCommand& command) const {
        return std::string_view(textBuffer).substr(command.textOffset, command.textLength);
    }
    Color clearColor = Color::Black();
    // The same frame: the same commands, geometry, text and clear colour (a renderer may skip drawing it).
    bool operator==(const DrawList&) const = default;

private:
    std::vector<DrawCommand> commands;
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;
    std::string textBuffer;
};

}  // namespace Engine
