#pragma once
// The player's two timing offsets, in whole milliseconds from -300 to +300, kept in the stored settings
// as integers (no locale-dependent text). The audio offset moves the sound of a run's notes later
// (positive) or earlier (negative) than the touch that plays them; the visual offset draws the note
// field later (positive) or earlier (negative) than the song clock. Both default to 0.

#include <cstdint>

namespace Engine {
class StoredSettings;
}

namespace Kesto::Utils {

struct PlayOffsets {
    static constexpr const char* AUDIO_OFFSET_SETTING = "audioOffsetMs";
    static constexpr const char* VISUAL_OFFSET_SETTING = "visualOffsetMs";
    static constexpr std::int32_t MIN_MS = -300;
    static constexpr std::int32_t MAX_MS = 300;

    std::int32_t audioMs = 0;
    std::int32_t visualMs = 0;

    float AudioSeconds() const { return static_cast<float>(audioMs) / 1000.0f; }
    float VisualSeconds() const { return static_cast<float>(visualMs) / 1000.0f; }

    // A stored value outside the range (a hand-edited file) is brought back into it.
    static PlayOffsets Load(const Engine::StoredSettings& settings);
    // Stores both (clamped) and saves the settings file at once.
    void Store(Engine::StoredSettings& settings) const;
    static std::int32_t Clamp(std::int32_t ms);
};

}  // namespace Kesto::Utils
