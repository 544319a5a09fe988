#pragma once
// Packaged resources, read by path from the assets folder. A resource path names a file below the
// assets root without its extension ("songs/123", "config", "Fonts/fontDefault", "Themes/Theme1/bg");
// the file is found by trying the known extensions in a fixed order:
//   .json .csv .txt .xml .bytes .png .jpg .ttf .otf .ttc .sf2 .ogg .wav .mp3 .mid .midi .link
// then the path as it is. When several files match, the first in that order is used and one warning
// line names the others (once per path).
//
// Links: a text file "<path>.link" holding one absolute file path makes the resource that system file
// ("Fonts/fontDefault.link" -> a font of the system). A link that is not absolute, or whose target is
// missing, logs one error line and the resource counts as missing.
//
// A resource path is refused (one error line, treated as missing) when it is empty, absolute, or has an
// empty, "." or ".." component or a backslash: no resource path reaches outside the root.
// Missing resources are not logged here; the caller logs what it falls back to. Thread-safe.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class Resources {
public:
    explicit Resources(std::filesystem::path assetsRoot);
    Resources(const Resources&) = delete;
    Resources& operator=(const Resources&) = delete;

    // The resource's text; a leading UTF-8 byte order mark is removed.
    std::optional<std::string> LoadText(std::string_view path) const;
    std::optional<std::vector<std::uint8_t>> LoadBytes(std::string_view path) const;
    bool Exists(std::string_view path) const;
    // The file behind the resource, for loaders that open files by name (fonts, instruments).
    std::optional<std::filesystem::path> FilePath(std::string_view path) const;

    const std::filesystem::path& Root() const { return root; }

    static const std::vector<std::string>& Extensions();

private:
    std::optional<std::filesystem::path> Resolve(std::string_view path) const;

    std::filesystem::path root;
    mutable std::mutex mutex;
    mutable std::set<std::string, std::less<>> reported;  // paths whose ambiguity or fault was logged
};

// The assets folder of this installation: $ORVANE_ASSETS_DIR when it names a folder by an absolute path,
// else <prefix>/share/orvane/assets beside <prefix>/bin holding the executable (found from argv0, then
// from the running executable), else the source tree's assets/ ($ORVANE_SOURCE_DIR/assets, then the
// folder this engine was built from). When none exists: one error line and the source tree's path.
std::filesystem::path FindAssetsRoot(std::string_view argv0);

}  // namespace Engine
