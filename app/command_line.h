#pragma once
// The game's command line (see the README): options, their checks and the help text.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Orvane {

struct CommandLine {
    std::filesystem::path dataDir;  // empty: Engine::Files::DefaultDataFolder()
    int windowWidth = 540;
    int windowHeight = 960;
    bool headless = false;
    std::optional<double> seconds;  // --headless: game seconds to run before quitting
    std::filesystem::path screenshot;
    int frames = 90;            // --screenshot: frames rendered, the last one is written
    std::string play;           // store id of a packaged song: its play screen comes first
    bool autoplay = false;      // --play: the listening mode plays the song by itself
    bool bot = false;           // --play: the touch bot plays the run
    int botMissAfter = 0;       // --bot: the tile it lets pass (1 = the first); 0: none
    std::string contentServer;  // scheme and host of the content server; empty: the environment's
    bool help = false;
};

struct ParsedCommandLine {
    CommandLine options;
    std::string error;  // not empty: the message to print before exiting with EXIT_USAGE
};

constexpr int EXIT_USAGE = 2;
constexpr int EXIT_DATA_FOLDER = 1;

// Parses the arguments after the program name; "--name value" and "--name=value" are both accepted.
// A store id is letters, digits, '_' and '-' only (it becomes part of a resource path); a content server
// is http:// or https:// with a host and an optional port, its trailing '/' dropped.
ParsedCommandLine ParseCommandLine(std::span<const std::string_view> arguments);
std::string UsageText();

}  // namespace Orvane
