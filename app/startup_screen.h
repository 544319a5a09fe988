#pragma once
// The start-up screen: the game's name over softly falling tiles, a pulsing title, and a Play button
// (tap it, or press Enter or Space) that answers by changing the screen's text and colour.
//
// Nodes under the scene root: "Backdrop", "Logo" (four "Bar" nodes), "Title" (its "Shadow" and "Text"
// labels), "Tagline", "PlayButton" (a Ui::Button with its sprite, and the "Label" child), "Hint",
// "Footer". StartupScreen, on the scene root, ties them together.
//
// The splash screen (SPLASH_SCENE) is the same picture while the game loads: the tagline reads
// LOADING_TEXT and the button and hint are hidden.

#include <functional>
#include <vector>

#include "app/shapes.h"
#include "engine/draw_list.h"
#include "engine/node.h"
#include "engine/signal.h"
#include "engine/types.h"
#include "ui/scene_controller.h"

namespace Orvane {

// Fonts and generated textures the start-up screen draws with; made once by the game. A zero id
// means the platform default font, or vertex-coloured shapes instead of a texture.
struct StartupArt {
    Engine::FontId titleFont = 0;
    Engine::FontId bodyFont = 0;
    Engine::TextureId backdrop = 0;   // the screen's vertical gradient
    Shapes::SliceTexture tile;        // white, fading towards the top
    Shapes::SliceTexture buttonFace;  // white, shaded towards the bottom, at the button's size
    Shapes::SliceTexture pill;        // white
    Shapes::SliceTexture barPill;     // white, fading towards the bottom
    Shapes::SliceTexture softPill;    // white at the top, clear at the bottom
    // Loads the fonts (the system's Noto collection) and makes the textures with `graphics`.
    static StartupArt Make(Engine::IGraphics* graphics);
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

// The soft halo and drop shadow behind a pill-shaped button (`behind`), or the shine on its face.
class ButtonLight : public Engine::Component {
public:
    Engine::Vec2 size{560.0f, 170.0f};
    Engine::Color color = Engine::Color::White();
    bool behind = true;
    StartupArt art;
    void Update(float deltaTime) override { glow += deltaTime; }
    void Draw(Engine::DrawContext& context) override;

private:
    float glow = 0.0f;  // seconds, for the halo's slow shimmer
};

// The screens' controller: the screen manager finds it on the scene root.
class StartupScreen : public Ui::SceneController {
public:
    static constexpr const char* SCENE = "Startup";
    static constexpr const char* SPLASH_SCENE = "SplashScreen";
    static constexpr const char* LOADING_TEXT = "Loading...";
    static constexpr const char* PLAY_TEXT = "PLAY";
    static constexpr const char* READY_TEXT = "LET'S GO!";
    static constexpr const char* TAGLINE = "Tap the tiles. Feel the music.";
    static constexpr const char* READY_TAGLINE = "Get ready: the first song is on its way";
    static constexpr const char* HINT_TEXT = "Tap Play or press Enter";
    // The texts above are the English ones, shown until the localisation table is read; afterwards
    // the screen shows the texts of these keys in the language in force and follows its changes.
    static constexpr const char* LOADING_KEY = "common_loading";
    static constexpr const char* PLAY_KEY = "splash_play";
    static constexpr const char* READY_KEY = "splash_ready";
    static constexpr const char* TAGLINE_KEY = "splash_tagline";
    static constexpr const char* READY_TAGLINE_KEY = "splash_ready_tagline";
    static constexpr const char* HINT_KEY = "splash_hint";

    // Builds the screen under `sceneRoot`.
    static StartupScreen& Build(Engine::Node& sceneRoot, const StartupArt& art);
    // Builds the splash screen under `sceneRoot`.
    static StartupScreen& BuildSplash(Engine::Node& sceneRoot, const StartupArt& art);

    // What the Play button does: toggles between the waiting and the ready look, and logs it; turning
    // ready calls onPlay. The splash screen has no Play.
    void Play();
    bool IsSplash() const { return splash; }

    // Set before the first frame when the splash screen came first: the logo and title are already in
    // place, and only the rest fades in.
    bool afterSplash = false;
    // The game's answer to Play (opening the first song); may be empty.
    std::function<void()> onPlay;
    // The game's answer to the back key (asking whether to leave); may be empty.
    std::function<void()> onBack;
    void OnKeyBack() override {
        if (onBack) onBack();
    }
    int PlayPresses() const { return presses; }
    bool IsReady() const { return ready; }

    void Start() override;
    void Update(float deltaTime) override;

private:
    void BuildNodes(const StartupArt& art);
    void AnimateBars();
    // Puts the texts of the current state in the language in force.
    void Retext();
    int presses = 0;
    bool ready = false;
    bool splash = false;
    Engine::NodeId title, tagline, button, buttonLabel, hint;
    Engine::Subscription playClicked;
    Engine::Subscription languageChanged;
};

}  // namespace Orvane
