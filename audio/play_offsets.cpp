#include "audio/play_offsets.h"

#include <algorithm>

#include "engine/stored_settings.h"

namespace Kesto::Utils {

std::int32_t PlayOffsets::Clamp(std::int32_t ms) { return std::clamp(ms, MIN_MS, MAX_MS); }

PlayOffsets PlayOffsets::Load(const Engine::StoredSettings& settings) {
    PlayOffsets offsets;
    offsets.audioMs = Clamp(settings.GetInt(AUDIO_OFFSET_SETTING, 0));
    offsets.visualMs = Clamp(settings.GetInt(VISUAL_OFFSET_SETTING, 0));
    return offsets;
}

void PlayOffsets::Store(Engine::StoredSettings& settings) const {
    settings.SetInt(AUDIO_OFFSET_SETTING, Clamp(audioMs));
    settings.SetInt(VISUAL_OFFSET_SETTING, Clamp(visualMs));
    settings.Save();
}

}  // namespace Kesto::Utils
