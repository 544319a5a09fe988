#pragma once
// Effects around the tiles: the glow that follows a finger holding a long tile (NoteTouchEffect, pooled
// by NoteTouchEffectManagement on the note camera's layer) and the judgement display (PerfectSystem),
// which rates each correct touch by the finger's height above the judgement line.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/camera.h"
#include "engine/node.h"
#include "engine/signal.h"
#include "gameplay/game_state.h"

namespace Kesto::Orvane {

class NoteSimple;

class NoteTouchEffect final : public Engine::Component {
public:
    void Update(float deltaTime) override;
    void Draw(Engine::DrawContext& context) override;

    // Moves to `position` (note-camera scene point) and plays the show animation.
    void OnTouchDown(Engine::Vec2 position);
    void OnTouchUp();
    // The image follows the animation: visible from the start of the show animation until the hide
    // animation completes.
    void OnAnimationShowStart() { imageVisible = true; }
    void OnAnimationHideComplete() { imageVisible = false; }

    static constexpr float SHOW_SECONDS = 0.15f;
    static constexpr float HIDE_SECONDS = 0.15f;
    float width = 0.6f;  // scene units
    bool show = false;   // the animator's "show" flag
    bool imageVisible = false;
    float level = 0.0f;  // 0 hidden .. 1 fully shown
};

class NoteTouchEffectManagement {
public:
    // `effectTemplate` is the first idle effect; clones go beside it (same parent, same name).
    NoteTouchEffectManagement(const Engine::Camera& noteCamera, NoteTouchEffect& effectTemplate);

    // An effect at the finger of a long tile: taken from the idle ones or cloned from the template.
    void OnTouchDown(const NoteSimple& note, const TouchCover& touch);
    void OnTouchUp(const NoteSimple& note);
    // Moves every idle effect out of view, left of the camera by the template's width plus 100.
    void OnGameReset();
    std::size_t ActiveCount() const { return dicEffect.size(); }
    std::size_t IdleCount() const { return queEffect.size(); }

private:
    const Engine::Camera* camera;
    NoteTouchEffect* baseEffectScript;
    std::vector<NoteTouchEffect*> queEffect;  // idle, oldest first
    std::vector<std::pair<const NoteSimple*, NoteTouchEffect*>> dicEffect;
};

// One per play screen, on the UI layer.
class PerfectSystem final : public Engine::Component {
public:
    static PerfectSystem* Instance() { return instance; }
    static constexpr float yLine = 480.0f;  // the judgement line, from the bottom of a 1920 screen
    static constexpr float yParticleEffect = 1500.0f;
    enum Effect : int { Effect_Cool = 0, Effect_Great = 1, Effect_Perfect = 2, None = -1 };
    static constexpr float SHOW_SECONDS = 0.6f;
    static constexpr float FLASH_SECONDS = 0.12f;  // from full strength to the settled one
    static constexpr float SETTLED_ALPHA = 0.8f;   // held until the fade at the end of the showing
    static constexpr float FADE_SECONDS = 0.2f;
    static constexpr float CALM_ALPHA = 0.8f;         // the steady strength while flashes are calmed
    static constexpr float CALM_FADE_SECONDS = 0.3f;  // and the fade at the end of the showing

    ~PerfectSystem() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update(float deltaTime) override;
    void Draw(Engine::DrawContext& context) override;

    void ClearEffect();
    void showEffect(int iType);
    // Judges a correct touch by the finger's height above the judgement line.
    void CheckNoteGoInLineAndShowPerfact(const TouchCover& touch);
    // The judgement for a finger at `screenY` (reference pixels, y down).
    static Effect Judge(float screenY);

    Effect current = None;
    float shownFor = 0.0f;
    float wowTextY = 0.0f;  // reference pixels from the top
    std::int32_t shownCount[3] = {0, 0, 0};

private:
    void LoadTexts();

    static PerfectSystem* instance;
    std::string texts[3];  // the judgement words in the player's language, kept off the frame path
    Engine::Subscription languageSubscription;
};

}  // namespace Kesto::Orvane
