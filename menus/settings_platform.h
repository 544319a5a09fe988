#pragma once
// What the settings screen asks of the platform besides opening links (flow/link_opener.h): putting
// text on the clipboard (the desktop's share) and asking whether another app is installed. The game
// finds both in the world's services (World::Services().Register<IClipboard>, ...): the app registers
// its desktop clipboard, tests register capturing ones.

#include <string>
#include <string_view>

namespace Kesto::Orvane {

class IClipboard {
public:
    virtual ~IClipboard() = default;
    // False when the text could not be placed.
    virtual bool SetText(const std::string& text) = 0;
};

class IInstalledPackages {
public:
    virtual ~IInstalledPackages() = default;
    virtual bool IsInstalled(std::string_view packageName) = 0;
};

// The desktop has no app packages: every package is "not installed".
class DesktopInstalledPackages final : public IInstalledPackages {
public:
    bool IsInstalled(std::string_view) override { return false; }
};

// Puts `text` on the current world's registered clipboard. False (one log line) without one.
bool CopyToClipboard(const std::string& text);
// Asks the registered package query, or the desktop's when none is registered.
bool IsPackageInstalled(std::string_view packageName);

}  // namespace Kesto::Orvane
