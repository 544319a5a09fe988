#include "platform/net/desktop_file_chooser.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/log.h"

extern char** environ;

namespace Net {

DesktopFileChooser::~DesktopFileChooser() { Stop(); }

bool DesktopFileChooser::ProgramInstalled() {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string folders(path);
    std::size_t start = 0;
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string folder = folders.substr(start, end - start);
        if (!folder.empty()) {
            const std::filesystem::path candidate = std::filesystem::path(folder) / PROGRAM;
            if (::access(candidate.c_str(), X_OK) == 0) return true;
        }
        start = end + 1;
    }
    return false;
}

bool DesktopFileChooser::Open(const std::string& title, const std::vector<std::string>& patterns) {
    if (IsOpen()) return false;
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return false;

    std::vector<std::string> arguments = {PROGRAM, "--file-selection", "--title=" + title};
    if (!patterns.empty()) {
        std::string filter = "--file-filter=";
        for (const std::string& pattern : patterns) filter += pattern + " ";
        filter.pop_back();
        arguments.push_back(std::move(filter));
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    const int failed = ::posix_spawnp(&pid, PROGRAM, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (failed != 0) {
        ::close(pipeEnds[0]);
        Engine::Log::Warning("File chooser could not start");
        return false;
    }
    ::fcntl(pipeEnds[0], F_SETFL, ::fcntl(pipeEnds[0], F_GETFL) | O_NONBLOCK);
    child = pid;
    output = pipeEnds[0];
    received.clear();
    return true;
}

std::optional<std::string> DesktopFileChooser::Poll() {
    if (!IsOpen()) return std::string();
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(output, buffer, sizeof buffer);
        if (n > 0) {
            received.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return std::nullopt;  // still open
        if (n < 0 && errno == EINTR) continue;
        break;  // the program closed its output
    }
    int status = 0;
    if (::waitpid(child, &status, WNOHANG) == 0) return std::nullopt;
    ::close(output);
    output = -1;
    child = -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::string();  // cancelled
    while (!received.empty() && (received.back() == '\n' || received.back() == '\r')) received.pop_back();
    return std::move(received);
}

void DesktopFileChooser::Stop() {
    if (output >= 0) ::close(output);
    output = -1;
    if (child > 0) {
        ::kill(child, SIGTERM);
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    child = -1;
}

}  // namespace Net
