// The stored and downloaded records other than the profile: the configuration and versions (packaged,
// refreshed from the content server and kept in the data folder), the game state record, the
// cross-promotion list (from the content server) and the download cache's index. The first byte picks
// the record, the rest is the document. Any bytes must read as the record or be refused without a crash,
// and a record that reads must write and read back unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "data/asset_downloader.h"
#include "services/cross_promotion.h"
#include "data/game_config_model.h"
#include "data/game_manager.h"
#include "engine/json.h"
#include "engine/log.h"

namespace {

template <typename Record>
void RoundTrip(std::string_view text) {
    const std::optional<Record> record = Engine::Json::ReadRecord<Record>(text);
    if (!record) return;
    const std::string written = Engine::Json::WriteRecord(*record);
    const std::optional<Record> back = Engine::Json::ReadRecord<Record>(written);
    if (!back || Engine::Json::WriteRecord(*back) != written) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Engine::Log::SetSink([](Engine::LogLevel, std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Kesto::Orvane;
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 5) {
        case 0: RoundTrip<GameConfigModel>(text); break;
        case 1: RoundTrip<GameVersionModel>(text); break;
        case 2: RoundTrip<GameDataModel>(text); break;
        case 3: RoundTrip<GameData>(text); break;
        default: RoundTrip<DownloadedAssetDatabase>(text); break;
    }
    return 0;
}
