#include "economy/lives_popup_style.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "economy/daily_reward.h"
#include "economy/daily_reward_popup.h"
#include "economy/lives_popup.h"
#include "economy/lucky_spin.h"
#include "engine/log.h"
#include "ui/project_constants.h"
#include "engine/world.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/localization.h"
#include "ui/navigator.h"
#include "ui/sprite.h"

namespace Kesto::Orvane::EconomyUi {

using Engine::Color;
using Engine::Vec2;

namespace {

constexpr int ROUNDED_SIZE = 96;
constexpr int ICON_SIZE = 128;

// Whether the point (x, y) of the square [-1, 1]^2 (y down) lies inside `shape`.
bool Inside(Shape shape, float x, float y) {
    switch (shape) {
        case Shape::Rounded: {
            const float r = 2.0f * EconomyArt::ROUNDED_CORNER / ROUNDED_SIZE;
            const float dx = std::max(std::fabs(x) - (1.0f - r), 0.0f);
            const float dy = std::max(std::fabs(y) - (1.0f - r), 0.0f);
            return dx * dx + dy * dy <= r * r;
        }
        case Shape::Disc: return x * x + y * y <= 1.0f;
        case Shape::Ring: {
            const float d = x * x + y * y;
            return d <= 1.0f && d >= 0.72f;
        }
        case Shape::Heart: {
            // Two lobes and the point below them.
            const float lobe = 0.46f;
            const float lx = x + 0.44f, rx = x - 0.44f, ly = y + 0.32f;
            if (lx * lx + ly * ly <= lobe * lobe || rx * rx + ly * ly <= lobe * lobe) return true;
            return y >= -0.32f && y <= 0.86f && std::fabs(x) <= 0.9f * (0.86f - y) / 1.18f;
        }
        case Shape::Diamond: {
            // A cut gem: a flat crown above a pointed pavilion.
            if (y < -0.62f || y > 0.92f) return false;
            if (y < -0.22f) return std::fabs(x) <= 0.55f + (y + 0.62f) * (0.4f / 0.4f);
            return std::fabs(x) <= 0.95f * (0.92f - y) / 1.14f;
        }
        case Shape::Lock: {
            const bool body = std::fabs(x) <= 0.7f && y >= -0.1f && y <= 0.85f;
            const float sy = y + 0.1f;
            const float d = x * x + sy * sy;
            const bool shackle = y <= -0.1f && d <= 0.5f * 0.5f && d >= 0.3f * 0.3f;
            const bool keyhole =
                x * x + (y - 0.3f) * (y - 0.3f) <= 0.12f * 0.12f || (std::fabs(x) <= 0.06f && y >= 0.3f && y <= 0.6f);
            return (body && !keyhole) || shackle;
        }
        case Shape::Pointer: {
            // A drop pointing down: a round head and a tapering point.
            const float hy = y + 0.45f;
            if (x * x + hy * hy <= 0.55f * 0.55f) return true;
            return y >= -0.45f && y <= 0.95f && std::fabs(x) <= 0.55f * (0.95f - y) / 1.4f;
        }
        case Shape::HeartEdge: {
            // The heart at 80 % of the square, and the points near it: within GROW (in the square's
            // half-widths) of a point of it, tried in twelve directions at GROW and six at half of it.
            constexpr float GROW = 0.15f, SHRINK = 0.8f;
            if (Inside(Shape::Heart, x / SHRINK, y / SHRINK)) return true;
            for (int k = 0; k < 18; ++k) {
                const bool far = k < 12;
                const float a = static_cast<float>(far ? k : 2 * (k - 12)) * 3.14159265f / 6.0f;
                const float d = far ? GROW : GROW * 0.5f;
                if (Inside(Shape::Heart, (x + d * std::cos(a)) / SHRINK, (y + d * std::sin(a)) / SHRINK)) return true;
            }
            return false;
        }
        case Shape::Video: {
            // A wide screen with rounded corners; the play sign points right inside it.
            const float r = 0.22f;
            const float dx = std::max(std::fabs(x) - (0.92f - r), 0.0f);
            const float dy = std::max(std::fabs(y) - (0.66f - r), 0.0f);
            if (dx * dx + dy * dy > r * r) return false;
            const bool play = x >= -0.26f && x <= 0.42f && std::fabs(y) <= 0.4f * (0.42f - x) / 0.68f;
            return !play;
        }
        case Shape::Check: {
            // Two thick strokes: (-0.7, 0) to (-0.2, 0.5) and (-0.2, 0.5) to (0.75, -0.55).
            auto near = [&](float ax, float ay, float bx, float by) {
                const float vx = bx - ax, vy = by - ay;
                const float t = std::clamp(((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy), 0.0f, 1.0f);
                const float px = ax + t * vx - x, py = ay + t * vy - y;
                return px * px + py * py <= 0.16f * 0.16f;
            };
            return near(-0.7f, 0.0f, -0.2f, 0.5f) || near(-0.2f, 0.5f, 0.75f, -0.55f);
        }
    }
    return false;
}

// White RGBA8 pixels of `shape`, 4 x 4 samples per pixel for smooth edges; lit a little at the top.
std::vector<std::uint8_t> ShapePixels(Shape shape, int size) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size * size) * 4);
    constexpr int SAMPLES = 4;
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            int covered = 0;
            for (int sy = 0; sy < SAMPLES; ++sy)
                for (int sx = 0; sx < SAMPLES; ++sx) {
                    const float x = ((px + (sx + 0.5f) / SAMPLES) / size) * 2.0f - 1.0f;
                    const float y = ((py + (sy + 0.5f) / SAMPLES) / size) * 2.0f - 1.0f;
                    covered += Inside(shape, x, y) ? 1 : 0;
                }
            const float shade = 1.0f - 0.18f * static_cast<float>(py) / static_cast<float>(size);
            std::uint8_t* p = &pixels[static_cast<std::size_t>(py * size + px) * 4];
            const auto value = static_cast<std::uint8_t>(std::lround(255.0f * shade));
            p[0] = p[1] = p[2] = value;
            p[3] = static_cast<std::uint8_t>(covered * 255 / (SAMPLES * SAMPLES));
        }
    }
    return pixels;
}

}  // namespace

