// The tile-set reader on arbitrary text: it agrees with the plain-record reader over a parsed document
// (success or failure, and every value read), and what it reads writes and reads back unchanged. Read a
// slice at a time (the smallest slices there are), it gives the same set, or fails with the same reason.

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

#include "engine/json.h"
#include "engine/log.h"
#include "song/song_json.h"
#include "song/tile_set_reader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Engine::Log::SetSink([](Engine::LogLevel, std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Kesto::Orvane;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const std::optional<SongTileData> fast = ReadTileSet(text, &error);
    TileSetReader reader{std::string(text)};
    const std::function<double()> now = [] { return 0.0; };
    float progress = reader.Progress();
    while (!reader.ReadFor(0.0, now)) {
        if (reader.Progress() < progress) std::abort();
        progress = reader.Progress();
    }
    std::string slicedError;
    const std::optional<SongTileData> sliced = reader.Take(&slicedError);
    if (sliced.has_value() != fast.has_value() || slicedError != error) std::abort();
    if (sliced && Engine::Json::WriteRecord(*sliced) != Engine::Json::WriteRecord(*fast)) std::abort();
    std::optional<SongTileData> reference = Engine::Json::ReadRecord<SongTileData>(text);
    if (fast.has_value() != reference.has_value()) std::abort();
    if (!fast) return 0;
    if (!fast->songDataModel || !fast->titledata) std::abort();
    if (!reference->songDataModel) reference->songDataModel = std::make_shared<SongDataModel>();
    if (!reference->titledata) reference->titledata = std::make_shared<TileList>();
    const std::string written = Engine::Json::WriteRecord(*fast);
    if (written != Engine::Json::WriteRecord(*reference)) std::abort();
    if ((fast->songDataModel->speedPerStar == nullptr) != (reference->songDataModel->speedPerStar == nullptr))
        std::abort();
    const std::optional<SongTileData> again = ReadTileSet(written);
    if (!again || Engine::Json::WriteRecord(*again) != written) std::abort();
    return 0;
}
