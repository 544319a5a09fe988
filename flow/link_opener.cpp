#include "flow/link_opener.h"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <thread>

#include "engine/log.h"
#include "engine/world.h"

extern char** environ;

namespace Kesto::Orvane {

bool IsOpenableLink(std::string_view url) {
    auto startsWith = [&](std::string_view prefix) {
        if (url.size() <= prefix.size()) return false;
        for (std::size_t i = 0; i < prefix.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
        return true;
    };
    if (!startsWith("http://") && !startsWith("https://")) return false;
    for (const char c : url) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f) return false;
    }
    return true;
}

bool DesktopLinkOpener::Open(const std::string& url) {
    if (!IsOpenableLink(url)) {
        Engine::Log::Warning("Link refused: only http and https links are opened");
        return false;
    }
    std::string program = "xdg-open";
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (error != 0) {
        Engine::Log::Warning(std::string("Could not start xdg-open: ") + std::strerror(error));
        return false;
    }
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }).detach();
    return true;
}

bool OpenLink(const std::string& url) {
    if (Engine::World* world = Engine::World::TryCurrent())
        if (ILinkOpener* registered = world->Services().Find<ILinkOpener>()) return registered->Open(url);
    DesktopLinkOpener desktop;
    return desktop.Open(url);
}

}  // namespace Kesto::Orvane
