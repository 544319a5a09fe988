#pragma once
// Optional callbacks of asynchronous operations: invoke only when one is present.

#include <functional>
#include <utility>

namespace Helpers {

template <typename... Args, typename... CallArgs>
void Callback(const std::function<void(Args...)>& callback, CallArgs&&... args) {
    if (callback) callback(std::forward<CallArgs>(args)...);
}

}  // namespace Helpers
