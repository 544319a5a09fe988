#include "gameplay/particles.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/draw_context.h"
#include "engine/random.h"
#include "engine/world.h"
#include "gameplay/ingame_display.h"

namespace Kesto::Orvane {

void ParticleField::Awake() { pool.resize(CAPACITY); }

void ParticleField::SetEmitting(bool on, int limit) {
    emitting = on;
    cap = limit > 0 ? std::min(limit, CAPACITY) : CAPACITY;
    if (!on) spawnDebt = 0.0f;
}

void ParticleField::Clear() {
    for (Particle& p : pool) p.live = false;
    spawnDebt = 0.0f;
}

int ParticleField::LiveCount() const {
    int n = 0;
    for (const Particle& p : pool) n += p.live;
    return n;
}

void ParticleField::Spawn() {
    if (LiveCount() >= cap) return;
    auto slot = std::find_if(pool.begin(), pool.end(), [](const Particle& p) { return !p.live; });
    if (slot == pool.end()) return;
    Engine::Random& random = GetWorld().GetRandom();
    Particle& p = *slot;
    p = Particle{};
    p.live = true;
    p.phase = random.Range(0.0f, 6.2832f);
    p.spin = random.Range(-30.0f, 30.0f);
    const float x = random.Range(area.x, area.x + area.w);
    switch (kind) {
        case ParticleKind::Bubble: {
            static constexpr Engine::Color TINTS[] = {
                {1.0f, 0.55f, 0.72f, 1.0f}, {0.75f, 0.62f, 1.0f, 1.0f}, {0.55f, 0.9f, 1.0f, 1.0f}};
            p.size = random.Range(26.0f, 78.0f);
            p.position = {x, area.y + area.h + p.size};
            p.velocity = {0.0f, -random.Range(90.0f, 200.0f)};
            p.life = (area.h + 2.0f * p.size) / -p.velocity.y;
            p.tint = TINTS[random.Range(0, 3)].WithAlpha(random.Range(0.45f, 0.8f));
            break;
        }
        case ParticleKind::Snow:
            p.size = random.Range(10.0f, 30.0f);
            p.position = {x, area.y - p.size};
            p.velocity = {random.Range(-25.0f, 25.0f), random.Range(70.0f, 160.0f) * (0.6f + p.size / 40.0f)};
            p.life = (area.h + 2.0f * p.size) / p.velocity.y;
            p.tint = Engine::Color::White().WithAlpha(random.Range(0.5f, 0.95f));
            break;
        case ParticleKind::Note:
            p.size = random.Range(40.0f, 80.0f);
            p.position = {x, area.y + area.h + p.size};
            p.velocity = {0.0f, -random.Range(40.0f, 80.0f)};
            p.life = (area.h + 2.0f * p.size) / -p.velocity.y;
            p.tint = PlayScreenArt::LILAC.WithAlpha(random.Range(0.10f, 0.22f));
            break;
        case ParticleKind::Sparkle:
            p.size = random.Range(14.0f, 34.0f);
            p.position = {x, random.Range(area.y, area.y + area.h)};
            p.velocity = {0.0f, random.Range(4.0f, 12.0f)};
            p.life = random.Range(1.6f, 3.6f);
            p.tint = (random.Range(0, 2) == 0 ? PlayScreenArt::CYAN : PlayScreenArt::LILAC)
                         .WithAlpha(random.Range(0.5f, 0.9f));
            break;
    }
}

void ParticleField::Update(float deltaTime) {
    if (emitting) {
        spawnDebt += spawnPerSecond * deltaTime;
        while (spawnDebt >= 1.0f) {
            spawnDebt -= 1.0f;
            Spawn();
        }
    }
    for (Particle& p : pool) {
        if (!p.live) continue;
        p.age += deltaTime;
        if (p.age >= p.life) {
            p.live = false;
            continue;
        }
        p.position += p.velocity * deltaTime;
        // A gentle sway across the fall or rise.
        const float sway = kind == ParticleKind::Snow ? 28.0f : kind == ParticleKind::Sparkle ? 0.0f : 40.0f;
        p.position.x += std::cos(p.age * 1.7f + p.phase) * sway * deltaTime;
    }
}

void ParticleField::Draw(Engine::DrawContext& context) {
    const PlayScreenArt& art = PlayScreenArt::Instance();
    const Engine::TextureInfo& texture = kind == ParticleKind::Bubble ? art.bubble
                                         : kind == ParticleKind::Note ? art.musicNote
                                                                      : art.snowflake;
    const Engine::Camera& camera = context.GetCamera();
    const float alpha = context.Alpha();
    const float aspect =
        texture.height > 0 ? static_cast<float>(texture.width) / static_cast<float>(texture.height) : 1.0f;
    for (const Particle& p : pool) {
        if (!p.live) continue;
        // Fade in over the first and out over the last fifth of the life.
        const float t = p.age / p.life;
        const float fade = std::clamp(std::min(t, 1.0f - t) * 5.0f, 0.0f, 1.0f);
        const float radians =
            (kind == ParticleKind::Bubble ? 0.0f : p.spin * p.age) * std::numbers::pi_v<float> / 180.0f;
        const float c = std::cos(radians), s = std::sin(radians);
        const Engine::Vec2 half{p.size * aspect * 0.5f, p.size * 0.5f};
        static constexpr float SX[4] = {-1.0f, 1.0f, 1.0f, -1.0f};
        static constexpr float SY[4] = {-1.0f, -1.0f, 1.0f, 1.0f};
        Engine::Vec2 corners[4];
        for (int i = 0; i < 4; ++i) {
            const Engine::Vec2 local{SX[i] * half.x, SY[i] * half.y};
            corners[i] =
                camera.WorldToScreen(p.position + Engine::Vec2{local.x * c - local.y * s, local.x * s + local.y * c});
        }
        context.List().AddQuad(texture.id, corners, {0, 0, 1, 1}, p.tint.WithAlpha(p.tint.a * fade * alpha));
    }
}

}  // namespace Kesto::Orvane
