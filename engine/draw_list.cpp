#include "engine/draw_list.h"

namespace Engine {

void DrawList::Clear() {
    commands.clear();
    vertices.clear();
    indices.clear();
    textBuffer.clear();
}

void DrawList::AddTriangles(TextureId texture, const Vertex* newVertices, std::size_t vertexCount,
                            const std::uint32_t* triangleIndices, std::size_t indexCount) {
    if (vertexCount == 0 || indexCount < 3) return;
    indexCount -= indexCount % 3;
    const auto base = static_cast<std::uint32_t>(vertices.size());
    for (std::size_t i = 0; i < indexCount; ++i)
        if (triangleIndices[i] >= vertexCount) return;  // a bad index would read another shape's vertices
    vertices.insert(vertices.end(), newVertices, newVertices + vertexCount);
    const auto firstIndex = static_cast<std::uint32_t>(indices.size());
    for (std::size_t i = 0; i < indexCount; ++i) indices.push_back(base + triangleIndices[i]);
    // Consecutive geometry with one texture is one command.
    if (!commands.empty()) {
        DrawCommand& last = commands.back();
        if (last.kind == DrawCommand::Kind::Geometry && last.texture == texture &&
            last.firstIndex + last.indexCount == firstIndex) {
            last.indexCount += static_cast<std::uint32_t>(indexCount);
            return;
        }
    }
    DrawCommand command;
    command.kind = DrawCommand::Kind::Geometry;
    command.texture = texture;
    command.firstIndex = firstIndex;
    command.indexCount = static_cast<std::uint32_t>(indexCount);
    commands.push_back(command);
}

void DrawList::AddQuad(TextureId texture, const Vec2 corners[4], const Rect& uv, Color color) {
    const Vertex quad[4] = {
        {corners[0], color, {uv.x, uv.y}},
        {corners[1], color, {uv.x + uv.w, uv.y}},
        {corners[2], color, {uv.x + uv.w, uv.y + uv.h}},
        {corners[3], color, {uv.x, uv.y + uv.h}},
    };
    static constexpr std::uint32_t QUAD_INDICES[6] = {0, 1, 2, 0, 2, 3};
    AddTriangles(texture, quad, 4, QUAD_INDICES, 6);
}

void DrawList::AddRect(const Rect& rect, Color color) {
    const Vec2 corners[4] = {
        {rect.x, rect.y}, {rect.x + rect.w, rect.y}, {rect.x + rect.w, rect.y + rect.h}, {rect.x, rect.y + rect.h}};
    AddQuad(0, corners, {0, 0, 1, 1}, color);
}

void DrawList::AddText(std::string_view utf8, const Rect& box, FontId font, float size, Color color, TextAlign align,
                       bool wrap) {
    if (utf8.empty()) return;
    DrawCommand command;
    command.kind = DrawCommand::Kind::Text;
    command.textOffset = static_cast<std::uint32_t>(textBuffer.size());
    command.textLength = static_cast<std::uint32_t>(utf8.size());
    command.font = font;
    command.fontSize = size;
    command.color = color;
    command.align = align;
    command.rect = box;
    command.wrap = wrap;
    textBuffer.append(utf8);
    commands.push_back(command);
}

void DrawList::PushClip(const Rect& rect) {
    DrawCommand command;
    command.kind = DrawCommand::Kind::PushClip;
    command.rect = rect;
    commands.push_back(command);
}

void DrawList::PopClip() {
    DrawCommand command;
    command.kind = DrawCommand::Kind::PopClip;
    commands.push_back(command);
}

}  // namespace Engine
