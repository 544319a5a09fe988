#pragma once
// Tweens: moves, scales, fades and value tweens with eases, delays, loops, sequences and callbacks.
//
//   world.Tweens().Move(node, {0, 300}, 0.4f).SetEase(Ease::OutQuad).SetDelay(0.1f).OnComplete([] {...});
//   auto seq = world.Tweens().Sequence(owner);
//   seq.Append(world.Tweens().Fade(node, 0.0f, 0.2f)).AppendInterval(0.5f).AppendCallback([] {...});
//
// A tween records its owner node's id: it waits while the owner is inactive and dies when the owner is
// destroyed. Handles carry a generation, so using a handle of a finished or killed tween does nothing.
// Tweens advance after the routine phase of each frame, on game time unless SetIgnoreTimeScale(true).

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/node.h"
#include "engine/types.h"

namespace Engine {

enum class Ease : std::uint8_t {
    Linear,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InSine, OutSine, InOutSine,
    InBack, OutBack, InOutBack,
    OutBounce, OutElastic,
    InExpo, OutExpo, InOutExpo,
};
// Eased progress for t in [0, 1].
float Evaluate(Ease ease, float t);

enum class LoopType : std::uint8_t { Restart, Yoyo };

class TweenManager;

// A handle with fluent setters; all are no-ops on a dead tween.
class Tween {
public:
    Tween() = default;
    Tween& SetEase(Ease ease);
    Tween& SetDelay(float seconds);
    Tween& SetLoops(int count, LoopType type = LoopType::Restart);  // -1 loops forever
    Tween& SetIgnoreTimeScale(bool ignore);
    Tween& OnComplete(std::function<void()> callback);
    Tween& OnUpdate(std::function<void(float value)> callback);

    void PlayForward();
    void PlayBackwards();
    void Pause();
    void Restart();
    // Stops the tween; with `complete` it first jumps to its end state and runs its completion callback.
    void Kill(bool complete = false);
    bool IsAlive() const;
    bool IsPlaying() const;

    // Sequences only.
    Tween& Append(Tween tween);
    Tween& Join(Tween tween);  // runs with the previously appended tween
    Tween& AppendInterval(float seconds);
    Tween& AppendCallback(std::function<void()> callback);

private:
    friend class TweenManager;
    Tween(TweenManager* m, std::uint32_t i, std::uint32_t g) : manager(m), index(i), generation(g) {}
    TweenManager* manager = nullptr;
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
};

class TweenManager {
public:
    explicit TweenManager(World& world);
    ~TweenManager();
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    Tween Move(Node& node, Vec2 to, float duration);             // local position
    Tween MoveFrom(Node& node, Vec2 from, Vec2 to, float duration);
    Tween Scale(Node& node, Vec2 to, float duration);
    Tween Fade(Node& node, float toAlpha, float duration);
    Tween Rotate(Node& node, float toDegrees, float duration);
    // A value from `from` to `to`, handed to `onValue` every frame; owned by `owner`.
    Tween Value(Node& owner, float from, float to, float duration, std::function<void(float)> onValue);
    Tween Sequence(Node& owner);
    // Fires `callback` after `seconds`; the tween form of a delayed call.
    Tween DelayedCall(Node& owner, float seconds, std::function<void()> callback);

    // Kills every tween owned by `node`.
    void KillAll(Node& node, bool complete = false);

    // Advances every tween; called by the world once per frame.
    void Tick(float deltaTime, float unscaledDeltaTime);
    std::size_t ActiveCount() const;

private:
    friend class Tween;
    struct Data;
    std::vector<Data> pool;  // reused slots; no allocation in steady state
    std::vector<std::uint32_t> freeSlots;
    World& world;
};

} // namespace Engine