const Engine::TextureInfo& EconomyArt::Get(Shape shape) {
    const auto index = static_cast<std::size_t>(shape);
    if (!made[index]) {
        made[index] = true;
        if (Engine::IGraphics* graphics = GetWorld().Graphics()) {
            const int size = shape == Shape::Rounded ? ROUNDED_SIZE : ICON_SIZE;
            const std::vector<std::uint8_t> pixels = ShapePixels(shape, size);
            textures[index] = graphics->CreateTexture(size, size, pixels.data());
        }
    }
    return textures[index];
}

Ui::Sprite& AddShape(Engine::Node& parent, std::string name, Shape shape, Vec2 position, Vec2 size, Color color) {
    Engine::Node& node = parent.AddChild(std::move(name));
    node.transform.position = position;
    Ui::Sprite& sprite = node.AddComponent<Ui::Sprite>();
    sprite.size = size;
    const Engine::TextureInfo& texture = EconomyArt::Instance().Get(shape);
    if (texture.id != 0) sprite.SetTexture(texture);
    if (shape == Shape::Rounded && texture.id != 0) {
        const float corner = std::min({EconomyArt::ROUNDED_CORNER, size.x * 0.5f, size.y * 0.5f});
        sprite.look.border = {corner, corner, corner, corner};
    }
    sprite.look.color = color;
    return sprite;
}

Ui::Label& AddLabel(Engine::Node& parent, std::string name, Vec2 position, Vec2 size, std::string text, float fontSize,
                    Color color) {
    Engine::Node& node = parent.AddChild(std::move(name));
    node.transform.position = position;
    Ui::Label& label = node.AddComponent<Ui::Label>();
    label.size = size;
    label.fontSize = fontSize;
    label.minFontSize = fontSize * 0.5f;
    label.shrinkToFit = true;
    label.color = color;
    label.SetText(std::move(text));
    return label;
}

namespace {

// The text of `key`, else `fallback`; "{0}" becomes `argument`.
std::string LocalizedText(const Ui::Localization& localization, const std::string& key, const std::string& fallback,
                          const std::string& argument) {
    std::string text = localization.Has(key) ? localization.Get(key) : fallback;
    if (const auto at = text.find("{0}"); at != std::string::npos) text.replace(at, 3, argument);
    return text;
}

// Keeps a label's text in the language in force (see SetLocalText).
class LocalText final : public Engine::Component {
public:
    std::string key, fallback, argument;
    Ui::Label* label = nullptr;

    void OnEnable() override {
        languageSubscription =
            Ui::Localization::Instance().languageChanged.Subscribe([this](const std::string&) { Apply(); });
        Apply();
    }
    void OnDisable() override { languageSubscription.Reset(); }
    void Apply() {
        if (label) label->SetText(LocalizedText(Ui::Localization::Instance(), key, fallback, argument));
    }

private:
    Engine::Subscription languageSubscription;
};

}  // namespace

void SetLocalText(Ui::Label& label, std::string key, std::string fallback, std::string argument) {
    label.SetText(LocalizedText(Ui::Localization::Instance(), key, fallback, argument));
    LocalText* local = label.GetNode().GetComponent<LocalText>();
    if (!local) {
        local = &label.GetNode().AddComponent<LocalText>();
        local->label = &label;
    }
    local->key = std::move(key);
    local->fallback = std::move(fallback);
    local->argument = std::move(argument);
    local->Apply();
}

Ui::Label* ChildLabel(Engine::Node& node, std::string_view name) {
    Engine::Node* child = node.Find(name);
    return child ? child->GetComponent<Ui::Label>() : nullptr;
}

