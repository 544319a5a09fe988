// The real `orvane` binary run as a child process: its options, usage errors (exit 2), an unusable
// data folder (exit 1), a headless run that quits and saves, and an offscreen screenshot.

#include <gtest/gtest.h>

#include "tests/support/child_process.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifndef ORVANE_BINARY
#error "ORVANE_BINARY must name the game executable"
#endif

namespace {

namespace fs = std::filesystem;

using Testing::Quote;
using Testing::ReadAll;
using Testing::Result;

class CommandLineTest : public ::testing::Test {
protected:
    fs::path folder;

    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "orvane-cli-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        std::error_code error;
        fs::remove_all(folder, error);
    }

    // Starts the game with `arguments`, sends it SIGTERM after `seconds` and waits for it to end.
    Result RunThenTerminate(const std::vector<std::string>& arguments, double seconds) const {
        std::string command = "env XDG_DATA_HOME=" + Quote((folder / "xdg").string()) + " SDL_VIDEODRIVER=offscreen " +
                              Quote(ORVANE_BINARY);
        for (const auto& a : arguments) command += " " + Quote(a);
        command += " >" + Quote((folder / "out.txt").string()) + " 2>" + Quote((folder / "err.txt").string());
        const std::string script =
            command + " & pid=$!; sleep " + std::to_string(seconds) + "; kill -TERM $pid; wait $pid";
        const int status = std::system(("sh -c " + Quote(script)).c_str());
        Result result;
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = ReadAll(folder / "out.txt");
        result.err = ReadAll(folder / "err.txt");
        return result;
    }

    // Runs the game with `arguments`; $XDG_DATA_HOME and $HOME point into the test's folder, so no run
    // can touch the real data folder.
    Result Run(const std::vector<std::string>& arguments, const std::string& videoDriver = "offscreen") const {
        std::string command = "env XDG_DATA_HOME=" + Quote((folder / "xdg").string()) +
                              " HOME=" + Quote((folder / "home").string()) + " SDL_VIDEODRIVER=" + Quote(videoDriver) +
                              " " + Quote(ORVANE_BINARY);
        for (const auto& a : arguments) command += " " + Quote(a);
        command += " >" + Quote((folder / "out.txt").string()) + " 2>" + Quote((folder / "err.txt").string());
        const int status = std::system(command.c_str());
        Result result;
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = ReadAll(folder / "out.txt");
        result.err = ReadAll(folder / "err.txt");
        return result;
    }
};

struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    const char* stream;  // "out" or "err": where `says` must appear
    const char* says;
};

