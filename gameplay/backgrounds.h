#pragma once
// The play screen's background: one of the current theme's five pictures (Bg1 .. Bg5) over the whole
// reference screen, cross-fading when it changes, the four lanes' faint separators, and the theme's
// decoration (drifting notes, falling snow or the space theme's twinkling stars). It reads the theme's
// sprites every frame, so a theme change shows at once; while shown it listens to OnThemeChange, so the
// theme manager applies changes (it loads nothing when no view listens). It sits on a UI-like camera
// layer drawn before the note field.

#include "engine/node.h"
#include "engine/signal.h"

namespace Kesto::Orvane {

class ParticleField;

class PlayBackground : public Engine::Component {
public:
    static constexpr float CROSSFADE_SECONDS = 0.45f;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update(float deltaTime) override;
    void Draw(Engine::DrawContext& context) override;

    // Shows background `index` (1 to 5; others keep the current one) with a cross-fade.
    void SetBackground(int index);
    int CurrentBackground() const { return current; }

    ParticleField* decoration = nullptr;  // the theme's notes, snow or stars, behind the field

private:
    Engine::Subscription themeSubscription;
    int current = 1;
    int previous = 1;
    float blend = 1.0f;  // 0: previous fully shown .. 1: current fully shown
    int decorationShown = -1;
};

} // namespace Kesto::Orvane
