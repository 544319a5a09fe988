#include "songimport/file_browser.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <system_error>

namespace Kesto::Orvane {
namespace {

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The folder ~/.config/user-dirs.dirs gives for `key` (XDG_MUSIC_DIR="$HOME/Music"), or empty.
std::filesystem::path UserDir(const std::filesystem::path& home, const std::string& key) {
    std::ifstream file(home / ".config" / "user-dirs.dirs");
    std::string line;
    while (std::getline(file, line)) {
        if (!line.starts_with(key + "=")) continue;
        std::string value = line.substr(key.size() + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        if (value.starts_with("$HOME/")) return home / value.substr(6);
        if (value.starts_with("/")) return value;
        return {};
    }
    return {};
}

}  // namespace

std::filesystem::path FileBrowser::Home() {
    const char* home = std::getenv("HOME");
    return home && *home ? std::filesystem::path(home) : std::filesystem::path();
}

bool FileBrowser::IsMidiFile(const std::filesystem::path& path) {
    const std::string extension = Lower(path.extension().string());
    return extension == ".mid" || extension == ".midi";
}

std::vector<BrowserEntry> FileBrowser::Places(const std::filesystem::path& home) {
    std::vector<BrowserEntry> places;
    if (home.empty()) return places;
    std::error_code ec;
    auto offer = [&](const char* key, std::filesystem::path path) {
        if (path.empty() || !std::filesystem::is_directory(path, ec)) return;
        for (const BrowserEntry& place : places)
            if (place.path == path) return;
        places.push_back({key, std::move(path), true, false});
    };
    std::filesystem::path music = UserDir(home, "XDG_MUSIC_DIR");
    std::filesystem::path downloads = UserDir(home, "XDG_DOWNLOAD_DIR");
    // A user folder set to home itself is no place of its own.
    offer("import_place_music", music.empty() || music == home ? home / "Music" : music);
    offer("import_place_downloads", downloads.empty() || downloads == home ? home / "Downloads" : downloads);
    offer("import_place_home", home);
    return places;
}

void FileBrowser::Open(const std::filesystem::path& where) {
    folder = where;
    entries.clear();
    if (folder.has_parent_path() && folder.parent_path() != folder)
        entries.push_back({"..", folder.parent_path(), true, true});
    std::vector<BrowserEntry> folders;
    std::vector<BrowserEntry> files;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(folder,
                                                       std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.front() == '.') continue;
        std::error_code kind;
        if (it->is_directory(kind))
            folders.push_back({name, it->path(), true, false});
        else if (IsMidiFile(it->path()) && it->is_regular_file(kind))
            files.push_back({name, it->path(), false, false});
    }
    const auto byName = [](const BrowserEntry& a, const BrowserEntry& b) {
        const std::string la = Lower(a.name);
        const std::string lb = Lower(b.name);
        return la != lb ? la < lb : a.name < b.name;
    };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    entries.insert(entries.end(), folders.begin(), folders.end());
    entries.insert(entries.end(), files.begin(), files.end());
}

bool FileBrowser::Up() {
    if (!folder.has_parent_path() || folder.parent_path() == folder) return false;
    Open(folder.parent_path());
    return true;
}

}  // namespace Kesto::Orvane
