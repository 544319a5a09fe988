#include "app/command_line.h"

#include <charconv>
#include <cmath>

#include "engine/number_text.h"

namespace Orvane {
namespace {

constexpr int MAX_WINDOW_SIDE = 16384;
constexpr int MAX_FRAMES = 100000;
// The longest headless run: a day of game time, whose frame log (a few dozen MB) always fits in memory.
constexpr double MAX_SECONDS = 86400.0;

bool ParseInt(std::string_view text, int& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && !text.empty();
}

bool ParseSeconds(std::string_view text, double& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = Engine::NumberText::FromChars(text.data(), end, out);
    return ec == std::errc() && ptr == end && !text.empty() && std::isfinite(out) && out >= 0.0;
}

bool ParseWindow(std::string_view text, int& width, int& height) {
    const auto x = text.find_first_of("xX");
    if (x == std::string_view::npos) return false;
    return ParseInt(text.substr(0, x), width) && ParseInt(text.substr(x + 1), height) && width > 0 && height > 0 &&
           width <= MAX_WINDOW_SIDE && height <= MAX_WINDOW_SIDE;
}

constexpr std::size_t MAX_STORE_ID = 64;

bool IsStoreId(std::string_view text) {
    if (text.empty() || text.size() > MAX_STORE_ID) return false;
    for (char c : text) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letter && c != '_' && c != '-') return false;
    }
    return true;
}

// scheme://host[:port] with nothing after it but slashes, which are dropped.
bool ParseServer(std::string_view text, std::string& out) {
    while (text.ends_with('/')) text.remove_suffix(1);
    std::string_view rest;
    if (text.starts_with("https://"))
        rest = text.substr(8);
    else if (text.starts_with("http://"))
        rest = text.substr(7);
    else
        return false;
    if (rest.empty() || rest.front() == ':') return false;
    const auto colon = rest.find(':');
    const std::string_view host = rest.substr(0, colon);
    for (char c : host) {
        const bool ok =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
        if (!ok) return false;
    }
    if (colon != std::string_view::npos) {
        int port = 0;
        if (!ParseInt(rest.substr(colon + 1), port) || port < 1 || port > 65535) return false;
    }
    out = std::string(text);
    return true;
}

}  // namespace

std::string UsageText() {
    return "orvane [options]\n"
           "  --data-dir DIR         writable data folder (default $XDG_DATA_HOME/orvane, else ~/.local/share/orvane)\n"
           "  --window WxH           window size in pixels (default 540x960, 9:16)\n"
           "  --headless             run without a window, on a fake clock stepping exactly 1/60 s per frame\n"
           "  --seconds N            with --headless: run N seconds of game time, then quit as closing the window does\n"
           "  --screenshot FILE      render offscreen and write the last frame to FILE (PNG)\n"
           "  --frames N             with --screenshot: the number of frames to render first (default 90)\n"
           "  --play STOREID         open the play screen of a packaged song (e.g. twinkle) after start-up\n"
           "  --autoplay             with --play: the song plays itself (the listening mode)\n"
           "  --bot                  with --play: a touch bot plays the run as a perfect player would\n"
           "  --bot-miss-after K     with --bot: the bot lets the K-th tile pass untouched\n"
           "  --content-server URL   content server, http(s)://host[:port] (default: none, the game stays offline)\n"
           "  --help                 this list\n"
           "With --headless, --seconds and --play the run ends with a JSON summary on stdout.\n";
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
                                argument == "--screenshot" || argument == "--frames" || argument == "--play" ||
                                argument == "--content-server" || argument == "--bot-miss-after";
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
            if (argument == "--help" || argument == "--headless" || argument == "--autoplay" || argument == "--bot")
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
                return fail("--window expects WIDTHxHEIGHT in pixels (1 to 16384), e.g. 540x960; got '" +
                            std::string(value) + "'");
        } else if (argument == "--seconds") {
            double seconds = 0.0;
            if (!ParseSeconds(value, seconds) || seconds > MAX_SECONDS)
                return fail("--seconds expects a number of seconds from 0 to 86400; got '" + std::string(value) + "'");
            o.seconds = seconds;
        } else if (argument == "--screenshot") {
            o.screenshot = std::filesystem::path(std::string(value));
        } else if (argument == "--frames") {
            if (!ParseInt(value, o.frames) || o.frames < 1 || o.frames > MAX_FRAMES)
                return fail("--frames expects a whole number from 1 to 100000; got '" + std::string(value) + "'");
            framesGiven = true;
        } else if (argument == "--play") {
            if (!IsStoreId(value))
                return fail("--play expects a song's store id (letters, digits, '_' and '-'), e.g. twinkle; got '" +
                            std::string(value) + "'");
            o.play = std::string(value);
        } else if (argument == "--autoplay") {
            o.autoplay = true;
        } else if (argument == "--bot") {
            o.bot = true;
        } else if (argument == "--bot-miss-after") {
            if (!ParseInt(value, o.botMissAfter) || o.botMissAfter < 1)
                return fail("--bot-miss-after expects a whole number from 1; got '" + std::string(value) + "'");
        } else if (argument == "--content-server") {
            if (!ParseServer(value, o.contentServer))
                return fail("--content-server expects http://HOST[:PORT] or https://HOST[:PORT]; got '" +
                            std::string(value) + "'");
        } else if (argument.starts_with("-")) {
            return fail("unknown option '" + std::string(arguments[i]) + "'");
        } else {
            return fail("unexpected argument '" + std::string(argument) + "'");
        }
    }

    if (o.help) return result;
    if (o.seconds && !o.headless) return fail("--seconds needs --headless");
    if (o.autoplay && o.play.empty()) return fail("--autoplay needs --play");
    if (o.bot && o.play.empty()) return fail("--bot needs --play");
    if (o.bot && o.autoplay) return fail("--bot plays the run itself and cannot be combined with --autoplay");
    if (o.botMissAfter > 0 && !o.bot) return fail("--bot-miss-after needs --bot");
    if (framesGiven && o.screenshot.empty()) return fail("--frames needs --screenshot");
    if (o.headless && !o.screenshot.empty())
        return fail("--screenshot draws real pixels and cannot be combined with --headless");
    return result;
}

}  // namespace Orvane
