#pragma once
// The player's accessibility choices: the UI text size, the high-contrast play field and calm effects
// in place of flashes and screen shakes. Kept in the stored settings (saved at once on every change) and
// read when the service first comes up, so they hold from the first frame of a later run.
//
// Stored form (installed games depend on the keys): "textScale" the text size in whole percent
// (100..150), "highContrast" and "reduceFlashing" 0 or 1. Defaults 100 / 0 / 0. A stored value out of
// range or of the wrong type logs one warning and reads as the nearest valid value (the default for a
// wrong type).
//
// The static accessors work in any world (and without one, answering the defaults); reading never
// creates the service, so labels may ask while the world draws. Change the choices only through the
// setters, which announce `changed`.

#include <cstdint>
#include <functional>

#include "engine/service.h"
#include "engine/signal.h"

namespace Ui {

enum class AccessibilityOption : std::uint8_t { TextScale, HighContrast, ReduceFlashing };

class Accessibility : public Engine::Service<Accessibility> {
public:
    static constexpr const char* TEXT_SCALE_SETTING = "textScale";
    static constexpr const char* HIGH_CONTRAST_SETTING = "highContrast";
    static constexpr const char* REDUCE_FLASHING_SETTING = "reduceFlashing";
    static constexpr int MIN_TEXT_SCALE_PERCENT = 100;
    static constexpr int MAX_TEXT_SCALE_PERCENT = 150;
    static constexpr int DEFAULT_TEXT_SCALE_PERCENT = 100;

    Accessibility();

    // Factor every label applies to its font size: 1.0 .. 1.5.
    static float TextScale();
    static int TextScalePercent();
    // Clamped to 100..150 % (a scale of 1.25 is 125 %; rounded to whole percent). A NaN is refused with
    // one warning line.
    static void SetTextScale(float scale);
    static void SetTextScalePercent(int percent);

    // The play field draws its high-contrast palette: shapes and patterns tell tiles apart, not colour.
    static bool HighContrast();
    static void SetHighContrast(bool on);

    // Flashes, blinks and screen shakes give way to calm, steady forms.
    static bool ReduceFlashing();
    static void SetReduceFlashing(bool on);

    // Subscribes to `changed` of the current world's service (bringing it up). Call outside drawing.
    [[nodiscard]] static Engine::Subscription OnChanged(std::function<void(AccessibilityOption)> handler);

    // Announced after a setter changed a value, with what changed.
    Engine::Signal<AccessibilityOption> changed;

private:
    void Put(AccessibilityOption option, int value);
    int textScalePercent = DEFAULT_TEXT_SCALE_PERCENT;
    bool highContrast = false;
    bool reduceFlashing = false;
};

}  // namespace Ui
