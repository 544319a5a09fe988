/*
 * Draws the glow under a finger that holds a long tile and the judgement word for a touch. The
 * glow manager moves effects between an idle queue and a list keyed by note: touch down takes one
 * out, touch up puts it back. Each glow then animates itself in Update from its show flag. The
 * judgement side turns the finger's height into a rating, which restarts one shared timer that
 * Update advances and Draw turns into opacity.
 */
#include "gameplay/note_effects.h"

#include <algorithm>

#include "engine/draw_context.h"
#include "gameplay/ingame_display.h"
#include "gameplay/note_simple.h"
#include "ui/accessibility.h"
#include "ui/localization.h"
#include "ui/label.h"

namespace Kesto::Orvane {

// ---- NoteTouchEffect ----------------------------------------------------------------------------

void NoteTouchEffect::Update(float deltaTime) {
    if (show) {
        // Only a glow starting from zero needs the image switched on; one pressed again while
        // fading is still visible and grows from its current level.
        if (level <= 0.0f) OnAnimationShowStart();
        level = std::min(1.0f, level + deltaTime / SHOW_SECONDS);
    } else if (level > 0.0f) {
        level = std::max(0.0f, level - deltaTime / HIDE_SECONDS);
        // The image stays visible through the whole fade and goes off only here, once the level
        // has reached zero.
        if (level <= 0.0f) OnAnimationHideComplete();
    }
}

void NoteTouchEffect::Draw(Engine::DrawContext& context) {
    if (!imageVisible) return;
    // Grows from 60% to 100% of the width while the opacity rises to 0.6: at level 0.5 the size is
    // 0.8 of the width and the alpha 0.3.
    const float size = width * (0.6f + 0.4f * level);
    context.Sprite(0, {size, size}, Engine::Color{0.55f, 0.85f, 1.0f, 0.6f * level});
}

void NoteTouchEffect::OnTouchDown(Engine::Vec2 position) {
    GetNode().transform.position = position;
    show = true;
}

void NoteTouchEffect::OnTouchUp() { show = false; }

// ---- NoteTouchEffectManagement ------------------------------------------------------------------

NoteTouchEffectManagement::NoteTouchEffectManagement(const Engine::Camera& noteCamera, NoteTouchEffect& effectTemplate)
    : camera(&noteCamera), baseEffectScript(&effectTemplate) {
    queEffect.reserve(8);
    dicEffect.reserve(8);
    queEffect.push_back(&effectTemplate);
}

void NoteTouchEffectManagement::OnTouchDown(const NoteSimple& note, const TouchCover& touch) {
    NoteTouchEffect* effect = nullptr;
    if (!queEffect.empty()) {
        // Taking the front reuses the effect that has been idle longest, so its fade has had the
        // most time to finish.
        effect = queEffect.front();
        queEffect.erase(queEffect.begin());
    } else {
        Engine::Node& templateNode = baseEffectScript->GetNode();
        Engine::Node* parent = templateNode.Parent();
        // A template without a parent gets the clone as its own child.
        Engine::Node& clone = (parent ? *parent : templateNode).AddChild(templateNode.Name());
        clone.transform = templateNode.transform;
        effect = &clone.AddComponent<NoteTouchEffect>();
        effect->width = baseEffectScript->width;
    }
    const Engine::Vec2 scenePoint = camera->ScreenToWorld(touch.position);
    effect->OnTouchDown(scenePoint);
    for (const auto& entry : dicEffect)
        if (entry.first == &note) return;
    dicEffect.emplace_back(&note, effect);
}

void NoteTouchEffectManagement::OnTouchUp(const NoteSimple& note) {
    for (auto it = dicEffect.begin(); it != dicEffect.end(); ++it) {
        if (it->first != &note) continue;
        NoteTouchEffect* effect = it->second;
        dicEffect.erase(it);
        effect->OnTouchUp();
        // The effect is idle at once, though its fade-out still runs.
        queEffect.push_back(effect);
        return;
    }
}

void NoteTouchEffectManagement::OnGameReset() {
    const Engine::Rect view = camera->VisibleWorld();
    // Effects still held by a note are not in this queue and keep their place.
    for (NoteTouchEffect* effect : queEffect) {
        effect->GetNode().transform.position = {view.Left() - baseEffectScript->width - 100.0f, view.Center().y};
    }
}

// ---- PerfectSystem ------------------------------------------------------------------------------

PerfectSystem* PerfectSystem::instance = nullptr;

PerfectSystem::~PerfectSystem() {
    // Clears the pointer only if it is still this object, so a newer instance stays registered.
    if (instance == this) instance = nullptr;
}

void PerfectSystem::OnEnable() { instance = this; }

void PerfectSystem::OnDisable() {
    if (instance == this) instance = nullptr;
}

void PerfectSystem::Start() {
    // wowTextY below comes out as 1920 - 1500 = 420 pixels from the top.
    instance = this;
    // The reference screen is 1080 x 1920; the line sits 1500 above its bottom.
    wowTextY = 1920.0f - (1080.0f / 1080.0f) * 1920.0f * yParticleEffect / 1920.0f;
    ClearEffect();
    LoadTexts();
    languageSubscription =
        Ui::Localization::Instance().languageChanged.Subscribe([this](const std::string&) { LoadTexts(); });
}

void PerfectSystem::LoadTexts() {
    texts[Effect_Cool] = LocalizedText("judge_cool", "Cool");
    texts[Effect_Great] = LocalizedText("judge_great", "Great");
    texts[Effect_Perfect] = LocalizedText("judge_perfect", "Perfect");
}

void PerfectSystem::Update(float deltaTime) {
    if (current == None) return;
    shownFor += deltaTime;
    if (shownFor >= SHOW_SECONDS) current = None;
}

void PerfectSystem::Draw(Engine::DrawContext& context) {
    if (current == None) return;
    // Each touch shows the word afresh at full strength and it settles at a readable strength, so quick
    // touches make it flash; calmed, it stays at one steady strength while touches keep coming. Both
    // fade only at the end of the showing.
    // On the high-contrast field the word stays at full strength on its dark pill until that fade.
    const bool calm = Ui::Accessibility::ReduceFlashing();
    const bool contrast = Ui::Accessibility::HighContrast();
    // Stays 1 until 0.4 s, then falls to 0 at 0.6 s; the calmed fade starts earlier, at 0.3 s.
    const float fade = std::clamp((SHOW_SECONDS - shownFor) / FADE_SECONDS, 0.0f, 1.0f);
    const float ending = calm ? std::clamp((SHOW_SECONDS - shownFor) / CALM_FADE_SECONDS, 0.0f, 1.0f) : fade;
    // High contrast takes precedence over calm, which then only picks the fade. In the normal case
    // the alpha is 0.9 at 0.06 s, 0.8 from 0.12 s and 0.4 at 0.5 s.
    const float alpha = contrast ? ending
                        : calm   ? CALM_ALPHA * ending
                                 : (1.0f - (1.0f - SETTLED_ALPHA) * std::min(shownFor / FLASH_SECONDS, 1.0f)) * fade;
    // Subtracting the node's world position keeps the word at x 540 and height wowTextY on the
    // screen wherever the node sits.
    const Engine::Vec2 at{540.0f - GetNode().WorldPosition().x, wowTextY - GetNode().WorldPosition().y};
    const Engine::Vec2 box{600.0f, 140.0f};
    const float fontSize = Ui::ScaledFontSize(context.Graphics(), 0, texts[current], 96.0f, box);
    if (contrast && context.Graphics())
        DrawTextBacking(context, context.Graphics()->MeasureText(0, fontSize, texts[current]), at, alpha);
    // A dark shadow under the word keeps it readable over the lightest theme and over the tiles.
    context.Text(texts[current], box, 0, fontSize, Engine::Color{0.0f, 0.0f, 0.0f, 0.9f * alpha},
                 Engine::TextAlign::Center, {0.5f, 0.5f}, {at.x + 5.0f, at.y + 5.0f});
    context.Text(texts[current], box, 0, fontSize, Engine::Color{1.0f, 0.84f, 0.22f, alpha}, Engine::TextAlign::Center,
                 {0.5f, 0.5f}, at);
}

void PerfectSystem::ClearEffect() {
    current = None;
    shownFor = 0.0f;
}

void PerfectSystem::showEffect(int iType) {
    // Resetting the timer first makes a repeated judgement flash again. A type out of range
    // therefore leaves no word showing, and the check keeps it from indexing the arrays.
    ClearEffect();
    if (iType < Effect_Cool || iType > Effect_Perfect) return;
    current = static_cast<Effect>(iType);
    shownCount[iType] += 1;
}

// The distance reduces to 1440 - screenY: 1300 gives 140, Perfect; 1000 gives 440, Great; 900
// gives 540, Cool. The bottom edge, 1920, gives -480, so a touch on the screen below the line is
// at least Great.
PerfectSystem::Effect PerfectSystem::Judge(float screenY) {
    // Heights count from the bottom of the 1920-high reference screen.
    const float d = (1920.0f - screenY) / 1920.0f * 1920.0f - yLine;
    if (d > -200.0f && d < 200.0f) return Effect_Perfect;
    if (d > -500.0f && d < 500.0f) return Effect_Great;
    return Effect_Cool;
}

void PerfectSystem::CheckNoteGoInLineAndShowPerfact(const TouchCover& touch) { showEffect(Judge(touch.position.y)); }

}  // namespace Kesto::Orvane
