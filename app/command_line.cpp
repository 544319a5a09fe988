#include "app/command_line.h"

#include <charconv>
#include <cmath>

namespace Orvane {
namespace {

constexpr int MAX_WINDOW_SIDE = 16384;
constexpr int MAX_FRAMES = 100000;

bool ParseInt(std::string_view text, int& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && !text.empty();
}

bool ParseSeconds(std::string_view text, double& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && !text.empty() && std::isfinite(out) && out >= 0.0;
}

bool ParseWindow(std::string_view text, int& width, int& height) {
    const auto x = text.find_first_of("xX");
    if (x == std::string_view::npos) return false;
    return ParseInt(text.substr(0, x), width) && ParseInt(text.substr(x + 1), height) && width > 0 &&
           height > 0 && width <= MAX_WINDOW_SIDE && height <= MAX_WINDOW_SIDE;
}

} // namespace

std::string UsageText() {
    return "orvane [options]\n"
           "  --data-dir DIR         writable data folder (default $XDG_DATA_HOME/orvane, else ~/.local/share/orvane)\n"
           "  --window WxH           window size in pixels (default 540x960, 9:16)\n"
           "  --headless             run without a window, on a fake clock stepping exactly 1/60 s per frame\n"
           "  --seconds N            with --headless: run N seconds of game time, then quit as closing the window does\n"
           "  --screenshot FILE      render offscreen and write the last frame to FILE (PNG)\n"
           "  --frames N             with --screenshot: the number of frames to render first (default 90)\n"
           "  --help                 this list\n";
}

ParsedCommandLine ParseCommandLine(std::span<const std::string_view> arguments) {
    ParsedCommandLine result;
    CommandLine& o = result.options;
    bool framesGiven = false;
    const auto fail = [&](std::string message) {
        result.error = std::move(message);
        return result;
    };

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
        std::optional<std::string_view> inlineValue;
        if (argument.starts_with("--")) {
            if (const auto eq = argument.find('='); eq != std::string_view::npos) {
                inlineValue = argument.substr(eq + 1);
                argument = argument.substr(0, eq);
            }
        }
        const auto takesValue = argument == "--data-dir" || argument == "--window" || argument == "--seconds" ||
                                argument == "--screenshot" || argument == "--frames";
        std::string_view value;
        if (takesValue) {
            if (inlineValue) {
                value = *inlineValue;
            } else if (i + 1 < arguments.size()) {
                value = arguments[++i];
            } else {
                return fail("option " + std::string(argument) + " needs a value");
            }
            if (value.empty()) return fail("option " + std::string(argument) + " needs a value");
        } else if (inlineValue) {
            if (argument == "--help" || argument == "--headless")
                return fail("option " + std::string(argument) + " takes no value");
        }

        if (argument == "--help") {
            o.help = true;
        } else if (argument == "--headless") {
            o.headless = true;
        } else if (argument == "--data-dir") {
            o.dataDir = std::filesystem::path(std::string(value));
        } else if (argument == "--window") {
            if (!ParseWindow(value, o.windowWidth, o.windowHeight))
                return fail("--window expects WIDTHxHEIGHT in pixels (1 to 16384), e.g. 540x960; got '" + std::string(value) + "'");
        } else if (argument == "--seconds") {
            double seconds = 0.0;
            if (!ParseSeconds(value, seconds))
                return fail("--seconds expects a number of seconds, 0 or more; got '" + std::string(value) + "'");
            o.seconds = seconds;
        } else if (argument == "--screenshot") {
            o.screenshot = std::filesystem::path(std::string(value));
        } else if (argument == "--frames") {
            if (!ParseInt(value, o.frames) || o.frames < 1 || o.frames > MAX_FRAMES)
                return fail("--frames expects a whole number from 1 to 100000; got '" + std::string(value) + "'");
            framesGiven = true;
        } else if (argument.starts_with("-")) {
            return fail("unknown option '" + std::string(arguments[i]) + "'");
        } else {
            return fail("unexpected argument '" + std::string(argument) + "'");
        }
    }

    if (o.help) return result;
    if (o.seconds && !o.headless) return fail("--seconds needs --headless");
    if (framesGiven && o.screenshot.empty()) return fail("--frames needs --screenshot");
    if (o.headless && !o.screenshot.empty()) return fail("--screenshot draws real pixels and cannot be combined with --headless");
    return result;
}

} // namespace Orvane
