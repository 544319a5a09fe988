#pragma once
// The play screen's background: one of the current theme's five pictures (Bg1 .. Bg5) over the whole
// reference screen, cross-fading when it changes, the four lanes' faint separators, and the theme's
// decoration drawn from its pictures: the notes, the cat or the unicorn resting in their places, the
// space scene playing its four frames in a loop (from a quarter of the loop, as the theme starts it),
// or two layers of snow falling at two depths. It reads the theme's sprites every frame, so a theme
// change shows at once; while shown it listens to OnThemeChange, so the theme manager applies changes
// (it loads nothing when no view listens). It sits on a UI-like camera layer drawn before the note field.

#include <vector>

#include "engine/graphics.h"
#include "engine/node.h"
#include "engine/signal.h"
#include "engine/types.h"

enum class ThemeDecoration;

namespace Kesto::Orvane {

class PlayBackground : public Engine::Component {
public:
    static constexpr float CROSSFADE_SECONDS = 0.45f;
    static constexpr float SPACE_LOOP_SECONDS = 2.0f;  // the space animation's four frames
    static constexpr float SNOW_SPEED = 120.0f;        // near snow, reference units a second
    static constexpr float SNOW_FAR_SPEED = 45.0f;

    void OnEnable() override;
    void OnDisable() override;
    void Update(float deltaTime) override;
    void Draw(Engine::DrawContext& context) override;

    // Shows background `index` (1 to 5; others keep the current one) with a cross-fade.
    void SetBackground(int index);
    int CurrentBackground() const { return current; }

    // One picture of the decoration as drawn this frame, on the reference screen (y down).
    struct DecorationQuad {
        Engine::TextureId texture = 0;
        Engine::Rect rect;
        float alpha = 1.0f;
    };
    // The current theme's decoration as it is drawn now; empty for a theme without one or while its
    // pictures are missing. Valid until the next call; the storage is reused from frame to frame.
    const std::vector<DecorationQuad>& DecorationQuads() const;
    ThemeDecoration DecorationShown() const;
    // The space animation's frame now (0 .. 3).
    int SpaceFrame() const;

private:
    Engine::Subscription themeSubscription;
    int current = 1;
    int previous = 1;
    float blend = 1.0f;  // 0: previous fully shown .. 1: current fully shown
    int decorationShown = -1;
    float decorationTime = 0.0f;  // seconds since the decoration was shown
    mutable std::vector<DecorationQuad> decorationQuads;
};

}  // namespace Kesto::Orvane
