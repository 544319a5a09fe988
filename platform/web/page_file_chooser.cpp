#include "platform/web/page_file_chooser.h"

#include <emscripten.h>

#include <cstdint>
#include <cstdlib>

namespace Net {

bool PageFileChooser::Open(const std::string&, const std::vector<std::string>& patterns) {
    if (open) return false;
    // "*.mid" -> ".mid", as the picker's accept list wants it.
    std::string accept;
    for (const std::string& pattern : patterns) {
        if (!accept.empty()) accept += ',';
        accept += pattern.rfind('*', 0) == 0 ? pattern.substr(1) : pattern;
    }
    MAIN_THREAD_EM_ASM({ Module.orvanePickFile(UTF8ToString($0)); }, accept.c_str());
    open = true;
    return true;
}

std::optional<std::string> PageFileChooser::Poll() {
    if (!open) return std::string();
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
    open = false;
    return path;
}

void PageFileChooser::Close() {
    if (open) EM_ASM({ Module.orvanePicker.result = null; });
    open = false;
}

} // namespace Net
