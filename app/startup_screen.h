#pragma once
// The start-up screen: the game's name over softly falling tiles, a pulsing title, and a Play button
// (tap it, or press Enter or Space) that answers by changing the screen's text and colour.
//
// Nodes under the scene root: "Backdrop", "Logo", "Title", "Tagline", "PlayButton" (with its TouchArea
// and the "Label" child), "Hint", "Footer". StartupScreen, on the scene root, ties them together.

#include <functional>
#include <string>
#include <vector>

#include "engine/draw_list.h"
#include "engine/node.h"
#include "engine/touch_area.h"
#include "engine/tween.h"
#include "engine/types.h"
#include "app/shapes.h"

namespace Orvane {

// Fonts and generated textures the start-up screen draws with; made once by the game. A zero id
// means the platform default font, or vertex-coloured shapes instead of a texture.
struct StartupArt {
    Engine::FontId titleFont = 0;
    Engine::FontId bodyFont = 0;
    Engine::TextureId backdrop = 0;  // the screen's vertical gradient
    Shapes::SliceTexture tile;       // white, fading towards the top
    Shapes::SliceTexture pill;       // white, shaded towards the bottom
    Shapes::SliceTexture barPill;    // white, fading towards the bottom
    Shapes::SliceTexture softPill;   // white at the top, clear at the bottom
    // Loads the fonts (the system's Noto collection) and makes the textures with `graphics`.
    static StartupArt Make(Engine::IGraphics* graphics);
};

// A line of text centred on its node, optionally with a soft drop shadow.
class Caption : public Engine::Component {
public:
    std::string text;
    Engine::FontId font = 0;
    float fontSize = 48.0f;
    Engine::Color color = Engine::Color::White();
    Engine::Vec2 box{1000.0f, 120.0f};
    float shadowOffset = 0.0f;  // 0: no shadow
    void Draw(Engine::DrawContext& context) override;
};

// The gradient backdrop with four faint play columns and tiles falling through them.
class Backdrop : public Engine::Component {
public:
    StartupArt art;
    void Awake() override;
    void Update(float deltaTime) override;
    void Draw(Engine::DrawContext& context) override;

private:
    struct FallingTile {
        int column;
        float y;
        float length;
        float speed;
        float alpha;
    };
    std::vector<FallingTile> tiles;
};

// A rounded bar drawn around its node, scaled by it (the logo's equaliser bars).
class Bar : public Engine::Component {
public:
    Engine::Vec2 size{60.0f, 160.0f};
    Engine::Color color = Engine::Color::White();
    Shapes::SliceTexture texture;
    void Draw(Engine::DrawContext& context) override;
};

// A pill-shaped button: pressed while a finger that went down on its touch area stays on it, clicked
// when that finger is lifted there; Enter and Space click it too.
class PlayButton : public Engine::Component {
public:
    Engine::Vec2 size{560.0f, 170.0f};
    Engine::Color color = Engine::Color::Rgba8(255, 92, 141);
    StartupArt art;
    std::function<void()> onClick;

    void Awake() override;
    void Update(float deltaTime) override;
    void Draw(Engine::DrawContext& context) override;
    bool IsPressed() const { return pressedFinger >= 0; }

private:
    void SetPressed(bool pressed);
    Engine::TouchArea* area = nullptr;
    Engine::Tween scaleTween;
    int pressedFinger = -1;
    float glow = 0.0f;  // seconds, for the idle shimmer
};

class StartupScreen : public Engine::Component {
public:
    static constexpr const char* SCENE = "Startup";
    static constexpr const char* PLAY_TEXT = "PLAY";
    static constexpr const char* READY_TEXT = "LET'S GO!";
    static constexpr const char* TAGLINE = "Tap the tiles. Feel the music.";
    static constexpr const char* READY_TAGLINE = "Get ready: the first song is on its way";

    // Builds the screen under `sceneRoot`.
    static void Build(Engine::Node& sceneRoot, const StartupArt& art);

    // What the Play button does: toggles between the waiting and the ready look, and logs it.
    void Play();
    int PlayPresses() const { return presses; }
    bool IsReady() const { return ready; }

    void Start() override;

private:
    void BuildNodes(const StartupArt& art);
    int presses = 0;
    bool ready = false;
    Engine::NodeId title, tagline, button, buttonLabel, hint;
};

} // namespace Orvane
