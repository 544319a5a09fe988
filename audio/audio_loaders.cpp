#include "audio/audio_loaders.h"

#include <string>

#include "engine/log.h"
#include "engine/resources.h"

namespace Kesto::Utils {

bool Synthesizer::Load(IAudioPlugin& plugin, const Engine::Resources& resources, std::string_view name, bool parallel) {
    const std::string path = "Audio/" + std::string(name);
    const auto file = resources.FilePath(path);
    if (!file) {
        Engine::Log::Error("Cannot find the piano instrument " + path + "; the game plays without sound");
        return false;
    }
    const std::string text = file->string();
    data.assign(text.begin(), text.end());
    plugin.synth_load(data.data(), static_cast<std::int32_t>(data.size()), parallel);
    return true;
}

bool AndroidNativeAudio::Load(IAudioPlugin& plugin, const Engine::Resources& resources, bool parallel) {
    const std::string_view pack = plugin.android_nativeSampleRate() == 48000 ? PACK_48000 : PACK_44100;
    auto bytes = resources.LoadBytes(pack);
    if (!bytes) {
        Engine::Log::Error("Cannot find sound pool data");
        return false;
    }
    pianoData = std::move(*bytes);
    plugin.pool_loadMp3s(pianoData.data(), static_cast<std::int32_t>(pianoData.size()), parallel);
    return true;
}

}  // namespace Kesto::Utils
