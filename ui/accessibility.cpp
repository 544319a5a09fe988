#include "ui/accessibility.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/log.h"
#include "engine/stored_settings.h"
#include "engine/world.h"

namespace Ui {
namespace {
constexpr int NOT_STORED = -1;

// A stored value: `fallback` when the key is missing or holds another type; clamped into [lo, hi].
// `complain` logs the one warning a bad stored value deserves.
int ReadStored(const Engine::StoredSettings& settings, const char* key, int fallback, int lo, int hi, bool complain) {
    if (!settings.HasKey(key)) return fallback;
    const int stored = settings.GetInt(key, NOT_STORED);
    // GetInt answers the default for a float or a text: two different defaults tell that from a stored -1.
    const bool wholeNumber = stored != NOT_STORED || settings.GetInt(key, NOT_STORED - 1) == NOT_STORED;
    if (!wholeNumber) return fallback;  // the store itself warns of a value of another type, once
    const int clamped = std::clamp(stored, lo, hi);
    if (clamped != stored && complain)
        Engine::Log::Warning(std::string("Accessibility setting out of range: ") + key + " = " +
                             std::to_string(stored));
    return clamped;
}

int ReadScale(const Engine::StoredSettings& s, bool complain) {
    return ReadStored(s, Accessibility::TEXT_SCALE_SETTING, Accessibility::DEFAULT_TEXT_SCALE_PERCENT,
                      Accessibility::MIN_TEXT_SCALE_PERCENT, Accessibility::MAX_TEXT_SCALE_PERCENT, complain);
}
bool ReadSwitch(const Engine::StoredSettings& s, const char* key, bool complain) {
    return ReadStored(s, key, 0, 0, 1, complain) != 0;
}
}  // namespace

Accessibility::Accessibility() {
    // Not on a node yet: the world is the one the service registers with.
    const Engine::StoredSettings& settings = Engine::World::Current().Settings();
    textScalePercent = ReadScale(settings, true);
    highContrast = ReadSwitch(settings, HIGH_CONTRAST_SETTING, true);
    reduceFlashing = ReadSwitch(settings, REDUCE_FLASHING_SETTING, true);
}

int Accessibility::TextScalePercent() {
    if (const auto* self = TryInstance()) return self->textScalePercent;
    Engine::World* world = Engine::World::TryCurrent();
    return world ? ReadScale(world->Settings(), false) : DEFAULT_TEXT_SCALE_PERCENT;
}

float Accessibility::TextScale() { return static_cast<float>(TextScalePercent()) / 100.0f; }

bool Accessibility::HighContrast() {
    if (const auto* self = TryInstance()) return self->highContrast;
    Engine::World* world = Engine::World::TryCurrent();
    return world && ReadSwitch(world->Settings(), HIGH_CONTRAST_SETTING, false);
}

bool Accessibility::ReduceFlashing() {
    if (const auto* self = TryInstance()) return self->reduceFlashing;
    Engine::World* world = Engine::World::TryCurrent();
    return world && ReadSwitch(world->Settings(), REDUCE_FLASHING_SETTING, false);
}

void Accessibility::SetTextScale(float scale) {
    if (std::isnan(scale)) {
        Engine::Log::Warning("Text scale refused: not a number");
        return;
    }
    const float percent = std::clamp(scale * 100.0f, static_cast<float>(MIN_TEXT_SCALE_PERCENT),
                                     static_cast<float>(MAX_TEXT_SCALE_PERCENT));
    SetTextScalePercent(static_cast<int>(std::lround(percent)));
}

void Accessibility::SetTextScalePercent(int percent) {
    Instance().Put(AccessibilityOption::TextScale, std::clamp(percent, MIN_TEXT_SCALE_PERCENT, MAX_TEXT_SCALE_PERCENT));
}

void Accessibility::SetHighContrast(bool on) { Instance().Put(AccessibilityOption::HighContrast, on ? 1 : 0); }

void Accessibility::SetReduceFlashing(bool on) { Instance().Put(AccessibilityOption::ReduceFlashing, on ? 1 : 0); }

Engine::Subscription Accessibility::OnChanged(std::function<void(AccessibilityOption)> handler) {
    return Instance().changed.Subscribe(std::move(handler));
}

void Accessibility::Put(AccessibilityOption option, int value) {
    const char* key = nullptr;
    bool same = false;
    switch (option) {
        case AccessibilityOption::TextScale:
            key = TEXT_SCALE_SETTING;
            same = textScalePercent == value;
            textScalePercent = value;
            break;
        case AccessibilityOption::HighContrast:
            key = HIGH_CONTRAST_SETTING;
            same = highContrast == (value != 0);
            highContrast = value != 0;
            break;
        case AccessibilityOption::ReduceFlashing:
            key = REDUCE_FLASHING_SETTING;
            same = reduceFlashing == (value != 0);
            reduceFlashing = value != 0;
            break;
    }
    Engine::StoredSettings& settings = GetWorld().Settings();
    // A stored value of the wrong form is replaced even when the value in force is the same.
    if (same && settings.HasKey(key) && settings.GetInt(key, NOT_STORED) == value) return;
    settings.SetInt(key, value);
    settings.Save();
    if (!same) changed.Emit(option);
}

}  // namespace Ui
