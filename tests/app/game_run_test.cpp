// The real `orvane` binary run as a child process: what a headless run leaves in the data folder.

#include <gtest/gtest.h>

#include "tests/support/child_process.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <atomic>
#include <fstream>
#include <mutex>
#include <thread>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#ifndef ORVANE_BINARY
#error "ORVANE_BINARY must name the game executable"
#endif

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using Testing::Quote;
using Testing::ReadAll;
using Testing::Result;

json ParseFile(const fs::path& file) { return json::parse(ReadAll(file), nullptr, false); }

class GameRunTest : public ::testing::Test {
protected:
    fs::path folder;
    fs::path data;

    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "orvane-run-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        data = folder / "data";
    }
    void TearDown() override {
        std::error_code error;
        fs::remove_all(folder, error);
    }

    // Runs the game with `arguments`, $HOME and $XDG_DATA_HOME inside the test's folder and
    // `environment` ("NAME=value ...") added; with `terminateAfter` > 0 it gets `signal` (SIGTERM
    // unless told) that many seconds after it started.
    Result Run(const std::vector<std::string>& arguments, const std::string& environment = "",
               double terminateAfter = 0.0, const std::string& signal = "TERM") const {
        std::string command = "env -u ORVANE_CONTENT_SERVER XDG_DATA_HOME=" + Quote((folder / "xdg").string()) +
                              " HOME=" + Quote((folder / "home").string()) + " " + environment + " " +
                              Quote(ORVANE_BINARY);
        for (const auto& a : arguments) command += " " + Quote(a);
        command += " >" + Quote((folder / "out.txt").string()) + " 2>" + Quote((folder / "err.txt").string());
        if (terminateAfter > 0.0)
            command = "sh -c " + Quote(command + " & pid=$!; sleep " + std::to_string(terminateAfter) + "; kill -" +
                                       signal + " $pid; wait $pid");
        const int status = std::system(command.c_str());
        Result result;
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = ReadAll(folder / "out.txt");
        result.err = ReadAll(folder / "err.txt");
        return result;
    }
};

