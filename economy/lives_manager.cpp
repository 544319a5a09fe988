#include "economy/lives_manager.h"

#include <cmath>
#include <cstdio>

#include "data/game_manager.h"
#include "data/message_bus.h"
#include "data/profile_helper.h"
#include "economy/lives_popup_style.h"
#include "economy/time_helper.h"
#include "engine/log.h"
#include "engine/world.h"
#include "ui/label.h"
#include "ui/localization.h"

namespace Kesto::Utils {

using Orvane::ProfileHelper;

LivesManager::LivesManager() : timeCountDownMessage(std::make_shared<Message>(MessageBusType::TimeLifeCountDown, 0)) {}

LivesManager::~LivesManager() = default;

void LivesManager::Initialize() {
    if (initialized) return;
    initialized = true;
    SetupCountdown();
    lifeChangedSubscription =
        MessageBus::Instance().Subscribe(MessageBusType::LifeChanged, *this, &LivesManager::OnUserLifeChanged);
    pauseSubscription = GetWorld().applicationPause.Subscribe([this](bool paused) {
        if (paused) return;
        StopRoutine(countdownRoutine);
        countdownRoutine = {};
        SetupCountdown();
    });
}

void LivesManager::SuggestRechargeLives() { Orvane::EconomyUi::OpenPopup(LIVES_POPUP_SCENE); }

void LivesManager::IncreaseLife(std::int32_t n) {
    ProfileHelper::Instance().SetCurrentLife(ProfileHelper::Instance().CurrentLife() + n);
}

void LivesManager::SetLife(std::int32_t n) { ProfileHelper::Instance().SetCurrentLife(n); }

std::int32_t LivesManager::CurrentLife() const { return ProfileHelper::Instance().CurrentLife(); }

std::int32_t LivesManager::MaxLife() const { return ProfileHelper::Instance().MaxLife(); }

std::int32_t LivesManager::SecondsPerLife() const {
    const std::int32_t configured = Orvane::GameManager::Instance().GameConfigs().secondsPerLife;
    return configured < 1 ? DEFAULT_SECONDS_PER_LIFE : configured;
}

void LivesManager::SetupCountdown() {
    secondsRemaining = 0;
    isCountingDown = false;
    const std::int32_t perLife = SecondsPerLife();
    ProfileHelper& profile = ProfileHelper::Instance();

    const double now = static_cast<double>(GetWorld().GetTime().UnixNow());
    const double start = TimeHelper::DateTimeToUnixTimeStamp(
        TimeHelper::UnixTimeStampToDateTime(profile.LastLifeCountdownUnixTimeStamp()));
    double elapsed = now - start;
    if (!(elapsed > 0.0)) elapsed = 0.0;  // a start in the future (clock set back): a full countdown

    const double earned = std::floor(elapsed / perLife);
    if (earned >= 1.0) {
        const std::int32_t life = profile.CurrentLife();
        const std::int32_t maxLife = profile.MaxLife();
        if (static_cast<double>(life) + earned > maxLife) {
            if (life < maxLife) profile.SetCurrentLife(maxLife);
        } else {
            profile.SetCurrentLife(life + static_cast<std::int32_t>(earned));
        }
        elapsed -= earned * perLife;
        profile.SetLastLifeCountdownUnixTimeStamp(start + earned * perLife);
    }
    if (profile.CurrentLife() < profile.MaxLife())
        StartCountDown(perLife - static_cast<std::int32_t>(std::trunc(elapsed)));
}

void LivesManager::StartCountDown(std::int32_t seconds) {
    secondsRemaining = seconds;
    isCountingDown = true;
    if (seconds == SecondsPerLife())
        ProfileHelper::Instance().SetLastLifeCountdownUnixTimeStamp(
            static_cast<double>(GetWorld().GetTime().UnixNow()));
    StopRoutine(countdownRoutine);
    countdownRoutine = StartRoutine(CountingDown());
}

void LivesManager::OnUserLifeChanged(const Message& /*message*/) {
    if (CurrentLife() < MaxLife() && !isCountingDown) StartCountDown(SecondsPerLife());
}

Engine::Routine LivesManager::CountingDown() {
    // Ticks are due at whole seconds of real time after the start, so late frames do not add up.
    double due = GetWorld().GetTime().RealtimeSinceStartup();
    while (isCountingDown) {
        due += 1.0;
        Engine::WaitUntil tick{[this, due] { return GetWorld().GetTime().RealtimeSinceStartup() >= due; }};
        co_await tick;
        if (!isCountingDown) co_return;
        secondsRemaining -= 1;
        const bool lifeBack = secondsRemaining <= 0;
        if (lifeBack) {
            secondsRemaining = 0;
            isCountingDown = false;
            IncreaseLife(1);
        }
        timeCountDownMessage->data = secondsRemaining;
        MessageBus::Annouce(timeCountDownMessage);
        if (lifeBack) co_return;
    }
}

std::string LivesManager::CountdownText(std::int32_t seconds) {
    if (seconds <= 0) return {};
    char text[24];
    std::snprintf(text, sizeof text, "%02d:%02d", seconds / 60, seconds % 60);
    return text;
}

void LifeCountdownDisplay::OnEnable() {
    countdownSubscription =
        MessageBus::Instance().Subscribe(MessageBusType::TimeLifeCountDown, [this](const Message& m) {
            if (const int* seconds = m.Data<int>()) Show(*seconds);
        });
    // Lives bought or won up to the full count hide the countdown at once.
    lifeSubscription = MessageBus::Instance().Subscribe(MessageBusType::LifeChanged, [this](const Message&) {
        const LivesManager* lives = LivesManager::TryInstance();
        if (lives && lives->CurrentLife() >= lives->MaxLife()) Show(0);
    });
    Refresh();
}

void LifeCountdownDisplay::Refresh() {
    const LivesManager* lives = LivesManager::TryInstance();
    Show(lives && lives->IsCountingDown() ? lives->SecondsRemaining() : 0);
}

void LifeCountdownDisplay::OnDisable() {
    countdownSubscription.Reset();
    lifeSubscription.Reset();
}

void LifeCountdownDisplay::Show(std::int32_t seconds) {
    Engine::Node* shown =
        countdownObject.IsValid() ? GetWorld().Find(countdownObject) : (label ? &label->GetNode() : nullptr);
    if (shown == &GetNode()) shown = nullptr;
    const LivesManager* lives = LivesManager::TryInstance();
    const bool full = lives && lives->CurrentLife() >= lives->MaxLife();
    if (shown) shown->SetActive(seconds > 0 && !full);
    if (!label || seconds <= 0) return;
    std::string text = LivesManager::CountdownText(seconds);
    if (!textKey.empty()) {
        const Ui::Localization* texts = Ui::Localization::TryInstance();
        std::string line = texts && texts->Has(textKey) ? texts->Get(textKey) : fallback;
        if (const auto at = line.find("{0}"); at != std::string::npos) line.replace(at, 3, text);
        text = std::move(line);
    }
    label->SetText(text);
}

}  // namespace Kesto::Utils
