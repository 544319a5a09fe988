#pragma once
// Particle effects of the play screen: bubbles rising from the bottom, snow falling from the top, the
// music notes that drift up behind the field, and the twinkling stars of the space theme. A field keeps a fixed pool made when it is added, so
// emitting, moving and drawing allocate nothing. Positions are world units of the node's camera layer
// inside `area` (y down on the UI-like layers the play screen puts them on).

#include <vector>

#include "engine/node.h"
#include "engine/types.h"

namespace Kesto::Orvane {

enum class ParticleKind { Bubble, Snow, Note, Sparkle };

class ParticleField : public Engine::Component {
public:
    ParticleKind kind = ParticleKind::Bubble;
    Engine::Rect area{0.0f, 0.0f, 1080.0f, 1920.0f};
    float spawnPerSecond = 6.0f;
    static constexpr int CAPACITY = 64;

    void Awake() override;
    void Update(float deltaTime) override;
    void Draw(Engine::DrawContext& context) override;

    // Starts or stops emitting; particles already out live on until they leave. `limit` > 0 caps how many
    // are out at once (at most CAPACITY).
    void SetEmitting(bool on, int limit = 0);
    bool IsEmitting() const { return emitting; }
    // Removes every particle at once.
    void Clear();
    int LiveCount() const;

private:
    struct Particle {
        Engine::Vec2 position;
        Engine::Vec2 velocity;
        float size = 0.0f;
        float age = 0.0f;
        float life = 0.0f;
        float phase = 0.0f;
        float spin = 0.0f;
        Engine::Color tint;
        bool live = false;
    };
    void Spawn();
    std::vector<Particle> pool;
    float spawnDebt = 0.0f;
    int cap = CAPACITY;
    bool emitting = false;
};

}  // namespace Kesto::Orvane
