// The browser's form of Net::DesktopFileChooser: the page's own file picker (an <input type=file>,
// platform/web/page.js). The chosen file is copied into the page's memory file system and its path
// handed over as the desktop dialog's would be. `child` only marks an open picker here: no process runs.

#include "platform/net/desktop_file_chooser.h"

#include <emscripten.h>

#include <cstdint>
#include <cstdlib>

namespace Net {

DesktopFileChooser::~DesktopFileChooser() { Stop(); }

bool DesktopFileChooser::Available() { return true; }

bool DesktopFileChooser::Open(const std::string&, const std::vector<std::string>& patterns) {
    if (IsOpen()) return false;
    // "*.mid" -> ".mid", as the picker's accept list wants it.
    std::string accept;
    for (const std::string& pattern : patterns) {
        if (!accept.empty()) accept += ',';
        accept += pattern.rfind("*", 0) == 0 ? pattern.substr(1) : pattern;
    }
    MAIN_THREAD_EM_ASM({ Module.orvanePickFile(UTF8ToString($0)); }, accept.c_str());
    child = 1;
    return true;
}

std::optional<std::string> DesktopFileChooser::Poll() {
    if (!IsOpen()) return std::string();
    char* result = reinterpret_cast<char*>(static_cast<std::intptr_t>(EM_ASM_INT({
        var picker = Module.orvanePicker;
        if (picker.open || picker.result === null) return 0;
        var size = lengthBytesUTF8(picker.result) + 1;
        var out = _malloc(size);
        stringToUTF8(picker.result, out, size);
        picker.result = null;
        return out;
    })));
    if (!result) return std::nullopt;
    std::string path(result);
    std::free(result);
    child = -1;
    return path;
}

void DesktopFileChooser::Stop() {
    // The page's picker cannot be closed from the page; its answer is dropped.
    if (IsOpen()) EM_ASM({ Module.orvanePicker.result = null; });
    child = -1;
}

} // namespace Net
