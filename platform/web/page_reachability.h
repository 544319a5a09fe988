#pragma once
// Reachability of the content server in the browser: a server is configured and the page is online
// (navigator.onLine). The fetch itself reports a server that does not answer.

#include <string>

#include "engine/web.h"

namespace Net {

class PageReachability final : public Engine::IReachability {
public:
    explicit PageReachability(std::string serverBase) : base(std::move(serverBase)) {}
    bool IsReachable() override;

private:
    std::string base;
};

}  // namespace Net
