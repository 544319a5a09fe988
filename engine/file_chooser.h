#pragma once
// IFileChooser: the platform's own dialog for choosing a file to open, where it has one. The game's
// composition root registers it in the world's services; screens find it there and offer it only when
// it is available. Main thread only.

#include <optional>
#include <string>
#include <vector>

namespace Engine {

class IFileChooser {
public:
    virtual ~IFileChooser() = default;
    // Whether the dialog can be shown on this machine.
    virtual bool Available() const = 0;
    // Opens the dialog titled `title`, offering files that match `patterns` ("*.mid"). False when it
    // cannot be shown or a dialog is already open.
    virtual bool Open(const std::string& title, const std::vector<std::string>& patterns) = 0;
    virtual bool IsOpen() const = 0;
    // Called each frame while open: nullopt while the dialog is up; once it has closed, the chosen path,
    // or an empty text when the player cancelled or the dialog failed.
    virtual std::optional<std::string> Poll() = 0;
    // Ends a dialog still open; its answer is dropped.
    virtual void Close() = 0;
};

}  // namespace Engine
