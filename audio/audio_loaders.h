#pragma once
// Thin static wrappers that read the packaged audio data and hand it to the plug-in. They keep the
// bytes alive while the plug-in loads them in parallel; FinishLoading drops them.

#include <cstdint>
#include <string_view>
#include <vector>

#include "audio/audio_plugin.h"

namespace Engine {
class Resources;
}

namespace Kesto::Utils {

class Synthesizer {
public:
    // Loads the instrument "Audio/" + name, handed over by the path of its SoundFont file so that the
    // plug-in reads only the samples it plays. False, with one error line, when the instrument is missing.
    static bool Load(IAudioPlugin& plugin, const Engine::Resources& resources, std::string_view name, bool parallel);
    static void FinishLoading() { data = {}; }

    static inline std::vector<std::uint8_t> data;
};

class AndroidNativeAudio {
public:
    static constexpr std::string_view PACK_48000 = "Audio/PianoKeysMp3_48000Hz";
    static constexpr std::string_view PACK_44100 = "Audio/PianoKeysMp3_44100Hz";

    // Loads the sample pack matching the device's sample rate. False, logging "Cannot find sound pool
    // data", when the pack is missing.
    static bool Load(IAudioPlugin& plugin, const Engine::Resources& resources, bool parallel);
    static void FinishLoading() { pianoData = {}; }

    static inline std::vector<std::uint8_t> pianoData;
};

}  // namespace Kesto::Utils
