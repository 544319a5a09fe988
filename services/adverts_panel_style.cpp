#include "services/adverts_panel_style.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/graphics.h"
#include "engine/service.h"
#include "engine/world.h"
#include "ui/localization.h"

namespace Kesto::Utils::PanelStyle {
namespace {

constexpr int FACE_SIZE = 128;
constexpr float FACE_RADIUS = 48.0f;
constexpr int SMALL_FACE_SIZE = 48;
constexpr float SMALL_FACE_RADIUS = 16.0f;

// RGBA8 pixels of a white `size` x `size` square with anti-aliased corners of `radius`.
std::vector<std::uint8_t> RoundedPixels(int size, float radius) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size * size * 4), 255);
    const auto extent = static_cast<float>(size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Distance outside the rounded square, for an anti-aliased edge.
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            const float cx = std::clamp(px, radius, extent - radius);
            const float cy = std::clamp(py, radius, extent - radius);
            const float d = std::hypot(px - cx, py - cy) - radius;
            const float coverage = std::clamp(0.5f - d, 0.0f, 1.0f);
            pixels[static_cast<std::size_t>((y * size + x) * 4 + 3)] =
                static_cast<std::uint8_t>(std::lround(coverage * 255.0f));
        }
    }
    return pixels;
}

// The world's rounded face texture, made on first use.
constexpr int STAR_SIZE = 128;

// Whether (x, y) lies inside the five-pointed star of outer radius 1 centred on the origin, point up.
// Its ten corners are worked out once: the star's texture asks about 260,000 points.
bool InStar(float x, float y) {
    struct Corners {
        float px[10], py[10];
    };
    static const Corners corners = [] {
        constexpr float PI = 3.14159265f;
        constexpr float INNER = 0.45f;
        Corners c{};
        for (int i = 0; i < 10; ++i) {
            const float angle = -PI / 2.0f + static_cast<float>(i) * PI / 5.0f;
            const float radius = i % 2 == 0 ? 1.0f : INNER;
            c.px[i] = radius * std::cos(angle);
            c.py[i] = radius * std::sin(angle);
        }
        return c;
    }();
    const float* px = corners.px;
    const float* py = corners.py;
    bool inside = false;
    for (int i = 0, j = 9; i < 10; j = i++) {
        if ((py[i] > y) != (py[j] > y) && x < (px[j] - px[i]) * (y - py[i]) / (py[j] - py[i]) + px[i]) inside = !inside;
    }
    return inside;
}

class PanelArt final : public Engine::Service<PanelArt> {
public:
    Engine::TextureInfo face;
    Engine::TextureInfo star;
    bool made = false;
    bool starMade = false;

    const Engine::TextureInfo& Star() {
        if (starMade) return star;
        starMade = true;
        Engine::IGraphics* graphics = GetWorld().Graphics();
        if (!graphics) return star;
        constexpr int SAMPLES = 4;  // per axis, for smooth edges
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(STAR_SIZE * STAR_SIZE * 4), 255);
        for (int y = 0; y < STAR_SIZE; ++y) {
            for (int x = 0; x < STAR_SIZE; ++x) {
                int hits = 0;
                for (int sy = 0; sy < SAMPLES; ++sy)
                    for (int sx = 0; sx < SAMPLES; ++sx) {
                        const float u = (static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / SAMPLES) / STAR_SIZE;
                        const float v = (static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / SAMPLES) / STAR_SIZE;
                        hits += InStar(u * 2.1f - 1.05f, v * 2.1f - 0.98f);
                    }
                pixels[static_cast<std::size_t>((y * STAR_SIZE + x) * 4 + 3)] =
                    static_cast<std::uint8_t>(hits * 255 / (SAMPLES * SAMPLES));
            }
        }
        star = graphics->CreateTexture(STAR_SIZE, STAR_SIZE, pixels.data());
        return star;
    }

    Engine::TextureInfo smallFace;
    bool smallMade = false;

    const Engine::TextureInfo& Face() {
        if (made) return face;
        made = true;
        if (Engine::IGraphics* graphics = GetWorld().Graphics())
            face = graphics->CreateTexture(FACE_SIZE, FACE_SIZE, RoundedPixels(FACE_SIZE, FACE_RADIUS).data());
        return face;
    }
    const Engine::TextureInfo& SmallFace() {
        if (smallMade) return smallFace;
        smallMade = true;
        if (Engine::IGraphics* graphics = GetWorld().Graphics())
            smallFace = graphics->CreateTexture(SMALL_FACE_SIZE, SMALL_FACE_SIZE,
                                                RoundedPixels(SMALL_FACE_SIZE, SMALL_FACE_RADIUS).data());
        return smallFace;
    }
};

}  // namespace

