#pragma once
// What the measures in a real window share: the steady clock in seconds, a scratch folder removed with
// everything in it, and the quantile of a set of frame times.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace Kesto::Orvane::Bench {

inline double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A folder under /tmp named after `stem`, removed with everything in it at the end.
struct TempFolder {
    std::filesystem::path path;
    explicit TempFolder(const char* stem) {
        std::string name = std::string("/tmp/") + stem + "_XXXXXX";
        if (mkdtemp(name.data())) path = name;
    }
    ~TempFolder() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
};

// The q-quantile (0..1) of `values`, nearest rank; 0 when there are none.
inline double Quantile(std::vector<double> values, double q) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

}  // namespace Kesto::Orvane::Bench
