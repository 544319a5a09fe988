#pragma once
// The browser's file chooser: the page's own file picker (an <input type=file>, platform/web/page.js).
// The chosen file is copied into the page's memory file system and its path handed over, as the
// desktop dialog hands over a path. Main thread only.

#include <optional>
#include <string>
#include <vector>

#include "engine/file_chooser.h"

namespace Net {

class PageFileChooser final : public Engine::IFileChooser {
public:
    bool Available() const override { return true; }
    bool Open(const std::string& title, const std::vector<std::string>& patterns) override;
    bool IsOpen() const override { return open; }
    std::optional<std::string> Poll() override;
    // The page's picker cannot be closed from the page; its answer is dropped.
    void Close() override;

private:
    bool open = false;
};

}  // namespace Net
