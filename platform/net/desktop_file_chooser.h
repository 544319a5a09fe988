#pragma once
// The desktop's file chooser: runs the dialog program `zenity --file-selection` directly (posix_spawnp,
// no shell, so no file name or title is ever read as a command) and reads the chosen path from its
// output without blocking the frame. Where the program is not installed the chooser is unavailable and
// the game offers only its own path field. Main thread only.

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "engine/file_chooser.h"

namespace Net {

class DesktopFileChooser final : public Engine::IFileChooser {
public:
    static constexpr const char* PROGRAM = "zenity";

    DesktopFileChooser() = default;
    DesktopFileChooser(const DesktopFileChooser&) = delete;
    DesktopFileChooser& operator=(const DesktopFileChooser&) = delete;
    // Ends a dialog still open.
    ~DesktopFileChooser() override;

    // Whether the dialog program is on the PATH.
    static bool ProgramInstalled();
    bool Available() const override { return ProgramInstalled(); }
    // False also when the program cannot be started.
    bool Open(const std::string& title, const std::vector<std::string>& patterns) override;
    bool IsOpen() const override { return child > 0; }
    std::optional<std::string> Poll() override;
    void Close() override { Stop(); }

private:
    void Stop();

    pid_t child = -1;
    int output = -1;
    std::string received;
};

}  // namespace Net
