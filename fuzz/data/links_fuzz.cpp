// The link-constants XML comes from the content server: any bytes must parse or be refused without a
// crash, and a refused document must leave every value it did not reach as it was.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "data/link_constants.h"
#include "engine/log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        Engine::Log::SetSink([](Engine::LogLevel, std::string_view) {});
        return true;
    }();
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Kesto::Orvane::Constants constants;
    const Kesto::Orvane::Constants defaults;
    Kesto::Orvane::UpdateLinks(text, constants);
    if (constants.serverLink != defaults.serverLink) std::abort();  // never read from the document
    (void)Kesto::Orvane::ParseBool(constants.MoreGamesAndroid);
    return 0;
}
