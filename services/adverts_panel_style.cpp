#include "services/adverts_panel_style.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/graphics.h"
#include "engine/service.h"
#include "engine/world.h"

namespace Kesto::Utils::PanelStyle {
namespace {

constexpr int FACE_SIZE = 128;
constexpr float FACE_RADIUS = 48.0f;

// The world's rounded face texture, made on first use.
class PanelArt final : public Engine::Service<PanelArt> {
public:
    Engine::TextureInfo face;
    bool made = false;

    const Engine::TextureInfo& Face() {
        if (made) return face;
        made = true;
        Engine::IGraphics* graphics = GetWorld().Graphics();
        if (!graphics) return face;
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(FACE_SIZE * FACE_SIZE * 4), 255);
        for (int y = 0; y < FACE_SIZE; ++y) {
            for (int x = 0; x < FACE_SIZE; ++x) {
                // Distance outside the rounded rectangle, for an anti-aliased edge.
                const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
                const float cx = std::clamp(px, FACE_RADIUS, FACE_SIZE - FACE_RADIUS);
                const float cy = std::clamp(py, FACE_RADIUS, FACE_SIZE - FACE_RADIUS);
                const float d = std::hypot(px - cx, py - cy) - FACE_RADIUS;
                const float coverage = std::clamp(0.5f - d, 0.0f, 1.0f);
                pixels[static_cast<std::size_t>((y * FACE_SIZE + x) * 4 + 3)] =
                    static_cast<std::uint8_t>(std::lround(coverage * 255.0f));
            }
        }
        face = graphics->CreateTexture(FACE_SIZE, FACE_SIZE, pixels.data());
        return face;
    }
};

void Round(Ui::Sprite& sprite, Engine::Color color) {
    sprite.look.color = color;
    const Engine::TextureInfo& face = PanelArt::Instance().Face();
    if (face.id == 0) return;
    sprite.SetTexture(face);
    // Corners keep their size up to half the shorter side.
    const float border = std::min({FACE_RADIUS, sprite.size.x * 0.5f, sprite.size.y * 0.5f});
    sprite.look.border = {border, border, border, border};
}

} // namespace

Ui::Sprite& AddDim(Engine::Node& parent, Engine::Color color) {
    Engine::Node& node = parent.AddChild("Dim");
    node.transform.position = {540.0f, 960.0f};
    Ui::Sprite& dim = node.AddComponent<Ui::Sprite>();
    dim.size = {1080.0f, 1920.0f};
    dim.look.color = color;
    dim.raycastTarget = true;
    return dim;
}

Ui::Sprite& AddCard(Engine::Node& parent, std::string name, Engine::Vec2 position, Engine::Vec2 size, Engine::Color color) {
    Engine::Node& node = parent.AddChild(std::move(name));
    node.transform.position = position;
    Ui::Sprite& card = node.AddComponent<Ui::Sprite>();
    card.size = size;
    card.raycastTarget = true;
    Round(card, color);
    return card;
}

Ui::Label& AddText(Engine::Node& parent, std::string name, Engine::Vec2 position, Engine::Vec2 size, std::string text,
                   float fontSize, Engine::Color color) {
    Engine::Node& node = parent.AddChild(std::move(name));
    node.transform.position = position;
    Ui::Label& label = node.AddComponent<Ui::Label>();
    label.size = size;
    label.fontSize = fontSize;
    label.color = color;
    label.wrap = true;
    label.shrinkToFit = true;
    label.SetText(std::move(text));
    return label;
}

Ui::Button& AddButton(Engine::Node& parent, std::string name, Engine::Vec2 position, Engine::Vec2 size,
                      std::string caption, Engine::Color face) {
    Engine::Node& node = parent.AddChild(std::move(name));
    node.transform.position = position;
    Ui::Sprite& sprite = node.AddComponent<Ui::Sprite>();
    sprite.size = size;
    Round(sprite, Engine::Color::White());
    Ui::Button& button = node.AddComponent<Ui::Button>();
    button.size = size;
    button.target = node.Id();
    button.normalColor = face;
    button.pressedColor = {face.r * 0.8f, face.g * 0.8f, face.b * 0.8f, face.a};
    sprite.look.color = face;
    Ui::Label& label = AddText(node, "Label", {0.0f, 0.0f}, {size.x - 40.0f, size.y - 16.0f}, std::move(caption),
                               size.y * 0.42f);
    label.wrap = false;
    return button;
}

} // namespace Kesto::Utils::PanelStyle
