#include "flow/result_scene_style.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/graphics.h"
#include "engine/service.h"
#include "engine/tween.h"
#include "engine/world.h"
#include "gameplay/ingame_display.h"

namespace Kesto::Orvane::ResultStyle {

namespace Style = Utils::PanelStyle;

namespace {

// The backdrop texture, made once per world.
class ResultArt final : public Engine::Service<ResultArt> {
public:
    void Awake() override {
        Engine::IGraphics* graphics = GetWorld().Graphics();
        if (!graphics) return;
        constexpr int ROWS = 256;
        std::vector<std::uint8_t> pixels(4 * ROWS * 4);
        for (int y = 0; y < ROWS; ++y) {
            const float t = static_cast<float>(y) / (ROWS - 1);
            const float rgb[3] = {BACKDROP_TOP.r + (BACKDROP_BOTTOM.r - BACKDROP_TOP.r) * t,
                                  BACKDROP_TOP.g + (BACKDROP_BOTTOM.g - BACKDROP_TOP.g) * t,
                                  BACKDROP_TOP.b + (BACKDROP_BOTTOM.b - BACKDROP_TOP.b) * t};
            for (int x = 0; x < 4; ++x) {
                std::uint8_t* p = &pixels[static_cast<std::size_t>(y * 4 + x) * 4];
                for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(std::lround(rgb[c] * 255.0f));
                p[3] = 255;
            }
        }
        backdrop = graphics->CreateTexture(4, ROWS, pixels.data());
    }
    Engine::TextureInfo backdrop;
};

}  // namespace

Ui::Sprite& AddBackdrop(Engine::Node& parent) {
    Engine::Node& node = parent.AddChild("Backdrop");
    node.transform.position = {540.0f, 960.0f};
    node.SetDrawOrder(-100);
    Ui::Sprite& sprite = node.AddComponent<Ui::Sprite>();
    sprite.size = {1080.0f, 1920.0f};
    const Engine::TextureInfo& texture = ResultArt::Instance().backdrop;
    if (texture.id != 0)
        sprite.SetTexture(texture);
    else
        sprite.look.color = BACKDROP_BOTTOM;
    return sprite;
}

Ui::Label& AddText(Engine::Node& parent, std::string name, Engine::Vec2 position, Engine::Vec2 size, std::string text,
                   float fontSize, Engine::Color color) {
    return Style::AddText(parent, std::move(name), position, size, std::move(text), fontSize, color);
}

Ui::Button& AddButton(Engine::Node& parent, std::string name, Engine::Vec2 position, Engine::Vec2 size, const char* key,
                      Engine::Color face) {
    Ui::Button& button = Style::AddButton(parent, std::move(name), position, size, "", face);
    if (auto* caption = button.GetNode().GetComponentInChildren<Ui::Label>()) {
        caption->SetKey(key);
        caption->wrap = true;  // a long caption ("Replay with a video") takes two lines before it shrinks
    }
    return button;
}

void AddSlot(Engine::Node& parent, const std::string& name, Engine::Vec2 position, bool crown) {
    if (!crown) {
        Style::AddStar(parent, name + "On", position, 170.0f, GOLD);
        Style::AddStar(parent, name + "Off", position, 150.0f, UNLIT);
        return;
    }
    const PlayScreenArt& art = PlayScreenArt::Instance();
    for (const bool lit : {true, false}) {
        Engine::Node& node = parent.AddChild(name + (lit ? "On" : "Off"));
        node.transform.position = position;
        Ui::Sprite& sprite = node.AddComponent<Ui::Sprite>();
        sprite.size = lit ? Engine::Vec2{170.0f, 170.0f} : Engine::Vec2{150.0f, 150.0f};
        const Engine::TextureInfo& texture = lit ? art.crown : art.markOff;
        if (texture.id != 0) sprite.SetTexture(texture);
        sprite.look.color = lit ? GOLD : UNLIT;
    }
}

Engine::Node& AddNewBestEffect(Engine::Node& parent, Engine::Vec2 position) {
    // A gold word on the backdrop, with no card: a pill here would read as one more button beside the
    // yellow video button under it.
    Engine::Node& node = parent.AddChild("NewBest");
    node.transform.position = position;
    Style::AddText(node, "Text", {}, {760.0f, 100.0f}, "", 64.0f, GOLD).SetKey("result_new_best");
    return node;
}

void PlayNewBest(Engine::Node& effect) {
    Engine::TweenManager& tweens = effect.GetWorld().Tweens();
    effect.transform.scale = {0.3f, 0.3f};
    tweens.Scale(effect, {1.0f, 1.0f}, 0.35f).SetEase(Engine::Ease::OutBack);
}

Engine::Node& AddBannerBackground(Engine::Node& parent) {
    Engine::Node& node = parent.AddChild("BannerBg");
    node.transform.position = {540.0f, 1860.0f};
    Ui::Sprite& strip = node.AddComponent<Ui::Sprite>();
    strip.size = {1080.0f, 120.0f};
    strip.look.color = Engine::Color::Rgba8(6, 4, 18, 160);
    return node;
}

Engine::Node& AddNotice(Engine::Node& parent, std::string name, const char* key) {
    // Over the stars, where no button is: the buttons stay in sight and within reach.
    Ui::Sprite& card = Style::AddCard(parent, std::move(name), {540.0f, 930.0f}, {820.0f, 220.0f}, Style::CARD_EDGE);
    Style::AddText(card.GetNode(), "Text", {}, {760.0f, 180.0f}, "", 46.0f).SetKey(key);
    card.GetNode().SetDrawOrder(50);
    card.GetNode().SetActive(false);
    return card.GetNode();
}

}  // namespace Kesto::Orvane::ResultStyle
