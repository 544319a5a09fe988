#pragma once
// Lives: one is spent per run, and they come back by themselves, one every `secondsPerLife` seconds of
// wall-clock time, up to the player's maximum. The start of the running countdown is kept in the
// profile (LastLifeCountdownUnixTimeStamp), so the recharge carries on across restarts. Grants (the
// lives popup, the daily reward, the lucky spin) may lift the count above the maximum; the recharge
// then waits until the count drops below it again.
//
// Every change of lives reaches the recharge through the LifeChanged message of the event bus; each
// countdown second is announced as TimeLifeCountDown with the seconds left (0 when a life came back).
// One instance, alive for the whole program. Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "data/message.h"
#include "engine/routine.h"
#include "engine/service.h"
#include "engine/signal.h"

namespace Ui {
class Label;
}

namespace Kesto::Utils {

class LivesManager final : public Engine::Service<LivesManager> {
public:
    static constexpr std::int32_t DEFAULT_SECONDS_PER_LIFE = 300;
    static constexpr const char* LIVES_POPUP_SCENE = "LivesPopup";

    LivesManager();
    ~LivesManager() override;

    // Called by the start-up sequence once the profile is ready: gives back the lives earned while the
    // game was closed, resumes or starts the countdown, and listens to LifeChanged. Later calls do nothing.
    // The same catch-up runs whenever the application comes back from the background, so time spent
    // there counts like time with the game closed.
    void Initialize();
    bool IsInitialized() const { return initialized; }

    bool CanPlaySong() const { return CurrentLife() > 0; }
    // Opens the lives popup.
    void SuggestRechargeLives();

    // No clamping: the count may go above the maximum (grants) or below zero is the caller's concern.
    void IncreaseLife(std::int32_t n);
    void ReduceLife() { IncreaseLife(-1); }
    void AddLife() { IncreaseLife(1); }
    void SetLife(std::int32_t n);
    // 0 and 20 before the profile is ready.
    std::int32_t CurrentLife() const;
    std::int32_t MaxLife() const;

    // The configured seconds per life; a value below 1 counts as the default.
    std::int32_t SecondsPerLife() const;

    // Starts a countdown of `seconds` (a fresh one, of exactly SecondsPerLife, stamps the profile with
    // now; a resumed one keeps the stored start). Replaces a running countdown.
    void StartCountDown(std::int32_t seconds);
    void OnUserLifeChanged(const Message& message);

    bool IsCountingDown() const { return isCountingDown; }
    std::int32_t SecondsRemaining() const { return secondsRemaining; }

    // The top bar's countdown text, minutes and seconds two digits each ("04:59"; "61:05" past an hour);
    // empty for 0 or less, when the countdown is hidden.
    static std::string CountdownText(std::int32_t seconds);

private:
    void SetupCountdown();
    Engine::Routine CountingDown();

    bool initialized = false;
    bool isCountingDown = false;
    std::int32_t secondsRemaining = 0;
    std::shared_ptr<Message> timeCountDownMessage;
    Engine::RoutineHandle countdownRoutine;
    Engine::Subscription lifeChangedSubscription;
    Engine::Subscription pauseSubscription;
};

// The top bar's life countdown: while a life is recharging `label` shows the minutes and seconds left
// (CountdownText) and `countdownObject` is shown; otherwise that object is hidden. Follows the
// TimeLifeCountDown messages while enabled. `countdownObject` (default: the label's node) must not be
// this component's own node, which stays active to keep listening. With a `textKey` the label shows
// that localised text with the time in place of "{0}" (`fallback` while the table lacks the key).
class LifeCountdownDisplay final : public Engine::Component {
public:
    Ui::Label* label = nullptr;
    Engine::NodeId countdownObject;
    std::string textKey;
    std::string fallback = "{0}";

    void OnEnable() override;
    void OnDisable() override;
    // Shows `seconds` left, or hides the countdown for 0 or less and while the lives are full.
    void Show(std::int32_t seconds);
    // Shows the recharge as it stands now (done on enabling; again by an owner that set `label` later).
    void Refresh();

private:
    Engine::Subscription countdownSubscription;
    Engine::Subscription lifeSubscription;
};

}  // namespace Kesto::Utils
