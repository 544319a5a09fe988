#pragma once
// Handed to Component::Draw: the node being drawn, its camera and the frame's draw list, with helpers
// that place sprites, rectangles and text in the node's world space.

#include <string_view>

#include "engine/camera.h"
#include "engine/draw_list.h"
#include "engine/graphics.h"
#include "engine/types.h"

namespace Engine {

class Node;

class DrawContext {
public:
    DrawContext(DrawList& drawList, const Camera& camera, const Node& node, IGraphics* graphics)
        : list(&drawList), cam(&camera), current(&node), gfx(graphics) {}

    DrawList& List() const { return *list; }
    const Camera& GetCamera() const { return *cam; }
    const Node& CurrentNode() const { return *current; }
    IGraphics* Graphics() const { return gfx; }
    // Alpha of the current node including its parents' fades.
    float Alpha() const;

    // A textured (or, with texture 0, solid) rectangle of `size` world units around the node's position
    // offset by `offset`, with `pivot` in [0,1]^2 (0.5, 0.5 = centred; 0, 0 = the corner with the
    // smallest world coordinates), scaled and rotated by the node; the texture's top is up on screen.
    // Colours are multiplied by Alpha().
    void Sprite(TextureId texture, Vec2 size, Color color, Vec2 pivot = {0.5f, 0.5f}, Vec2 offset = {},
                Rect uv = {0, 0, 1, 1});
    // A world-space axis-aligned rectangle (ignores the node's transform).
    void WorldRect(const Rect& worldRect, Color color, TextureId texture = 0, Rect uv = {0, 0, 1, 1});
    // Text aligned in a box of `size` world units around the node; `fontSize` in world units (pixels on
    // the UI camera), scaled by the node. The box is axis-aligned on the screen (rotation is ignored).
    void Text(std::string_view utf8, Vec2 size, FontId font, float fontSize, Color color, TextAlign align,
              Vec2 pivot = {0.5f, 0.5f}, Vec2 offset = {});

    void SetNode(const Node& node) { current = &node; }
    void SetCamera(const Camera& camera) { cam = &camera; }

private:
    DrawList* list;
    const Camera* cam;
    const Node* current;
    IGraphics* gfx;
};

}  // namespace Engine
