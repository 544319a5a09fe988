#pragma once
// The menus' drawn art: flat icons made of filled polygons (no textures, so they draw the same in every
// renderer and scale to any size), the screens' vertical gradient backdrop and their entrance slide.

#include <cstdint>
#include <vector>

#include "engine/draw_list.h"
#include "ui/widget.h"

namespace Kesto::Orvane {

enum class MenuIconKind : std::uint8_t {
    Heart,
    Diamond,
    Star,
    Crown,
    Home,
    List,
    Trophy,
    Gear,
    Lock,
    Play,
    Speaker,   // sound
    Globe,     // language
    Share,     // three linked dots
    Person,    // a social page to follow
    Info,      // "i" in a ring
    Contrast,  // a ring half filled
    Flash,     // a lightning bolt struck through: calm effects
    TextSize,  // a large and a small "A"
};

// An icon filling the widget's rectangle in `color`.
class MenuIcon final : public Ui::Widget {
public:
    MenuIconKind kind = MenuIconKind::Star;
    Engine::Color color = Engine::Color::White();

    void Draw(Engine::DrawContext& context) override;

private:
    // Unit-space polygons (centre first, then the outline), built on first draw; buffers reused.
    std::vector<std::vector<Engine::Vec2>> outlines;
    std::vector<Engine::Vertex> vertices;
    std::vector<std::uint32_t> indices;
    MenuIconKind builtKind = MenuIconKind::Star;
    bool outlinesBuilt = false;
};

// A rectangle shaded from `top` to `bottom`.
class GradientBackdrop final : public Ui::Widget {
public:
    Engine::Color top = Engine::Color::Rgba8(11, 16, 38);
    Engine::Color bottom = Engine::Color::Rgba8(43, 16, 85);

    void Draw(Engine::DrawContext& context) override;
};

// Slides a screen's body in from one side (`fromSide` -1: from the left, 1: from the right) while it
// fades in.
void SlideIn(Engine::Node* body, float fromSide);

}  // namespace Kesto::Orvane
