/*
 * Supplies one UUID-shaped identifier per installation. The first call takes the stored text if it
 * passes the shape check, otherwise makes a random one and queues it for writing; the text is then
 * held in memory, so later calls touch no disk.
 */
#include "data/device_id.h"

#include <cctype>
#include <filesystem>
#include <optional>
#include <random>
#include <string_view>

#include "data/file_utilities.h"
#include "engine/files.h"
#include "engine/log.h"

namespace Kesto::Orvane {

namespace fs = std::filesystem;

namespace {

// Dashes go in before digits 8, 12, 16 and 20, so they land at text positions 8, 13, 18 and 23,
// which IsInstallationId expects.
std::string NewInstallationId() {
    std::random_device source;
    std::uniform_int_distribution<int> nibble(0, 15);
    static constexpr char HEX[] = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 32; ++i) {
        int value = nibble(source);
        if (i == 12) value = 4;                // version 4: random
        // Keeps two random bits under a fixed 10 prefix: 14 gives 8 | 2 = 10, written 'a'.
        if (i == 16) value = 8 | (value & 3);  // the RFC variant
        if (i == 8 || i == 12 || i == 16 || i == 20) id += '-';
        id += HEX[value];
    }
    return id;
}

// Checks the shape only: the version and variant digits may be anything, and upper-case hex
// passes.
bool IsInstallationId(std::string_view text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    return true;
}

}  // namespace

const std::string& DeviceId::Get() {
    if (!id.empty()) return id;
    const fs::path path = FileUtilities::GetWritablePath(DEVICE_ID_FILE);
    // Anything but a file in its place is set aside by the write below.
    Engine::Files::AwaitWrite(path);
    std::error_code error;
    std::optional<std::string> stored =
        fs::is_regular_file(path, error) ? Engine::Files::Read(path, Engine::Files::MAX_DATA_FILE_BYTES) : std::nullopt;
    // Trailing whitespace is dropped first, because the file is written with a newline that would
    // make the length 37.
    if (stored) {
        while (!stored->empty() && std::isspace(static_cast<unsigned char>(stored->back()))) stored->pop_back();
        if (IsInstallationId(*stored)) return id = *stored;
        Engine::Log::Warning("The installation identifier is unreadable; making a new one");
    }
    id = NewInstallationId();
    Engine::Files::WriteAtomicLater(path, id + "\n");
    return id;
}

}  // namespace Kesto::Orvane
