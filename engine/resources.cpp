#include "engine/resources.h"

#include <cstdlib>
#include <system_error>

#include "engine/files.h"
#include "engine/log.h"

#ifndef ORVANE_SOURCE_TREE
#define ORVANE_SOURCE_TREE ""  // a packaging that names its resources with ORVANE_ASSETS_DIR
#endif

namespace Engine {
namespace {

namespace fs = std::filesystem;

bool IsSafeResourcePath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.back() == '/') return false;
    if (path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos) return false;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

bool IsFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

std::string Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace

Resources::Resources(fs::path assetsRoot) : root(std::move(assetsRoot)) {}

const std::vector<std::string>& Resources::Extensions() {
    static const std::vector<std::string> extensions = {".json", ".csv", ".txt", ".xml",  ".bytes", ".png",
                                                        ".jpg",  ".ttf", ".otf", ".ttc",  ".sf2",   ".ogg",
                                                        ".wav",  ".mp3", ".mid", ".midi", ".link"};
    return extensions;
}

std::optional<fs::path> Resources::Resolve(std::string_view path) const {
    auto reportOnce = [this, path](LogLevel level, const std::string& message) {
        {
            std::lock_guard lock(mutex);
            if (!reported.emplace(path).second) return;
        }
        Log::Write(level, message);
    };
    if (!IsSafeResourcePath(path)) {
        reportOnce(LogLevel::Error, "Resources: refused the resource path \"" + std::string(path) + "\"");
        return std::nullopt;
    }
    const std::string base = (root / std::string(path)).string();
    std::vector<fs::path> matches;
    for (const std::string& extension : Extensions()) {
        if (IsFile(base + extension)) matches.emplace_back(base + extension);
    }
    if (IsFile(base)) matches.emplace_back(base);
    if (matches.empty()) return std::nullopt;
    if (matches.size() > 1) {
        std::string message = "Resources: \"" + std::string(path) + "\" is ambiguous; using " +
                              matches.front().filename().string() + ", ignoring";
        for (std::size_t i = 1; i < matches.size(); ++i) message += " " + matches[i].filename().string();
        reportOnce(LogLevel::Warning, message);
    }
    const fs::path& chosen = matches.front();
    if (chosen.extension() != ".link" || chosen.string() == base) return chosen;

    const std::optional<std::string> text = Files::Read(chosen);
    const std::string target = text ? Trimmed(*text) : std::string();
    if (target.empty() || target.front() != '/' || target.find('\n') != std::string::npos) {
        reportOnce(LogLevel::Error, "Resources: the link " + chosen.string() + " does not hold an absolute path");
        return std::nullopt;
    }
    if (!IsFile(target)) {
        reportOnce(LogLevel::Error, "Resources: the link " + chosen.string() + " points to the missing file " + target);
        return std::nullopt;
    }
    return fs::path(target);
}

std::optional<std::string> Resources::LoadText(std::string_view path) const {
    const std::optional<fs::path> file = Resolve(path);
    if (!file) return std::nullopt;
    std::optional<std::string> text = Files::Read(*file);
    if (text && text->starts_with("\xEF\xBB\xBF")) text->erase(0, 3);
    return text;
}

std::optional<std::vector<std::uint8_t>> Resources::LoadBytes(std::string_view path) const {
    const std::optional<fs::path> file = Resolve(path);
    if (!file) return std::nullopt;
    const std::optional<std::string> bytes = Files::Read(*file);
    if (!bytes) return std::nullopt;
    return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

bool Resources::Exists(std::string_view path) const { return Resolve(path).has_value(); }

std::optional<fs::path> Resources::FilePath(std::string_view path) const { return Resolve(path); }

fs::path FindAssetsRoot(std::string_view argv0) {
    std::vector<fs::path> executables;
    std::error_code ec;
    // A packaging that unpacks the resources elsewhere (the Android app's files folder) names them.
    if (const char* named = std::getenv("ORVANE_ASSETS_DIR"); named && named[0] == '/') {
        if (fs::is_directory(named, ec)) return fs::path(named);
        Log::Warning(std::string("Resources: ORVANE_ASSETS_DIR names no folder: ") + named);
    }
    if (argv0.find('/') != std::string_view::npos) {
        fs::path fromArgument = fs::weakly_canonical(fs::absolute(fs::path(argv0), ec), ec);
        if (!ec) executables.push_back(fromArgument);
    }
    fs::path running = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) executables.push_back(running);
    for (const fs::path& executable : executables) {
        const fs::path installed = executable.parent_path().parent_path() / "share" / "orvane" / "assets";
        if (fs::is_directory(installed, ec)) return installed;
    }
    if (const char* source = std::getenv("ORVANE_SOURCE_DIR"); source && source[0] != '\0') {
        const fs::path assets = fs::path(source) / "assets";
        if (fs::is_directory(assets, ec)) return assets;
    }
    // Run from the build tree: the source tree it was built from (named by the build, since a compiler
    // cache or a prefix map may leave this file's own name relative).
    const fs::path built = fs::path(ORVANE_SOURCE_TREE) / "assets";
    if (fs::is_directory(built, ec)) return built;
    Log::Error("Resources: no assets folder found; expected " + built.string());
    return built;
}

}  // namespace Engine
