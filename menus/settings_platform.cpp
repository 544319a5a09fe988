#include "menus/settings_platform.h"

#include "engine/log.h"
#include "engine/world.h"

namespace Kesto::Orvane {

bool CopyToClipboard(const std::string& text) {
    Engine::World* world = Engine::World::TryCurrent();
    IClipboard* clipboard = world ? world->Services().Find<IClipboard>() : nullptr;
    if (!clipboard) {
        Engine::Log::Warning("No clipboard is available; nothing was copied");
        return false;
    }
    return clipboard->SetText(text);
}

bool IsPackageInstalled(std::string_view packageName) {
    Engine::World* world = Engine::World::TryCurrent();
    if (IInstalledPackages* packages = world ? world->Services().Find<IInstalledPackages>() : nullptr)
        return packages->IsInstalled(packageName);
    DesktopInstalledPackages desktop;
    return desktop.IsInstalled(packageName);
}

}  // namespace Kesto::Orvane
