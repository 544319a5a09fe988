#include "engine/tween.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "engine/log.h"
#include "engine/world.h"

namespace Engine {

// ---- Eases ----

namespace {

constexpr float PI = std::numbers::pi_v<float>;
constexpr float BACK = 1.70158f;

float OutBounce(float t) {
    constexpr float n = 7.5625f;
    constexpr float d = 2.75f;
    if (t < 1.0f / d) return n * t * t;
    if (t < 2.0f / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

float OutElastic(float t) {
    if (t <= 0.0f || t >= 1.0f) return t;
    return std::pow(2.0f, -10.0f * t) * std::sin((t * 10.0f - 0.75f) * (2.0f * PI / 3.0f)) + 1.0f;
}

}  // namespace

float Evaluate(Ease ease, float t) {
    if (!(t > 0.0f)) return 0.0f;  // NaN too
    if (t >= 1.0f) return 1.0f;
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return t * (2.0f - t);
        case Ease::InOutQuad: return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: {
            const float u = 1.0f - t;
            return 1.0f - u * u * u;
        }
        case Ease::InOutCubic: {
            if (t < 0.5f) return 4.0f * t * t * t;
            const float u = 1.0f - t;
            return 1.0f - 4.0f * u * u * u;
        }
        case Ease::InSine: return 1.0f - std::cos(t * PI * 0.5f);
        case Ease::OutSine: return std::sin(t * PI * 0.5f);
        case Ease::InOutSine: return 0.5f * (1.0f - std::cos(PI * t));
        case Ease::InBack: return t * t * ((BACK + 1.0f) * t - BACK);
        case Ease::OutBack: {
            const float u = t - 1.0f;
            return 1.0f + u * u * ((BACK + 1.0f) * u + BACK);
        }
        case Ease::InOutBack: {
            constexpr float c = BACK * 1.525f;
            if (t < 0.5f) {
                const float u = 2.0f * t;
                return 0.5f * (u * u * ((c + 1.0f) * u - c));
            }
            const float u = 2.0f * t - 2.0f;
            return 0.5f * (u * u * ((c + 1.0f) * u + c) + 2.0f);
        }
        case Ease::OutBounce: return OutBounce(t);
        case Ease::InBounce: return 1.0f - OutBounce(1.0f - t);
        case Ease::InOutBounce:
            return t < 0.5f ? 0.5f * (1.0f - OutBounce(1.0f - 2.0f * t)) : 0.5f * (1.0f + OutBounce(2.0f * t - 1.0f));
        case Ease::OutElastic: return OutElastic(t);
        case Ease::InElastic: return 1.0f - OutElastic(1.0f - t);
        case Ease::InOutElastic:
            return t < 0.5f ? 0.5f * (1.0f - OutElastic(1.0f - 2.0f * t)) : 0.5f * (1.0f + OutElastic(2.0f * t - 1.0f));
        case Ease::InExpo: return std::pow(2.0f, 10.0f * t - 10.0f);
        case Ease::OutExpo: return 1.0f - std::pow(2.0f, -10.0f * t);
        case Ease::InOutExpo:
            return t < 0.5f ? 0.5f * std::pow(2.0f, 20.0f * t - 10.0f)
                            : 1.0f - 0.5f * std::pow(2.0f, -20.0f * t + 10.0f);
    }
    return t;
}

// ---- Data ----

namespace {
// Times are sums of float frame deltas: an end reached up to this much early counts as reached.
constexpr float TIME_TOLERANCE = 1e-5f;
enum class Kind : std::uint8_t { Move, Scale, Fade, Rotate, Value, Sequence, Callback };
constexpr std::uint32_t NO_PARENT = std::numeric_limits<std::uint32_t>::max();
}  // namespace

struct TweenManager::Data {
    struct Item {
        float start = 0.0f;
        float length = 0.0f;
        std::uint32_t index = 0;  // tween items
        std::uint32_t generation = 0;
        std::function<void()> callback;  // callback items
        bool isCallback = false;
        bool fired = false;
        bool touched = false;
    };

    Kind kind = Kind::Value;
    NodeId owner;
    Vec2 from;
    Vec2 to;
    bool fromGiven = false;
    float duration = 0.0f;
    float delay = 0.0f;
    int loops = 1;  // -1: forever
    LoopType loopType = LoopType::Restart;
    Ease ease = Ease::OutQuad;
    bool ignoreTimeScale = false;
    bool autoKill = true;
    std::function<void()> onStart;
    std::function<void()> onComplete;
    std::function<void(float)> onUpdate;

