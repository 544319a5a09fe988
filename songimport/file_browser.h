#pragma once
// The import popup's own file browser, for platforms without a file chooser: folders and MIDI files
// (.mid, .midi in any case), folders first, each group by name without regard to case, hidden entries
// left out; the player's Music, Downloads and home folders are offered first. Plain code over the file
// system; a folder that cannot be read lists nothing but the way up.

#include <filesystem>
#include <string>
#include <vector>

namespace Kesto::Orvane {

struct BrowserEntry {
    std::string name;  // shown: the file or folder name, ".." for the way up, a place's key
    std::filesystem::path path;
    bool folder = false;
    bool up = false;  // the parent folder
};

class FileBrowser {
public:
    // The places offered first: the Music and Downloads folders (the desktop's user folders where
    // ~/.config/user-dirs.dirs names them, else ~/Music and ~/Downloads) and home, those that exist.
    // Their names are the localisation keys "import_place_music", "import_place_downloads" and
    // "import_place_home".
    static std::vector<BrowserEntry> Places(const std::filesystem::path& home);
    // $HOME, or empty.
    static std::filesystem::path Home();
    static bool IsMidiFile(const std::filesystem::path& path);

    // Lists `folder`: the way up (unless at the root), its folders, its MIDI files.
    void Open(const std::filesystem::path& folder);
    bool Up();
    const std::filesystem::path& Folder() const { return folder; }
    const std::vector<BrowserEntry>& Entries() const { return entries; }

private:
    std::filesystem::path folder;
    std::vector<BrowserEntry> entries;
};

}  // namespace Kesto::Orvane