void Round(Ui::Sprite& sprite, Engine::Color color) {
    sprite.look.color = color;
    // Corners keep their size: large ones on large shapes, small ones on small shapes, and a shape too
    // small even for those takes the whole small face stretched.
    const float shortest = std::min(sprite.size.x, sprite.size.y);
    const bool large = shortest >= 2.0f * FACE_RADIUS;
    const Engine::TextureInfo& face = large ? PanelArt::Instance().Face() : PanelArt::Instance().SmallFace();
    if (face.id == 0) return;
    sprite.SetTexture(face);
    const float border = large ? FACE_RADIUS : SMALL_FACE_RADIUS;
    if (shortest >= 2.0f * border) sprite.look.border = {border, border, border, border};
}

Ui::Sprite& AddDim(Engine::Node& parent, Engine::Color color) {
    Engine::Node& node = parent.AddChild("Dim");
    node.transform.position = {540.0f, 960.0f};
    Ui::Sprite& dim = node.AddComponent<Ui::Sprite>();
    dim.size = {1080.0f, 1920.0f};
    dim.look.color = color;
    dim.raycastTarget = true;
    return dim;
}

Ui::Sprite& AddCard(Engine::Node& parent, std::string name, Engine::Vec2 position, Engine::Vec2 size,
                    Engine::Color color) {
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

Ui::Sprite& AddStar(Engine::Node& parent, std::string name, Engine::Vec2 position, float size, Engine::Color color) {
    Engine::Node& node = parent.AddChild(std::move(name));
    node.transform.position = position;
    Ui::Sprite& star = node.AddComponent<Ui::Sprite>();
    star.size = {size, size};
    star.look.color = color;
    const Engine::TextureInfo& texture = PanelArt::Instance().Star();
    if (texture.id != 0) star.SetTexture(texture);
    return star;
}

void SetCaptionKey(Ui::Button& button, const char* key) {
    if (Ui::Label* caption = button.GetNode().GetComponentInChildren<Ui::Label>()) caption->SetKey(key);
}

Ui::Button& AddKeyButton(Engine::Node& parent, std::string name, Engine::Vec2 position, Engine::Vec2 size,
                         const char* key, Engine::Color face) {
    Ui::Button& button = AddButton(parent, std::move(name), position, size, "", face);
    if (Ui::Label* caption = button.GetNode().GetComponentInChildren<Ui::Label>()) {
        caption->shrinkToFit = true;
        caption->SetKey(key);
    }
    return button;
}

std::string LocalizedWith(const char* key, const std::string& value) {
    std::string text = Ui::Localization::Instance().Get(key);
    const auto at = text.find("{0}");
    if (at != std::string::npos) text.replace(at, 3, value);
    return text;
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
    // The caption keeps clear of the rounded ends: 20 from each at least, more on a tall button.
    const float margin = std::max(40.0f, size.y * 0.5f);
    Ui::Label& label =
        AddText(node, "Label", {0.0f, 0.0f}, {size.x - margin, size.y - 16.0f}, std::move(caption), size.y * 0.42f);
    label.wrap = false;
    return button;
}

}  // namespace Kesto::Utils::PanelStyle