TEST_F(CommandLineTest, OptionsAndTheirErrors) {
    const std::string data = (folder / "data").string();
    const std::string fileInTheWay = (folder / "plain-file").string();
    std::ofstream(fileInTheWay) << "not a folder";

    const Case cases[] = {
        {{"--help"}, 0, "out", "--data-dir DIR"},
        {{"--bogus"}, 2, "err", "unknown option '--bogus'"},
        {{"-x"}, 2, "err", "unknown option '-x'"},
        {{"leftover"}, 2, "err", "unexpected argument 'leftover'"},
        {{"--window", "abc"}, 2, "err", "--window expects"},
        {{"--window", "0x960"}, 2, "err", "--window expects"},
        {{"--window", "540x"}, 2, "err", "--window expects"},
        {{"--window"}, 2, "err", "--window needs a value"},
        {{"--seconds", "1"}, 2, "err", "--seconds needs --headless"},
        {{"--headless", "--seconds", "-1"}, 2, "err", "--seconds expects"},
        {{"--headless", "--seconds", "soon"}, 2, "err", "--seconds expects"},
        {{"--headless", "--seconds", "nan"}, 2, "err", "--seconds expects"},
        {{"--headless", "--seconds", "1e8"},
         2,
         "err",
         "--seconds expects a number of seconds from 0 to 86400; got '1e8'"},
        {{"--headless", "--seconds", "86400.5"}, 2, "err", "--seconds expects"},
        {{"--frames", "5"}, 2, "err", "--frames needs --screenshot"},
        {{"--screenshot", "x.png", "--frames", "0"}, 2, "err", "--frames expects"},
        {{"--headless", "--screenshot", "x.png"}, 2, "err", "cannot be combined"},
        {{"--headless=yes"}, 2, "err", "takes no value"},
        {{"--help"}, 0, "out", "--play STOREID"},
        // A store id becomes part of a resource path: only plain names are taken, and only packaged songs.
        {{"--play", "../songs/twinkle"}, 2, "err", "--play expects a song's store id"},
        {{"--play", "twin kle"}, 2, "err", "--play expects a song's store id"},
        {{"--play", std::string(65, 'a')}, 2, "err", "--play expects a song's store id"},
        {{"--play"}, 2, "err", "--play needs a value"},
        {{"--play", "no_such_song", "--data-dir", data}, 2, "err", "no packaged song with the store id 'no_such_song'"},
        {{"--autoplay"}, 2, "err", "--autoplay needs --play"},
        {{"--play", "twinkle", "--autoplay=yes"}, 2, "err", "takes no value"},
        {{"--bot"}, 2, "err", "--bot needs --play"},
        {{"--play", "twinkle", "--bot", "--autoplay"}, 2, "err", "cannot be combined with --autoplay"},
        {{"--play", "twinkle", "--bot-miss-after", "3"}, 2, "err", "--bot-miss-after needs --bot"},
        {{"--play", "twinkle", "--bot", "--bot-miss-after", "0"}, 2, "err", "--bot-miss-after expects"},
        {{"--content-server", "ftp://example.org"}, 2, "err", "--content-server expects"},
        {{"--content-server", "https://"}, 2, "err", "--content-server expects"},
        {{"--content-server", "https://:8080"}, 2, "err", "--content-server expects"},
        {{"--content-server", "https://example.org:99999"}, 2, "err", "--content-server expects"},
        {{"--content-server", "https://example.org/songs"}, 2, "err", "--content-server expects"},
        {{"--content-server", "https://exa mple.org"}, 2, "err", "--content-server expects"},
        // A usage error is reported before anything touches the data folder.
        {{"--data-dir", fileInTheWay, "--bogus"}, 2, "err", "unknown option"},
        // A data folder that cannot be created or written stops the game.
        {{"--headless", "--seconds", "1", "--data-dir", fileInTheWay}, 1, "err", "cannot be created or written"},
        {{"--headless", "--seconds", "1", "--data-dir", fileInTheWay + "/below"},
         1,
         "err",
         "cannot be created or written"},
        {{"--headless", "--seconds", "1", "--data-dir", "/proc/orvane"}, 1, "err", "cannot be created or written"},
        // Headless runs count their frames: N seconds are N x 60 steps of 1/60 s.
        {{"--headless", "--seconds", "2", "--data-dir", data},
         0,
         "err",
         "Headless run: 120 frames, 2.000 s of game time"},
        {{"--headless", "--seconds=0.5", "--data-dir=" + data}, 0, "err", "Headless run: 30 frames"},
        {{"--headless", "--seconds", "0", "--data-dir", data, "--window", "720x1280"},
         0,
         "err",
         "Headless run: 0 frames"},
        // Accepted forms of the new options (the server is never contacted by a run this short).
        {{"--headless", "--seconds", "0.5", "--data-dir", data, "--content-server", "http://127.0.0.1:9/"},
         0,
         "err",
         "Headless run: 30 frames"},
        {{"--headless", "--seconds", "0.5", "--data-dir", data, "--content-server=https://content.example.org"},
         0,
         "err",
         "Headless run: 30 frames"},
        {{"--headless", "--seconds", "3", "--data-dir", data, "--play=twinkle", "--autoplay"},
         0,
         "out",
         "\"storeID\":\"twinkle\""},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const auto& a : c.arguments) line += a + " ";
        SCOPED_TRACE("orvane " + line);
        const Result result = Run(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        const std::string& stream = std::string(c.stream) == "out" ? result.out : result.err;
        EXPECT_NE(stream.find(c.says), std::string::npos) << "stdout: " << result.out << "\nstderr: " << result.err;
    }
    EXPECT_FALSE(fs::exists(folder / "xdg"));
    EXPECT_FALSE(fs::exists(folder / "home"));
}

TEST_F(CommandLineTest, HeadlessRunQuitsLikeClosingTheWindowAndSaves) {
    const fs::path data = folder / "data" / "nested";
    const Result result = Run({"--headless", "--seconds", "3", "--data-dir", data.string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The quit request saves the stored settings into the data folder the game created.
    EXPECT_TRUE(fs::is_regular_file(data / "settings.json"));
}

TEST_F(CommandLineTest, TerminationQuitsLikeClosingTheWindowAndSaves) {
    struct Mode {
        std::vector<std::string> arguments;
        const char* says;
    };
    const Mode modes[] = {
        {{}, "Played"},                    // the desktop loop (on the offscreen driver here)
        {{"--headless"}, "Headless run"},  // headless without an end, at the real-time pace
    };
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.says);
        const fs::path data = folder / ("data-" + std::to_string(&mode - modes));
        std::vector<std::string> arguments = mode.arguments;
        arguments.insert(arguments.end(), {"--data-dir", data.string()});
        const Result result = RunThenTerminate(arguments, 1.0);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_NE(result.err.find(mode.says), std::string::npos) << result.err;
        EXPECT_TRUE(fs::is_regular_file(data / "settings.json"));
    }
}

TEST_F(CommandLineTest, WithoutAWindowTheGameSaysSoAndStops) {
    const Result result = Run({"--data-dir", (folder / "data").string()}, "no-such-display");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("try --headless"), std::string::npos) << result.err;
}

TEST_F(CommandLineTest, WithoutDataDirTheXdgFolderIsUsed) {
    const Result result = Run({"--headless", "--seconds", "0.1"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(fs::is_regular_file(folder / "xdg" / "orvane" / "settings.json"));
}

TEST_F(CommandLineTest, ScreenshotWritesThePngOfTheLastFrame) {
    const fs::path shot = folder / "shot.png";
    const Result result = Run({"--screenshot", shot.string(), "--frames", "3", "--window", "270x480", "--data-dir",
                               (folder / "data").string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string png = ReadAll(shot);
    ASSERT_GE(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    const auto be32 = [&](std::size_t at) {
        return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
               (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
    };
    EXPECT_EQ(be32(16), 270);
    EXPECT_EQ(be32(20), 480);

    const Result refused = Run({"--screenshot", (folder / "missing" / "shot.png").string(), "--frames", "1",
                                "--data-dir", (folder / "data").string()});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("could not be written"), std::string::npos) << refused.err;
}

}  // namespace