TEST_F(GameRunTest, AHeadlessRunSavesTheGameStateAndTheProfileWhenItEnds) {
    const Result first = Run({"--headless", "--data-dir", data.string(), "--seconds", "5"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const json state = ParseFile(data / "gf0gf9h8");
    ASSERT_TRUE(state.is_object()) << ReadAll(data / "gf0gf9h8");
    EXPECT_EQ(state.value("numStart", 0), 1);
    const json profile = ParseFile(data / "lkh456");
    ASSERT_TRUE(profile.is_object()) << ReadAll(data / "lkh456");
    EXPECT_TRUE(profile.contains("life"));
    EXPECT_TRUE(profile.contains("diamond"));
    // The achievement tables read at start-up are kept in the data folder as read.
    const std::string achievements = ReadAll(data / "544jk6kh7");
    EXPECT_NE(achievements.find("finish_song_1"), std::string::npos) << achievements.substr(0, 200);
    EXPECT_FALSE(ReadAll(data / "kjh34jh5").empty());

    // The next start reads what the last one saved.
    const Result second = Run({"--headless", "--data-dir", data.string(), "--seconds", "2"});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(ParseFile(data / "gf0gf9h8").value("numStart", 0), 2);
    EXPECT_EQ(ParseFile(data / "lkh456").value("lastsyncDevice", ""), profile.value("lastsyncDevice", "?"));
}

// The screens a run opened, in order, from the "Open Scene" reports of its analytics log.
std::vector<std::string> OpenedScenes(const fs::path& data) {
    std::vector<std::string> scenes;
    std::istringstream lines(ReadAll(data / "analytics.jsonl"));
    for (std::string line; std::getline(lines, line);) {
        const json event = json::parse(line, nullptr, false);
        if (event.is_object() && event.value("name", "") == "Open Scene")
            scenes.push_back(event["parameters"].value("Scene name", ""));
    }
    return scenes;
}

TEST_F(GameRunTest, AFirstStartOpensTheWelcomePanelALaterOneTheHomeScreen) {
    const Result first = Run({"--headless", "--data-dir", data.string(), "--seconds", "2"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(OpenedScenes(data), (std::vector<std::string>{"SplashScreen", "WelcomPanel"}));

    // What the end of the first run stores: the welcome panel was seen.
    json settings = ParseFile(data / "settings.json");
    ASSERT_TRUE(settings.is_object()) << ReadAll(data / "settings.json");
    settings["WelcomePanel"] = 1;
    std::ofstream(data / "settings.json") << settings.dump();
    fs::remove(data / "analytics.jsonl");

    const Result second = Run({"--headless", "--data-dir", data.string(), "--seconds", "2"});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(OpenedScenes(data), (std::vector<std::string>{"SplashScreen", "HomeUI"}));
}

TEST_F(GameRunTest, TerminationSavesTheGameStateAndTheProfile) {
    struct Mode {
        std::vector<std::string> arguments;
        const char* name;
        const char* signal;
    };
    const Mode modes[] = {
        {{}, "desktop", "TERM"},               // the window loop, on the offscreen driver
        {{"--headless"}, "headless", "TERM"},  // at the real-time pace, without an end
        {{}, "desktop-hangup", "HUP"},         // the terminal it runs in was closed
        {{"--headless"}, "headless-interrupt", "INT"},
    };
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.name);
        const fs::path folderOfMode = folder / mode.name;
        std::vector<std::string> arguments = mode.arguments;
        arguments.insert(arguments.end(), {"--data-dir", folderOfMode.string()});
        // Long enough for the start-up (about 1.2 s) to load the profile.
        const Result result = Run(arguments, "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy", 3.5, mode.signal);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(ParseFile(folderOfMode / "gf0gf9h8").value("numStart", 0), 1);
        EXPECT_TRUE(ParseFile(folderOfMode / "lkh456").contains("life")) << result.err;
    }
}

// When the closing saves cannot be written the game says so and fails, rather than losing them silently.
TEST_F(GameRunTest, ClosingSavesThatCannotBeWrittenEndTheGameWithAnError) {
    // A folder holding each save's temporary name makes every write of it fail, even for root.
    for (const char* blocked : {".lkh456.tmp", ".gf0gf9h8.tmp", ".settings.json.tmp"}) {
        SCOPED_TRACE(blocked);
        const fs::path dataOfCase = folder / blocked;
        fs::create_directories(dataOfCase / blocked);
        const Result result = Run({"--headless", "--data-dir", dataOfCase.string(), "--seconds", "2"});
        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_NE(result.err.find("orvane: could not save into " + dataOfCase.string() + "; the last progress is lost"),
                  std::string::npos)
            << result.err;
    }
    const Result fine = Run({"--headless", "--data-dir", data.string(), "--seconds", "2"});
    EXPECT_EQ(fine.exitCode, 0) << fine.err;
    EXPECT_EQ(fine.err.find("could not save"), std::string::npos);
}

// A local HTTP server answering every request with 404 and keeping the request lines it saw.
class RecordingServer {
public:
    RecordingServer() {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(listener, 8) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        port = ntohs(address.sin_port);
        worker = std::thread([this] { Serve(); });
    }
    ~RecordingServer() {
        stop = true;
        if (worker.joinable()) worker.join();
        if (listener >= 0) ::close(listener);
    }
    int Port() const { return port; }
    std::vector<std::string> RequestLines() {
        std::lock_guard lock(mutex);
        return requestLines;
    }

private:
    void Serve() {
        while (!stop) {
            pollfd waiting{listener, POLLIN, 0};
            if (::poll(&waiting, 1, 50) <= 0) continue;
            const int connection = ::accept(listener, nullptr, nullptr);
            if (connection < 0) continue;
            std::string request;
            char buffer[2048];
            pollfd reading{connection, POLLIN, 0};
            // A reachability check only connects; a request sends its head at once.
            while (request.find("\r\n\r\n") == std::string::npos && ::poll(&reading, 1, 500) > 0) {
                const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
                if (got <= 0) break;
                request.append(buffer, static_cast<std::size_t>(got));
            }
            if (!request.empty()) {
                {
                    std::lock_guard lock(mutex);
                    requestLines.push_back(request.substr(0, request.find("\r\n")));
                }
                const std::string reply = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
                (void)::send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
            }
            ::close(connection);
        }
    }

    int listener = -1;
    int port = 0;
    std::atomic<bool> stop{false};
    std::thread worker;
    std::mutex mutex;
    std::vector<std::string> requestLines;
};

TEST_F(GameRunTest, TheContentServerOptionPointsTheGameAtThatServer) {
    RecordingServer server;
    ASSERT_NE(server.Port(), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(server.Port());
    const Result result = Run({"--headless", "--data-dir", data.string(), "--seconds", "2", "--content-server", url});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The start-up asks the server for the link constants; the 404 leaves the packaged ones in force.
    const std::vector<std::string> lines = server.RequestLines();
    ASSERT_FALSE(lines.empty()) << result.err;
    EXPECT_EQ(lines.front().rfind("GET /", 0), 0u) << lines.front();
    EXPECT_NE(result.err.find("HTTP 404"), std::string::npos) << result.err;
}

// The last line of stdout as JSON (null when it is not JSON).
json LastLine(const std::string& out) {
    std::string text = out;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    const auto newline = text.rfind('\n');
    return json::parse(newline == std::string::npos ? text : text.substr(newline + 1), nullptr, false);
}

TEST_F(GameRunTest, AHeadlessPlayRunEndsWithItsSummary) {
    struct Case {
        std::vector<std::string> arguments;
        const char* state;
        bool tilesPlayed;  // more than none
    };
    const Case cases[] = {
        // The listening mode plays the song by itself once the start-up (about 1.2 s) is over.
        {{"--play", "twinkle", "--autoplay", "--seconds", "5"}, "AutoPlay", true},
        {{"--play", "ode_to_joy", "--autoplay", "--seconds", "4"}, "AutoPlay", true},
        // Without it, the run waits on the start tile for a touch.
        {{"--play", "twinkle", "--seconds", "4"}, "Initialized", false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"--headless", "--data-dir", data.string()};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        SCOPED_TRACE(c.arguments[1] + (c.tilesPlayed ? " listening" : " waiting"));
        const Result result = Run(arguments);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const json summary = LastLine(result.out);
        ASSERT_TRUE(summary.is_object()) << result.out;
        EXPECT_EQ(summary.value("storeID", ""), c.arguments[1]);
        EXPECT_EQ(summary.value("state", ""), c.state);
        EXPECT_EQ(summary.value("tilesPlayed", -1) > 0, c.tilesPlayed) << result.out;
        EXPECT_GE(summary.value("tilesGenerated", -1), summary.value("tilesPlayed", 0));
        EXPECT_EQ(summary.value("score", -1), 0);  // the listening mode scores nothing, nor does waiting
        EXPECT_EQ(summary.value("gameFrames", 0), std::stoi(c.arguments.back()) * 60);
        // The run controller's frames: those since the play screen opened, fewer than the game's.
        EXPECT_GT(summary.value("frames", 0), 0);
        EXPECT_LT(summary.value("frames", 0), summary.value("gameFrames", 0));
        for (const char* times : {"logicMicros", "frameMicros"}) {
            SCOPED_TRACE(times);
            ASSERT_TRUE(summary.contains(times)) << result.out;
            const json& t = summary[times];
            EXPECT_GE(t.value("median", -1.0), 0.0);
            EXPECT_LE(t.value("median", 0.0), t.value("p99", -1.0));
            // The run controller's times are kept in whole microseconds, rounded up.
            EXPECT_LE(t.value("p99", 0.0), std::ceil(t.value("max", -1.0)));
        }
    }
}

TEST_F(GameRunTest, TheTouchBotPlaysTheRunAndItsPlannedMissEndsIt) {
    const Result played =
        Run({"--headless", "--data-dir", data.string(), "--play", "twinkle", "--bot", "--seconds", "20"});
    ASSERT_EQ(played.exitCode, 0) << played.err;
    const json summary = LastLine(played.out);
    EXPECT_EQ(summary.value("state", ""), "Playing") << played.out;
    EXPECT_GT(summary.value("tilesPlayed", 0), 30);
    EXPECT_GT(summary.value("score", 0), 30);
    EXPECT_GE(summary.value("startSpeed", 0.0), 1.5);
    ASSERT_TRUE(summary.contains("judgements")) << played.out;
    EXPECT_EQ(summary["judgements"].value("perfect", 0), 100) << played.out;

    const Result missed = Run({"--headless", "--data-dir", data.string(), "--play", "twinkle", "--bot",
                               "--bot-miss-after", "6", "--seconds", "20"});
    ASSERT_EQ(missed.exitCode, 0) << missed.err;
    // The run that ended is summed up after its screen has closed.
    const json failed = LastLine(missed.out);
    EXPECT_EQ(failed.value("state", ""), "GameOver") << missed.out;
    EXPECT_EQ(failed.value("tilesPlayed", -1), 5);
}

TEST_F(GameRunTest, OnlyAPlayRunPrintsASummary) {
    const Result plain = Run({"--headless", "--data-dir", data.string(), "--seconds", "1"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(plain.out, "");
    // Over before the start-up ends: there is no play screen to sum up yet.
    const Result early = Run({"--headless", "--data-dir", data.string(), "--seconds", "0.5", "--play", "twinkle"});
    ASSERT_EQ(early.exitCode, 0) << early.err;
    EXPECT_EQ(LastLine(early.out).value("state", ""), "NoPlayScreen") << early.out;
}

TEST_F(GameRunTest, AnUnknownSongStopsTheGameBeforeItTouchesTheDataFolder) {
    const Result result = Run({"--headless", "--data-dir", data.string(), "--seconds", "1", "--play", "not_packaged"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("no packaged song with the store id 'not_packaged'"), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(data));
}

}  // namespace
