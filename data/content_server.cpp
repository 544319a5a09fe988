#include "data/content_server.h"

#include <cstdlib>

#ifndef ORVANE_CONTENT_SERVER
#define ORVANE_CONTENT_SERVER ""
#endif

namespace Kesto::Orvane::ContentServer {

std::string Base() {
    const char* fromEnvironment = std::getenv("ORVANE_CONTENT_SERVER");
    std::string base = fromEnvironment && *fromEnvironment ? fromEnvironment : ORVANE_CONTENT_SERVER;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

std::string Url(std::string_view path) { return Base() + std::string(path); }

}  // namespace Kesto::Orvane::ContentServer
