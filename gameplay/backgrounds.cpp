#include "gameplay/backgrounds.h"

#include <algorithm>

#include "economy/theme_manager.h"
#include "engine/draw_context.h"
#include "engine/world.h"
#include "gameplay/particles.h"

namespace Kesto::Orvane {
namespace {

const Engine::TextureInfo& Picture(const ThemeManager& theme, int index) {
    switch (index) {
        case 2: return theme.bg2;
        case 3: return theme.bg3;
        case 4: return theme.bg4;
        case 5: return theme.bg5;
        default: return theme.bg1;
    }
}

} // namespace

void PlayBackground::Awake() {
    Engine::Node& node = GetNode().AddChild("Decoration");
    decoration = &node.AddComponent<ParticleField>();
    decoration->spawnPerSecond = 1.2f;
}

void PlayBackground::OnEnable() {
    // The pictures are read every frame; the announcement itself needs no work here.
    themeSubscription = ThemeManager::Instance().OnThemeChange.Subscribe([](int) {});
}

void PlayBackground::OnDisable() { themeSubscription.Reset(); }

void PlayBackground::SetBackground(int index) {
    if (index < 1 || index > 5 || index == current) return;
    previous = current;
    current = index;
    blend = 0.0f;
}

void PlayBackground::Update(float deltaTime) {
    blend = std::min(1.0f, blend + deltaTime / CROSSFADE_SECONDS);
    const ThemeDecoration wanted = ThemeManager::Instance().decoration;
    if (static_cast<int>(wanted) != decorationShown) {
        decorationShown = static_cast<int>(wanted);
        decoration->Clear();
        if (wanted == ThemeDecoration::Notes) {
            decoration->kind = ParticleKind::Note;
            decoration->spawnPerSecond = 1.2f;
            decoration->SetEmitting(true, 14);
        } else if (wanted == ThemeDecoration::Snow) {
            decoration->kind = ParticleKind::Snow;
            decoration->spawnPerSecond = 5.0f;
            decoration->SetEmitting(true, 40);
        } else if (wanted == ThemeDecoration::Space) {
            decoration->kind = ParticleKind::Sparkle;
            decoration->spawnPerSecond = 9.0f;
            decoration->SetEmitting(true, 24);
        } else {
            decoration->SetEmitting(false);
        }
    }
}

void PlayBackground::Draw(Engine::DrawContext& context) {
    const ThemeManager& theme = ThemeManager::Instance();
    Engine::DrawList& list = context.List();
    const Engine::Rect screen{0.0f, 0.0f, 1080.0f, 1920.0f};
    const float alpha = context.Alpha();
    const auto full = [&](const Engine::TextureInfo& picture, float a) {
        if (a <= 0.0f) return;
        if (picture.id == 0) {
            // No picture: the house night.
            list.AddRect(screen, Engine::Color::Rgba8(20, 14, 48).WithAlpha(a));
            return;
        }
        const Engine::Vec2 corners[4] = {{0, 0}, {screen.w, 0}, {screen.w, screen.h}, {0, screen.h}};
        list.AddQuad(picture.id, corners, {0, 0, 1, 1}, Engine::Color::White().WithAlpha(a));
    };
    if (blend < 1.0f) full(Picture(theme, previous), alpha);
    full(Picture(theme, current), alpha * (blend < 1.0f ? blend : 1.0f));
    // Lane separators, faint, fading towards the top.
    for (int lane = 1; lane < 4; ++lane) {
        const float x = screen.w * static_cast<float>(lane) / 4.0f;
        list.AddRect({x - 1.0f, 0.0f, 2.0f, screen.h}, Engine::Color{0.75f, 0.78f, 1.0f, 0.07f * alpha});
    }
}

} // namespace Kesto::Orvane
