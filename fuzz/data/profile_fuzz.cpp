// The profile file can be edited or damaged on the device: any bytes must read as a profile or be
// refused without a crash, and a profile that reads must write and read back unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "data/profile_helper.h"
#include "engine/json.h"
#include "engine/log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        Engine::Log::SetSink([](Engine::LogLevel, std::string_view) {});
        return true;
    }();
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<Kesto::Orvane::UserDataModel> profile = Engine::Json::ReadRecord<Kesto::Orvane::UserDataModel>(text);
    if (!profile) return 0;
    const std::string written = Engine::Json::WriteRecord(*profile);
    std::optional<Kesto::Orvane::UserDataModel> back = Engine::Json::ReadRecord<Kesto::Orvane::UserDataModel>(written);
    if (!back || Engine::Json::WriteRecord(*back) != written) std::abort();
    return 0;
}
