#pragma once
// DeviceId: the installation's identifier, a random UUID made on the first read and kept in the data
// folder ("device_id"); an unreadable one is replaced. Part of GameManager. Main thread only.

#include <string>

namespace Kesto::Orvane {

class DeviceId {
public:
    static constexpr const char* DEVICE_ID_FILE = "device_id";

    // Read (or made) once, then the same text.
    const std::string& Get();

private:
    std::string id;
};

}  // namespace Kesto::Orvane
