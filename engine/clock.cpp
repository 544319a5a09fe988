#include "engine/clock.h"

#include <chrono>
#include <cmath>

namespace Engine {
namespace {

std::int64_t SteadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

SteadyClock::SteadyClock() : startNanoseconds(SteadyNanoseconds()) {}

double SteadyClock::Realtime() const { return static_cast<double>(SteadyNanoseconds() - startNanoseconds) * 1e-9; }

std::int64_t SteadyClock::UnixSeconds() const {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void Time::BeginFrame(float realDelta) {
    // A clock that jumps backwards (or a broken delta) must not run game time backwards.
    if (!(realDelta > 0.0f) || !std::isfinite(realDelta)) realDelta = 0.0f;
    unscaledDelta = realDelta;
    deltaTime = paused ? 0.0f : realDelta * timeScale;
    gameTime += deltaTime;
    frameRealtime = clockSource->Realtime();
    ++frameCount;
}

}  // namespace Engine
