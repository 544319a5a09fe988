#pragma once
// Helpers for tests that run the game's own binary as a child process through the shell.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace Testing {

// What a finished child left behind.
struct Result {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// The whole file, or empty when it cannot be read.
inline std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// `argument` as one word for the shell, whatever it holds.
inline std::string Quote(const std::string& argument) {
    std::string quoted = "'";
    for (char c : argument) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace Testing
