#include "menus/menu_piano.h"

#include <algorithm>
#include <string>

#include "audio/midi_player.h"
#include "ui/sprite.h"

namespace Kesto::Orvane {

namespace {

constexpr Engine::Color WHITE_KEY = Engine::Color::Rgba8(236, 232, 250);
constexpr Engine::Color LIT_KEY = Engine::Color::Rgba8(255, 150, 186);
constexpr Engine::Color BLACK_KEY = Engine::Color::Rgba8(22, 12, 44);
constexpr Engine::Color FRAME = Engine::Color::Rgba8(92, 52, 160);

Ui::Sprite& Key(Engine::Node& parent, std::string name, Engine::Vec2 position, Engine::Vec2 size, Engine::Color color) {
    Engine::Node& node = parent.AddChild(std::move(name));
    node.transform.position = position;
    Ui::Sprite& key = node.AddComponent<Ui::Sprite>();
    key.size = size;
    key.look.color = color;
    key.raycastTarget = false;
    return key;
}

}  // namespace

MenuPiano& MenuPiano::Build(Engine::Node& parent, Engine::Vec2 position, Engine::Vec2 size) {
    Engine::Node& node = parent.AddChild("MenuPiano");
    node.transform.position = position;
    Key(node, "Frame", {}, {size.x + 12.0f, size.y + 12.0f}, FRAME);
    MenuPiano& piano = node.AddComponent<MenuPiano>();
    piano.size = size;
    piano.pressScale = 1.0f;
    piano.clickSound = false;  // its keys sound the song
    const float keyWidth = size.x / static_cast<float>(WHITE_KEYS);
    const float left = -size.x * 0.5f + keyWidth * 0.5f;
    for (int i = 0; i < WHITE_KEYS; ++i) {
        piano.whiteKeys.push_back(&Key(node, "White" + std::to_string(i),
                                       {left + keyWidth * static_cast<float>(i), 0.0f}, {keyWidth - 4.0f, size.y},
                                       WHITE_KEY));
    }
    // Black keys between the white ones, in the pattern of two and three.
    for (int i = 0; i + 1 < WHITE_KEYS; ++i) {
        const int inOctave = i % 7;
        if (inOctave == 2 || inOctave == 6) continue;
        Key(node, "Black" + std::to_string(i), {left + keyWidth * (static_cast<float>(i) + 0.5f), -size.y * 0.2f},
            {keyWidth * 0.6f, size.y * 0.6f}, BLACK_KEY);
    }
    return piano;
}

void MenuPiano::OnPointerDown(const Ui::PointerEvent& event) {
    const Engine::Rect r = WorldRect();
    const float share = r.w > 0.0f ? (event.position.x - r.x) / r.w : 0.0f;
    pressedKey = std::clamp(static_cast<int>(share * WHITE_KEYS), 0, WHITE_KEYS - 1);
    Ui::Button::OnPointerDown(event);
}

void MenuPiano::Clicked() {
    Light(pressedKey);
    if (Utils::MidiPlayer* player = Utils::MidiPlayer::TryInstance()) player->PlayNextNote();
}

void MenuPiano::Light(int key) {
    if (lit >= 0 && lit < static_cast<int>(whiteKeys.size()))
        whiteKeys[static_cast<std::size_t>(lit)]->look.color = WHITE_KEY;
    lit = key;
    litFor = LIGHT_SECONDS;
    if (lit >= 0 && lit < static_cast<int>(whiteKeys.size()))
        whiteKeys[static_cast<std::size_t>(lit)]->look.color = LIT_KEY;
}

void MenuPiano::Update(float deltaTime) {
    Ui::Button::Update(deltaTime);
    if (lit < 0) return;
    litFor -= deltaTime;
    if (litFor <= 0.0f) Light(-1);
}

}  // namespace Kesto::Orvane
