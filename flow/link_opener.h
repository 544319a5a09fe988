#pragma once
// Opening an outside web link. The game finds the opener in the world's services
// (World::Services().Register<ILinkOpener>), so tests capture the links; without one it uses the
// desktop opener.

#include <string>
#include <string_view>

namespace Kesto::Orvane {

class ILinkOpener {
public:
    virtual ~ILinkOpener() = default;
    // False when the link was refused or could not be handed on.
    virtual bool Open(const std::string& url) = 0;
};

// Whether `url` is an http or https link without spaces or control characters (the only links handed
// to the system).
bool IsOpenableLink(std::string_view url);

// Hands http and https links to the desktop's xdg-open, started directly with the link as its only
// argument (no shell reads it); the child is reaped in the background.
class DesktopLinkOpener final : public ILinkOpener {
public:
    bool Open(const std::string& url) override;
};

// Opens `url` through the current world's registered opener, or the desktop opener when none is.
bool OpenLink(const std::string& url);

}  // namespace Kesto::Orvane
