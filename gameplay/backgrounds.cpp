#include "gameplay/backgrounds.h"

#include <algorithm>
#include <cmath>

#include "ui/theme_look.h"
#include "engine/draw_context.h"
#include "engine/world.h"

namespace Kesto::Orvane {
namespace {

constexpr float SCREEN_W = 1080.0f;
constexpr float SCREEN_H = 1920.0f;

const Engine::TextureInfo& Picture(const Ui::ThemeLook& theme, int index) {
    switch (index) {
        case 2: return theme.bg2;
        case 3: return theme.bg3;
        case 4: return theme.bg4;
        case 5: return theme.bg5;
        default: return theme.bg1;
    }
}

// A picture tiled over the screen with squares of `tile` units, moved down by `fall` (wrapping) and
// sideways by `sway`.
void AddTiled(std::vector<PlayBackground::DecorationQuad>& quads, Engine::TextureId texture, float tile, float fall,
              float sway, float alpha) {
    const float offset = std::fmod(fall, tile);
    for (float y = offset - tile; y < SCREEN_H; y += tile)
        for (float x = sway - tile; x < SCREEN_W; x += tile) quads.push_back({texture, {x, y, tile, tile}, alpha});
}

}  // namespace

void PlayBackground::OnEnable() {
    // The pictures are read every frame; the announcement itself needs no work here.
    if (Ui::ThemeLook* look = Ui::ThemeLook::Current()) themeSubscription = look->OnThemeChange.Subscribe([](int) {});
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
    const int wanted = static_cast<int>(DecorationShown());
    if (wanted != decorationShown) {
        decorationShown = wanted;
        decorationTime = 0.0f;
    } else {
        decorationTime += deltaTime;
    }
}

ThemeDecoration PlayBackground::DecorationShown() const {
    const Ui::ThemeLook* look = Ui::ThemeLook::Current();
    return look ? look->decoration : ThemeDecoration::None;
}

int PlayBackground::SpaceFrame() const {
    const Ui::ThemeLook* look = Ui::ThemeLook::Current();
    if (!look) return 0;
    const Ui::ThemeLook& theme = *look;
    const float start = theme.spaceAnimationPlaying ? theme.spaceAnimationTime : 0.0f;
    const float loop = start + (theme.spaceAnimationPlaying ? decorationTime / SPACE_LOOP_SECONDS : 0.0f);
    const float phase = loop - std::floor(loop);
    return std::clamp(static_cast<int>(phase * 4.0f), 0, 3);
}

const std::vector<PlayBackground::DecorationQuad>& PlayBackground::DecorationQuads() const {
    std::vector<DecorationQuad>& quads = decorationQuads;
    quads.clear();
    const Ui::ThemeLook* look = Ui::ThemeLook::Current();
    if (!look) return quads;
    const Ui::ThemeLook& theme = *look;
    const auto place = [&](const Engine::TextureInfo& picture, Engine::Rect rect, float alpha) {
        if (picture.id != 0) quads.push_back({picture.id, rect, alpha});
    };
    switch (theme.decoration) {
        case ThemeDecoration::Notes:
            // Two groups of notes in the upper corners, clear of the score.
            place(theme.notes, {20.0f, 300.0f, 420.0f, 420.0f}, 0.8f);
            place(theme.notes, {660.0f, 620.0f, 400.0f, 400.0f}, 0.6f);
            break;
        case ThemeDecoration::Cat: place(theme.cat, {640.0f, 1420.0f, 440.0f, 440.0f}, 0.9f); break;
        case ThemeDecoration::Unicorn: place(theme.unicorn, {0.0f, 1380.0f, 480.0f, 480.0f}, 0.9f); break;
        case ThemeDecoration::Space:
            place(theme.space[static_cast<std::size_t>(SpaceFrame())], {240.0f, 360.0f, 600.0f, 600.0f}, 0.9f);
            break;
        case ThemeDecoration::Snow: {
            const float sway = 18.0f * std::sin(decorationTime * 0.7f);
            if (theme.snowFar.id != 0)
                AddTiled(quads, theme.snowFar.id, 360.0f, decorationTime * SNOW_FAR_SPEED, sway * 0.5f, 0.45f);
            if (theme.snow.id != 0) AddTiled(quads, theme.snow.id, 540.0f, decorationTime * SNOW_SPEED, sway, 0.85f);
            break;
        }
        case ThemeDecoration::None: break;
    }
    return quads;
}

void PlayBackground::Draw(Engine::DrawContext& context) {
    const Ui::ThemeLook* look = Ui::ThemeLook::Current();
    if (!look) return;
    const Ui::ThemeLook& theme = *look;
    Engine::DrawList& list = context.List();
    const Engine::Rect screen{0.0f, 0.0f, SCREEN_W, SCREEN_H};
    const float alpha = context.Alpha();
    const auto quad = [&](Engine::TextureId texture, const Engine::Rect& r, float a) {
        const Engine::Vec2 corners[4] = {{r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y + r.h}, {r.x, r.y + r.h}};
        list.AddQuad(texture, corners, {0, 0, 1, 1}, Engine::Color::White().WithAlpha(a));
    };
    const auto full = [&](const Engine::TextureInfo& picture, float a) {
        if (a <= 0.0f) return;
        if (picture.id == 0) {
            // No picture: the house night.
            list.AddRect(screen, Engine::Color::Rgba8(20, 14, 48).WithAlpha(a));
            return;
        }
        quad(picture.id, screen, a);
    };
    if (blend < 1.0f) full(Picture(theme, previous), alpha);
    full(Picture(theme, current), alpha * (blend < 1.0f ? blend : 1.0f));
    for (const DecorationQuad& decoration : DecorationQuads())
        quad(decoration.texture, decoration.rect, decoration.alpha * alpha);
    // Lane separators, faint, fading towards the top.
    for (int lane = 1; lane < 4; ++lane) {
        const float x = screen.w * static_cast<float>(lane) / 4.0f;
        list.AddRect({x - 1.0f, 0.0f, 2.0f, screen.h}, Engine::Color{0.75f, 0.78f, 1.0f, 0.07f * alpha});
    }
}

}  // namespace Kesto::Orvane
