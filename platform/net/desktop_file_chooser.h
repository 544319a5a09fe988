#pragma once
// The desktop's file chooser: runs the dialog program `zenity --file-selection` directly (posix_spawnp,
// no shell, so no file name or title is ever read as a command) and reads the chosen path from its
// output without blocking the frame. Where the program is not installed the chooser is unavailable and
// the game offers only its own path field. Main thread only.

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace Net {

class DesktopFileChooser {
public:
    static constexpr const char* PROGRAM = "zenity";

    DesktopFileChooser() = default;
    DesktopFileChooser(const DesktopFileChooser&) = delete;
    DesktopFileChooser& operator=(const DesktopFileChooser&) = delete;
    // Ends a dialog still open.
    ~DesktopFileChooser();

    // Whether the dialog program is on the PATH.
    static bool Available();
    // Opens the dialog titled `title`, offering files that match `patterns` ("*.mid"). False when the
    // program cannot be started or a dialog is already open.
    bool Open(const std::string& title, const std::vector<std::string>& patterns);
    bool IsOpen() const { return child > 0; }
    // Called each frame while open: nullopt while the dialog is up; once it has closed, the chosen path,
    // or an empty text when the player cancelled or the program failed.
    std::optional<std::string> Poll();

private:
    void Stop();

    pid_t child = -1;
    int output = -1;
    std::string received;
};

} // namespace Net
