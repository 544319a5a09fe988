#pragma once
// The menu piano: a strip of piano keys on the home screen. Each tap sounds the next chord of the
// game's background song (MidiPlayer::PlayNextNote), so tapping along plays the song; the key under the
// finger lights for a moment. Silent while the settings screen's sound switch mutes the menu piano.

#include <vector>

#include "ui/button.h"

namespace Ui {
class Sprite;
}

namespace Kesto::Orvane {

class MenuPiano final : public Ui::Button {
public:
    static constexpr int WHITE_KEYS = 14;
    static constexpr float LIGHT_SECONDS = 0.15f;

    // Builds the strip under `parent`, centred on `position`.
    static MenuPiano& Build(Engine::Node& parent, Engine::Vec2 position, Engine::Vec2 size);

    // The white key lit by the last tap, or -1 when none is lit.
    int LitKey() const { return lit; }

    void OnPointerDown(const Ui::PointerEvent& event) override;
    void Update(float deltaTime) override;

protected:
    void Clicked() override;

private:
    void Light(int key);
    std::vector<Ui::Sprite*> whiteKeys;
    int pressedKey = -1;
    int lit = -1;
    float litFor = 0.0f;
};

}  // namespace Kesto::Orvane