Engine::Node& AddCard(Engine::Node& parent, Vec2 size, std::string_view title) {
    Engine::Node& card = parent.AddChild("Card");
    card.transform.position = {540.0f, 960.0f};
    // A touch on the card itself must not reach the screen below (the shield covers the rest).
    // The header bar is the card's top, as wide as the card: the card reaches half a bar above `size`,
    // so the bar is centred on the top edge of `size` and the content below it keeps its place.
    const float rise = HEADER_HEIGHT * 0.5f;
    Ui::Sprite& edge = AddShape(card, "Edge", Shape::Rounded, {0.0f, -rise * 0.5f},
                                {size.x + 12.0f, size.y + rise + 12.0f}, CARD_EDGE);
    edge.raycastTarget = true;
    AddShape(card, "Face", Shape::Rounded, {0.0f, -rise * 0.5f}, {size.x, size.y + rise}, CARD_TOP);
    Ui::Sprite& header =
        AddShape(card, "Header", Shape::Rounded, {0.0f, -size.y * 0.5f}, {size.x, HEADER_HEIGHT}, PINK);
    if (header.look.textureSize.y > 0.0f) {
        // Rounded at the top only, where it meets the card's corners; straight along the content.
        header.look.uv.h = 1.0f - header.look.border.top / header.look.textureSize.y;
        header.look.border.bottom = 0.0f;
    }
    // Clear of the close button at the bar's right end.
    AddLabel(card, "Title", {0.0f, -size.y * 0.5f}, {size.x - 300.0f, 100.0f}, std::string(title), 58.0f, TEXT);
    return card;
}

Ui::Button& AddButton(Engine::Node& parent, std::string name, Vec2 position, Vec2 size, std::string caption,
                      Color face) {
    Engine::Node& node = parent.AddChild(std::move(name));
    node.transform.position = position;
    AddShape(node, "Shadow", Shape::Rounded, {0.0f, 10.0f}, size, Color{0.0f, 0.0f, 0.0f, 0.3f});
    Ui::Sprite& faceSprite = AddShape(node, "Face", Shape::Rounded, {}, size, face);
    AddShape(node, "Shine", Shape::Rounded, {0.0f, -size.y * 0.22f}, {size.x - size.y * 0.5f, size.y * 0.3f},
             Color{1.0f, 1.0f, 1.0f, 0.22f});
    AddLabel(node, "Caption", {}, {size.x - 40.0f, size.y - 16.0f}, std::move(caption), size.y * 0.42f);
    Ui::Button& button = node.AddComponent<Ui::Button>();
    button.size = size;
    button.target = faceSprite.GetNode().Id();
    button.normalColor = face;
    button.pressedColor = Color{face.r * 0.8f, face.g * 0.8f, face.b * 0.8f, face.a};
    button.disabledColor = Color{0.45f, 0.42f, 0.5f, 1.0f};
    return button;
}

Ui::Button& AddCloseButton(Engine::Node& card, Vec2 cardSize) {
    Engine::Node& node = card.AddChild("Close");
    node.transform.position = {cardSize.x * 0.5f - 76.0f, -cardSize.y * 0.5f};  // in the header bar
    Ui::Sprite& face = AddShape(node, "Face", Shape::Disc, {}, {96.0f, 96.0f}, PINK);
    AddShape(node, "Rim", Shape::Ring, {}, {96.0f, 96.0f}, Color{1.0f, 1.0f, 1.0f, 0.5f});
    AddLabel(node, "X", {0.0f, -4.0f}, {80.0f, 80.0f}, "x", 56.0f);
    Ui::Button& button = node.AddComponent<Ui::Button>();
    button.size = {96.0f, 96.0f};
    button.target = face.GetNode().Id();
    button.normalColor = PINK;
    return button;
}

void RegisterScenes() {
    Engine::World& world = Engine::World::Current();
    if (!world.HasScene(LivesPopUpController::SCENE_NAME))
        world.RegisterScene(LivesPopUpController::SCENE_NAME, BuildLivesPopup);
    if (!world.HasScene(WheelManager::SCENE_NAME)) world.RegisterScene(WheelManager::SCENE_NAME, BuildSpinWheel);
    if (!world.HasScene(DailyReward::POPUP_SCENE)) world.RegisterScene(DailyReward::POPUP_SCENE, BuildDailyRewardPopUp);
}

void OpenPopup(std::string_view scene, Ui::SceneData data) {
    RegisterScenes();
    const ProjectConstants::Scenes id = ProjectConstants::SceneNames::FromName(scene);
    if (id == ProjectConstants::Scenes::ScenesManager) {
        Engine::Log::Error("No scene identifier for popup \"" + std::string(scene) + "\".");
        return;
    }
    Ui::INavigator* navigator = Ui::INavigator::Current();
    if (!navigator) {
        Engine::Log::Error("No navigation to open popup \"" + std::string(scene) + "\".");
        return;
    }
    navigator->OpenPopup(id, std::move(data));
}

}  // namespace Kesto::Orvane::EconomyUi