    float elapsed = 0.0f;  // into the rounds, [0, duration * loops]
    float delayElapsed = 0.0f;
    int lastLoop = 0;
    std::uint64_t bornTick = 0;
    std::uint32_t generation = 0;
    std::uint32_t parent = NO_PARENT;
    bool alive = false;
    bool playing = false;
    bool backwards = false;
    bool started = false;
    bool completed = false;

    std::vector<Item> items;  // sequences
    float cursor = 0.0f;
    float lastAppendStart = 0.0f;

    bool Infinite() const { return loops < 0; }
    float RoundsLength() const { return duration * static_cast<float>(loops < 0 ? 1 : loops); }
    // Length of the whole timeline, as seen by a sequence holding this tween.
    float TotalLength() const { return delay + RoundsLength(); }
};

TweenManager::TweenManager(World& owner) : world(owner) {}

TweenManager::~TweenManager() = default;

TweenManager::Data* TweenManager::Get(std::uint32_t index, std::uint32_t generation) const {
    if (index >= pool.size()) return nullptr;
    Data* data = pool[index].get();
    return data->alive && data->generation == generation ? data : nullptr;
}

Tween TweenManager::Make(Node& owner, std::uint8_t kind, float duration) {
    std::uint32_t index;
    if (!freeSlots.empty()) {
        index = freeSlots.back();
        freeSlots.pop_back();
    } else {
        index = static_cast<std::uint32_t>(pool.size());
        pool.push_back(std::make_unique<Data>());
        freeSlots.reserve(pool.size());
        killed.reserve(pool.size());
    }
    Data& d = *pool[index];
    const std::uint32_t generation = nextGeneration++;
    if (nextGeneration == 0) nextGeneration = 1;
    d = Data{};
    d.kind = static_cast<Kind>(kind);
    d.owner = owner.Id();
    d.duration = std::isfinite(duration) && duration > 0.0f ? duration : 0.0f;
    d.generation = generation;
    d.alive = true;
    d.playing = true;
    d.bornTick = tickCount;  // a Tick skips the tweens born in it (the next Tick has a new count)
    d.ease = d.kind == Kind::Sequence || d.kind == Kind::Callback ? Ease::Linear : Ease::OutQuad;
    ++liveCount;
    return Tween(this, index, generation);
}

Tween TweenManager::Move(Node& node, Vec2 to, float duration) {
    Tween t = Make(node, static_cast<std::uint8_t>(Kind::Move), duration);
    pool[t.index]->to = to;
    return t;
}

Tween TweenManager::MoveFrom(Node& node, Vec2 from, Vec2 to, float duration) {
    Tween t = Move(node, to, duration);
    pool[t.index]->from = from;
    pool[t.index]->fromGiven = true;
    return t;
}

Tween TweenManager::Scale(Node& node, Vec2 to, float duration) {
    Tween t = Make(node, static_cast<std::uint8_t>(Kind::Scale), duration);
    pool[t.index]->to = to;
    return t;
}

Tween TweenManager::Fade(Node& node, float toAlpha, float duration) {
    Tween t = Make(node, static_cast<std::uint8_t>(Kind::Fade), duration);
    pool[t.index]->to = {toAlpha, 0.0f};
    return t;
}

Tween TweenManager::Rotate(Node& node, float toDegrees, float duration) {
    Tween t = Make(node, static_cast<std::uint8_t>(Kind::Rotate), duration);
    pool[t.index]->to = {toDegrees, 0.0f};
    return t;
}

Tween TweenManager::Value(Node& owner, float from, float to, float duration, std::function<void(float)> onValue) {
    Tween t = Make(owner, static_cast<std::uint8_t>(Kind::Value), duration);
    Data& d = *pool[t.index];
    d.from = {from, 0.0f};
    d.to = {to, 0.0f};
    d.fromGiven = true;
    d.onUpdate = std::move(onValue);
    return t;
}

Tween TweenManager::Sequence(Node& owner) { return Make(owner, static_cast<std::uint8_t>(Kind::Sequence), 0.0f); }

Tween TweenManager::DelayedCall(Node& owner, float seconds, std::function<void()> callback) {
    Tween t = Make(owner, static_cast<std::uint8_t>(Kind::Callback), seconds);
    pool[t.index]->onComplete = std::move(callback);
    return t;
}

void TweenManager::KillAll(Node& node, bool complete) {
    const NodeId id = node.Id();
    for (std::uint32_t i = 0; i < pool.size(); ++i) {
        const Data& d = *pool[i];
        if (d.alive && d.owner == id && d.parent == NO_PARENT) KillSlot(i, complete);
    }
}

// ---- Timeline ----

void TweenManager::ApplyProgress(Data& d, int loop, float t) {
    Node* node = world.Find(d.owner);
    if (d.kind != Kind::Value && d.kind != Kind::Sequence && d.kind != Kind::Callback && !node) return;
    if (!d.started) {
        d.started = true;
        if (!d.fromGiven && node) {
            switch (d.kind) {
                case Kind::Move: d.from = node->transform.position; break;
                case Kind::Scale: d.from = node->transform.scale; break;
                case Kind::Fade: d.from = {node->alpha, 0.0f}; break;
                case Kind::Rotate: d.from = {node->transform.rotation, 0.0f}; break;
                default: break;
            }
        }
        if (d.onStart) d.onStart();
        if (!d.alive) return;
    }
    if (d.kind == Kind::Sequence) {
        ApplySequence(d, loop, t);
        return;
    }
    if (d.loopType == LoopType::Yoyo && (loop % 2) == 1) t = 1.0f - t;
    const float e = Evaluate(d.ease, t);
    float reported = e;
    switch (d.kind) {
        case Kind::Move: node->transform.position = Vec2::Lerp(d.from, d.to, e); break;
        case Kind::Scale: node->transform.scale = Vec2::Lerp(d.from, d.to, e); break;
        case Kind::Fade:
            reported = d.from.x + (d.to.x - d.from.x) * e;
            node->alpha = reported;
            break;
        case Kind::Rotate:
            reported = d.from.x + (d.to.x - d.from.x) * e;
            node->transform.rotation = reported;
            break;
        case Kind::Value: reported = d.from.x + (d.to.x - d.from.x) * e; break;
        case Kind::Callback:
        case Kind::Sequence: break;
    }
    if (d.onUpdate) d.onUpdate(reported);
}

void TweenManager::Apply(Data& d, float loopTime) {
    int loop = 0;
    float t = 1.0f;
    if (d.duration > 0.0f) {
        const float rounds = d.RoundsLength();
        if (!d.Infinite() && loopTime >= rounds) {
            loop = d.loops - 1;
            t = 1.0f;
        } else {
            loop = static_cast<int>(std::floor(loopTime / d.duration));
            if (loop < 0) loop = 0;
            t = (loopTime - static_cast<float>(loop) * d.duration) / d.duration;
        }
    }
    ApplyProgress(d, loop, t);
}

void TweenManager::PlaceChild(Data& seq, std::size_t itemIndex, float position, bool reached) {
    Data::Item& item = seq.items[itemIndex];
    Data* child = Get(item.index, item.generation);
    if (!child) return;
    Node* owner = world.Find(child->owner);
    if (!owner || owner->IsDestroyed()) {
        KillSlot(item.index, false);
        return;
    }
    if (!reached && !item.touched) return;
    item.touched = true;
    const float total = child->TotalLength();
    position = std::clamp(position, 0.0f, total);
    if (position < child->delay && !child->started) return;
    const float loopTime = std::max(0.0f, position - child->delay);
    child->elapsed = std::min(loopTime, child->RoundsLength());
    Apply(*child, child->elapsed);
    if (!Get(item.index, item.generation)) return;
    if (position >= total) {
        if (!child->completed) {
            child->completed = true;
            if (child->onComplete) child->onComplete();
        }
    } else {
        child->completed = false;
    }
}

void TweenManager::ApplySequence(Data& seq, int loop, float t) {
    const float length = seq.duration;
    const std::uint32_t generation = seq.generation;
    auto render = [&](float at) {
        // Parts not reached yet go back to their start first, latest first; then the reached parts in
        // order, so the part playing now is the last to set what it animates.
        for (std::size_t i = seq.items.size(); i-- > 0;) {
            if (!seq.alive || seq.generation != generation) return;
            Data::Item& item = seq.items[i];
            if (at >= item.start) continue;
            if (item.isCallback)
                item.fired = false;
            else
                PlaceChild(seq, i, at - item.start, false);
        }
        for (std::size_t i = 0; i < seq.items.size(); ++i) {
            if (!seq.alive || seq.generation != generation) return;
            Data::Item& item = seq.items[i];
            if (at < item.start) continue;
            if (item.isCallback) {
                if (!item.fired) {
                    item.fired = true;
                    if (item.callback) item.callback();
                }
            } else {
                PlaceChild(seq, i, at - item.start, true);
            }
        }
    };
    const bool yoyo = seq.loopType == LoopType::Yoyo;
    if (loop != seq.lastLoop) {
        // Finish the round that ended, then start the new one from its beginning.
        const bool previousReversed = yoyo && (seq.lastLoop % 2) == 1;
        render(previousReversed ? 0.0f : length);
        if (!seq.alive || seq.generation != generation) return;
        seq.lastLoop = loop;
        if (!yoyo) {
            for (auto& item : seq.items) item.fired = false;
            render(0.0f);
        }
    }
    if (yoyo && (loop % 2) == 1) t = 1.0f - t;
    render(Evaluate(seq.ease, t) * length);
    if (seq.alive && seq.generation == generation && seq.onUpdate) seq.onUpdate(t);
}

void TweenManager::Complete(std::uint32_t index) {
    Data& d = *pool[index];
    const std::uint32_t generation = d.generation;
    d.completed = true;
    d.playing = false;
    if (d.onComplete) d.onComplete();
    if (Get(index, generation) && d.autoKill) KillSlot(index, false);
}

void TweenManager::Advance(std::uint32_t index, float deltaTime) {
    Data& d = *pool[index];
    const std::uint32_t generation = d.generation;
    if (d.backwards) {
        d.elapsed -= deltaTime;
        if (d.elapsed <= 0.0f) {
            d.elapsed = 0.0f;
            d.playing = false;
        }
        d.completed = false;
        if (d.started) Apply(d, d.elapsed);
        return;
    }
    if (d.delayElapsed < d.delay) {
        d.delayElapsed += deltaTime;
        if (d.delayElapsed + TIME_TOLERANCE < d.delay) return;
        deltaTime = std::max(0.0f, d.delayElapsed - d.delay);
        d.delayElapsed = d.delay;
    }
    d.elapsed += deltaTime;
    const bool finished = !d.Infinite() && d.elapsed + TIME_TOLERANCE >= d.RoundsLength();
    if (finished) d.elapsed = d.RoundsLength();
    if (d.kind == Kind::Callback) {
        if (finished) Complete(index);
        return;
    }
    Apply(d, d.elapsed);
    if (finished && Get(index, generation)) Complete(index);
}

void TweenManager::KillSlot(std::uint32_t index, bool complete) {
    Data& d = *pool[index];
    if (!d.alive) return;
    const std::uint32_t generation = d.generation;
    if (complete) {
        if (d.kind != Kind::Callback) {
            // Infinite rounds end at the end of one round.
            if (d.Infinite())
                ApplyProgress(d, d.loopType == LoopType::Yoyo ? 1 : 0, 1.0f);
            else
                Apply(d, d.RoundsLength());
        }
        if (!Get(index, generation)) return;
        d.elapsed = d.RoundsLength();
        d.completed = true;
        if (d.onComplete) d.onComplete();
        if (!Get(index, generation)) return;
    }
    d.alive = false;
    d.playing = false;
    ++d.generation;
    --liveCount;
    killed.push_back(index);
    for (const Data::Item& item : d.items)
        if (!item.isCallback && Get(item.index, item.generation)) KillSlot(item.index, false);
}

void TweenManager::ReleaseKilled() {
    for (std::uint32_t index : killed) {
        Data& d = *pool[index];
        d.onStart = nullptr;
        d.onComplete = nullptr;
        d.onUpdate = nullptr;
        d.items.clear();
        freeSlots.push_back(index);
    }
    killed.clear();
}

void TweenManager::Tick(float deltaTime, float unscaledDeltaTime) {
    ++tickCount;
    ticking = true;
    const std::size_t count = pool.size();
    for (std::uint32_t i = 0; i < count; ++i) {
        Data& d = *pool[i];
        if (!d.alive || d.parent != NO_PARENT || !d.playing || d.bornTick == tickCount) continue;
        Node* owner = world.Find(d.owner);
        if (!owner || owner->IsDestroyed()) {
            KillSlot(i, false);
            continue;
        }
        if (!owner->IsActiveInHierarchy()) continue;
        Advance(i, d.ignoreTimeScale ? unscaledDeltaTime : deltaTime);
    }
    ticking = false;
    ReleaseKilled();
}

// ---- Tween handle ----

Tween& Tween::SetEase(Ease ease) {
    if (auto* d = manager ? manager->Get(index, generation) : nullptr) d->ease = ease;
    return *this;
}

Tween& Tween::SetDelay(float seconds) {
    if (auto* d = manager ? manager->Get(index, generation) : nullptr)
        d->delay = std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f;
    return *this;
}

Tween& Tween::SetLoops(int count, LoopType type) {
    if (auto* d = manager ? manager->Get(index, generation) : nullptr) {
        d->loops = count < 0 ? -1 : std::max(count, 1);
        d->loopType = type;
    }
    return *this;
}

Tween& Tween::SetIgnoreTimeScale(bool ignore) {
    if (auto* d = manager ? manager->Get(index, generation) : nullptr) d->ignoreTimeScale = ignore;
    return *this;
}

Tween& Tween::SetAutoKill(bool autoKill) {
    if (auto* d = manager ? manager->Get(index, generation) : nullptr) d->autoKill = autoKill;
    return *this;
}

Tween& Tween::OnStart(std::function<void()> callback) {
    if (auto* d = manager ? manager->Get(index, generation) : nullptr) d->onStart = std::move(callback);
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
    if (auto* d = manager ? manager->Get(index, generation) : nullptr) d->onComplete = std::move(callback);
    return *this;
}

Tween& Tween::OnUpdate(std::function<void(float)> callback) {
    if (auto* d = manager ? manager->Get(index, generation) : nullptr) d->onUpdate = std::move(callback);
    return *this;
}

void Tween::PlayForward() {
    if (auto* d = manager ? manager->Get(index, generation) : nullptr) {
        d->backwards = false;
        d->playing = !d->completed;
    }
}

void Tween::PlayBackwards() {
    if (auto* d = manager ? manager->Get(index, generation) : nullptr) {
        d->backwards = true;
        d->playing = d->elapsed > 0.0f;
    }
}

void Tween::Pause() {
    if (auto* d = manager ? manager->Get(index, generation) : nullptr) d->playing = false;
}

void Tween::Restart() {
    auto* d = manager ? manager->Get(index, generation) : nullptr;
    if (!d) return;
    d->elapsed = 0.0f;
    d->delayElapsed = 0.0f;
    d->completed = false;
    d->backwards = false;
    d->playing = true;
    if (d->started) {
        d->lastLoop = 0;
        for (auto& item : d->items) item.fired = false;
        if (d->kind != Kind::Callback) manager->Apply(*d, 0.0f);
    }
}

void Tween::Kill(bool complete) {
    if (manager && manager->Get(index, generation)) manager->KillSlot(index, complete);
}

bool Tween::IsAlive() const { return manager && manager->Get(index, generation); }

bool Tween::IsPlaying() const {
    auto* d = manager ? manager->Get(index, generation) : nullptr;
    return d && d->playing;
}

bool Tween::IsComplete() const {
    auto* d = manager ? manager->Get(index, generation) : nullptr;
    return d && d->completed;
}

namespace {
const char* SEQUENCE_ONLY = "Tween: Append, Join, AppendInterval and AppendCallback need a live sequence";
}

Tween& Tween::Append(Tween tween) { return Place(tween, false); }

Tween& Tween::Join(Tween tween) { return Place(tween, true); }

Tween& Tween::Place(Tween tween, bool withPrevious) {
    auto* seq = manager ? manager->Get(index, generation) : nullptr;
    auto* child = tween.manager == manager && manager ? manager->Get(tween.index, tween.generation) : nullptr;
    if (!seq || seq->kind != Kind::Sequence || !child || child->parent != NO_PARENT || tween.index == index) {
        Log::Error(SEQUENCE_ONLY);
        return *this;
    }
    if (child->Infinite()) {
        Log::Warning("Tween: a tween with endless loops in a sequence plays one round");
        child->loops = 1;
    }
    child->parent = index;
    child->autoKill = false;
    const float length = child->TotalLength();
    // Appended tweens start where the sequence ends; a joined one with the previously appended tween.
    if (!withPrevious) seq->lastAppendStart = seq->cursor;
    const float start = seq->lastAppendStart;
    seq->items.push_back({start, length, tween.index, tween.generation, {}, false, false, false});
    seq->cursor = std::max(seq->cursor, start + length);
    seq->duration = std::max(seq->duration, seq->cursor);
    return *this;
}

Tween& Tween::AppendInterval(float seconds) {
    auto* seq = manager ? manager->Get(index, generation) : nullptr;
    if (!seq || seq->kind != Kind::Sequence) {
        Log::Error(SEQUENCE_ONLY);
        return *this;
    }
    if (std::isfinite(seconds) && seconds > 0.0f) seq->cursor += seconds;
    seq->duration = std::max(seq->duration, seq->cursor);
    return *this;
}

Tween& Tween::AppendCallback(std::function<void()> callback) {
    auto* seq = manager ? manager->Get(index, generation) : nullptr;
    if (!seq || seq->kind != Kind::Sequence) {
        Log::Error(SEQUENCE_ONLY);
        return *this;
    }
    TweenManager::Data::Item item;
    item.start = seq->cursor;
    item.callback = std::move(callback);
    item.isCallback = true;
    seq->items.push_back(std::move(item));
    return *this;
}

}  // namespace Engine
