#include "engine/routine.h"

#include <exception>
#include <string>

#include "engine/log.h"

namespace Engine {

void Routine::promise_type::unhandled_exception() {
    std::string what = "unknown exception";
    try {
        throw;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {}
    Log::Error("Routine stopped by an exception: " + what);
    if (wait) wait->failed = true;
}

}  // namespace Engine
