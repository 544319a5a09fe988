#pragma once
// Clocks. A world reads time only through an IClock: the desktop uses the steady clock, headless runs
// and tests a FakeClock that the frame loop steps by exactly 1/60 s and tests may move by hand.

#include <cstdint>

namespace Engine {

class IClock {
public:
    virtual ~IClock() = default;
    // Seconds since the process (or the fake clock) started; read live, so budgets inside a frame work.
    virtual double Realtime() const = 0;
    // Wall-clock Unix time in UTC seconds, for stored time stamps.
    virtual std::int64_t UnixSeconds() const = 0;
};

class SteadyClock final : public IClock {
public:
    SteadyClock();
    double Realtime() const override;
    std::int64_t UnixSeconds() const override;

private:
    std::int64_t startNanoseconds;
};

// Deterministic clock: nothing moves it but Advance and SetUnixSeconds.
class FakeClock final : public IClock {
public:
    explicit FakeClock(std::int64_t unixStart = 1767225600) : unixBase(unixStart) {}
    double Realtime() const override { return realtime; }
    std::int64_t UnixSeconds() const override { return unixBase + static_cast<std::int64_t>(realtime); }

    void Advance(double seconds) { realtime += seconds; }
    // Moves the wall clock (e.g. "the player comes back 1,000 s later") without moving real time.
    void SetUnixSeconds(std::int64_t unixSeconds) { unixBase = unixSeconds - static_cast<std::int64_t>(realtime); }

private:
    double realtime = 0.0;
    std::int64_t unixBase;
};

// The world's view of time for the current frame. Game time is scaled by timeScale (0 stops it) and
// stands still while the application is paused; real time is not.
class Time {
public:
    explicit Time(const IClock& clock) : clockSource(&clock) {}

    float DeltaTime() const { return deltaTime; }                            // game seconds of this frame
    float UnscaledDeltaTime() const { return unscaledDelta; }                // real seconds of this frame
    double GameTime() const { return gameTime; }                             // game seconds since the world started
    double FrameRealtime() const { return frameRealtime; }                   // real time at the start of this frame
    double RealtimeSinceStartup() const { return clockSource->Realtime(); }  // live
    std::int64_t UnixNow() const { return clockSource->UnixSeconds(); }
    std::uint64_t FrameCount() const { return frameCount; }
    float TimeScale() const { return timeScale; }
    void SetTimeScale(float scale) { timeScale = scale > 0.0f ? scale : 0.0f; }  // NaN counts as 0
    bool IsPaused() const { return paused; }
    // Set by the world while the application is in the background.
    void SetPaused(bool value) { paused = value; }
    const IClock& Clock() const { return *clockSource; }

    // Called by the world at the start of each frame with the real seconds since the previous one
    // (a negative or non-finite delta counts as 0).
    void BeginFrame(float realDelta);

private:
    const IClock* clockSource;
    float deltaTime = 0.0f;
    float unscaledDelta = 0.0f;
    double gameTime = 0.0;
    double frameRealtime = 0.0;
    float timeScale = 1.0f;
    bool paused = false;
    std::uint64_t frameCount = 0;
};

}  // namespace Engine
