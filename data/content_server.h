#pragma once
// Where the content server lives: a deployment setting, not a constant of the code. The scheme and host
// come from the ORVANE_CONTENT_SERVER environment variable, else from the build setting of the same
// name (empty by default: no server, so every remote refresh behaves as offline). Paths are fixed.

#include <string>
#include <string_view>

namespace Kesto::Orvane::ContentServer {

// Scheme and host without a trailing slash, e.g. "https://content.example.org"; empty when unset.
std::string Base();

// Base() + path (path starts with '/').
std::string Url(std::string_view path);

}  // namespace Kesto::Orvane::ContentServer
