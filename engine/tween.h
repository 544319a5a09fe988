#pragma once
// Tweens: moves, scales, fades and value tweens with eases, delays, loops, sequences and callbacks.
//
//   world.Tweens().Move(node, {0, 300}, 0.4f).SetEase(Ease::OutQuad).SetDelay(0.1f).OnComplete([] {...});
//   auto seq = world.Tweens().Sequence(owner);
//   seq.Append(world.Tweens().Fade(node, 0.0f, 0.2f)).AppendInterval(0.5f).AppendCallback([] {...});
//
// A tween records its owner node's id: it waits while the owner is inactive and dies (without completing)
// when the owner is destroyed. Handles carry a generation, so using a handle of a finished or killed tween
// does nothing. Tweens advance after the routine phase of each frame, on game time unless
// SetIgnoreTimeScale(true); a tween made during that phase first advances in the next frame.
//
// Timeline: the delay, then `loops` rounds of `duration`. Move, Scale, Fade and Rotate take their start
// value from the node when the delay is over. The default ease is OutQuad (Linear for sequences).
// A tween that plays forward to its end calls OnComplete and, unless SetAutoKill(false), dies; one kept
// alive can PlayBackwards to its start (no completion callback) and PlayForward again.
// A sequence owns the tweens appended to it: they no longer run on their own, the sequence sets their
// time, and they die with it. Appended tweens' infinite loops count as one round.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/node.h"
#include "engine/types.h"

namespace Engine {

enum class Ease : std::uint8_t {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InSine,
    OutSine,
    InOutSine,
    InBack,
    OutBack,
    InOutBack,
    OutBounce,
    OutElastic,
    InExpo,
    OutExpo,
    InOutExpo,
    InBounce,
    InOutBounce,
    InElastic,
    InOutElastic,
};
// Eased progress for t in [0, 1] (t is clamped); 0 at 0 and 1 at 1 for every ease.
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
    Tween& SetAutoKill(bool autoKill);               // default true: dies when it completes
    Tween& OnStart(std::function<void()> callback);  // once, when the delay is over
    Tween& OnComplete(std::function<void()> callback);
    // Every advance: the tweened value (Value, Fade, Rotate) or the eased progress (Move, Scale, sequences).
    Tween& OnUpdate(std::function<void(float value)> callback);

    void PlayForward();
    void PlayBackwards();
    void Pause();
    void Restart();  // back to the start values, delay included, playing forward
    // Stops the tween; with `complete` it first jumps to its end state and runs its completion callback.
    void Kill(bool complete = false);
    bool IsAlive() const;
    bool IsPlaying() const;
    bool IsComplete() const;  // reached its end playing forward (autokill off, or inside a sequence)

    // Sequences only (a log line and nothing else on another tween, a dead tween or one already in a
    // sequence).
    Tween& Append(Tween tween);
    Tween& Join(Tween tween);  // runs with the previously appended tween
    Tween& AppendInterval(float seconds);
    Tween& AppendCallback(std::function<void()> callback);

private:
    Tween& Place(Tween tween, bool withPrevious);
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

    Tween Move(Node& node, Vec2 to, float duration);  // local position
    Tween MoveFrom(Node& node, Vec2 from, Vec2 to, float duration);
    Tween Scale(Node& node, Vec2 to, float duration);
    Tween Fade(Node& node, float toAlpha, float duration);
    Tween Rotate(Node& node, float toDegrees, float duration);
    // A value from `from` to `to`, handed to `onValue` every frame; owned by `owner`.
    Tween Value(Node& owner, float from, float to, float duration, std::function<void(float)> onValue);
    Tween Sequence(Node& owner);
    // Fires `callback` after `seconds`; the tween form of a delayed call.
    Tween DelayedCall(Node& owner, float seconds, std::function<void()> callback);

    // Kills every tween owned by `node` (not those inside a sequence owned by another node).
    void KillAll(Node& node, bool complete = false);

    // Advances every tween; called by the world once per frame.
    void Tick(float deltaTime, float unscaledDeltaTime);
    std::size_t ActiveCount() const { return liveCount; }  // live tweens, sequence members included

private:
    friend class Tween;
    struct Data;
    Data* Get(std::uint32_t index, std::uint32_t generation) const;
    Tween Make(Node& owner, std::uint8_t kind, float duration);
    void Advance(std::uint32_t index, float deltaTime);
    void Apply(Data& data, float loopTime);
    void ApplyProgress(Data& data, int loop, float t);
    void ApplySequence(Data& data, int loop, float t);
    void PlaceChild(Data& sequence, std::size_t item, float position, bool reached);
    void Complete(std::uint32_t index);
    void KillSlot(std::uint32_t index, bool complete);
    void ReleaseKilled();

    // Slots are heap objects so that a callback creating tweens never moves the one being advanced.
    std::vector<std::unique_ptr<Data>> pool;  // reused slots; no allocation in steady state
    std::vector<std::uint32_t> freeSlots;
    std::vector<std::uint32_t> killed;  // dead slots released at the end of the next Tick
    World& world;
    std::size_t liveCount = 0;
    std::uint64_t tickCount = 0;
    std::uint32_t nextGeneration = 1;
    bool ticking = false;
};

}  // namespace Engine
