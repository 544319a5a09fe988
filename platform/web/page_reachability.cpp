#include "platform/web/page_reachability.h"

#include <emscripten.h>

namespace Net {

bool PageReachability::IsReachable() {
    if (base.empty()) return false;
    return EM_ASM_INT({ return (typeof navigator === 'undefined' || navigator.onLine) ? 1 : 0; }) != 0;
}

} // namespace Net
