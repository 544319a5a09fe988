// The endurance run in small: a few minutes of game time through menus, listening runs, continues and
// results keep the saves equal to the game's records and the memory flat, and a run killed in the middle
// leaves saves the game loads.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "tests/support/child_process.h"

#ifndef ORVANE_SOAK_BINARY
#error "ORVANE_SOAK_BINARY must name the soak executable"
#endif

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class SoakTest : public ::testing::Test {
protected:
    fs::path folder;

    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "orvane-soak-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        std::error_code error;
        fs::remove_all(folder, error);
    }

    Testing::Result Run(const std::string& arguments) const {
        const std::string command = Testing::Quote(ORVANE_SOAK_BINARY) + " " + arguments + " >" +
                                    Testing::Quote((folder / "out.txt").string()) + " 2>" +
                                    Testing::Quote((folder / "err.txt").string());
        const int status = std::system(command.c_str());
        Testing::Result result;
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = Testing::ReadAll(folder / "out.txt");
        result.err = Testing::ReadAll(folder / "err.txt");
        return result;
    }

    // The last JSON line of `out` whose "event" is `event`.
    static json LastEvent(const std::string& out, const std::string& event) {
        std::istringstream lines(out);
        json found;
        for (std::string line; std::getline(lines, line);) {
            json parsed = json::parse(line, nullptr, false);
            if (parsed.is_object() && parsed.value("event", "") == event) found = parsed;
        }
        return found;
    }
};

TEST_F(SoakTest, MinutesOfPlayKeepTheSavesAndTheMemoryFlat) {
    const fs::path data = folder / "data";
    const Testing::Result result =
        Run("--data-dir " + Testing::Quote(data.string()) + " --minutes 4 --sample-seconds 60 --max-growth-kib 32768");
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    const json end = LastEvent(result.out, "end");
    ASSERT_TRUE(end.is_object()) << result.out;
    EXPECT_GE(end["cycles"].get<int>(), 1);
    EXPECT_GE(end["listeningRuns"].get<int>(), 1);
    EXPECT_GE(end["continues"].get<int>(), 1);
    // Every played run ends on its result screen, but a new player's very first, which goes home; the
    // listening mode records nothing.
    EXPECT_EQ(end["firstRunEndings"].get<int>(), 1);
    EXPECT_EQ(end["results"].get<int>() + 1, end["playedRuns"].get<int>());
    EXPECT_TRUE(end["faults"].empty()) << end.dump();
    EXPECT_GE(end["saveChecks"].get<int>(), end["cycles"].get<int>() + 1);

    const Testing::Result check = Run("--check " + Testing::Quote(data.string()));
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    EXPECT_GT(LastEvent(check.out, "check")["bestResults"].get<int>(), 0) << check.out;
}

TEST_F(SoakTest, ARunKilledInTheMiddleLeavesSavesThatLoad) {
    const fs::path data = folder / "data";
    const fs::path out = folder / "killed.txt";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string command = "exec " + Testing::Quote(ORVANE_SOAK_BINARY) + " --data-dir " +
                                    Testing::Quote(data.string()) + " --minutes 60 >" + Testing::Quote(out.string()) +
                                    " 2>/dev/null";
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Killed while it plays: after its first cycle has written the saves, in the middle of the next.
    bool cycled = false;
    for (int i = 0; i < 600 && !cycled; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        cycled = Testing::ReadAll(out).find("\"cycle\"") != std::string::npos;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(cycled) << Testing::ReadAll(out);
    ASSERT_TRUE(WIFSIGNALED(status));

    const Testing::Result check = Run("--check " + Testing::Quote(data.string()));
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    const json report = LastEvent(check.out, "check");
    EXPECT_TRUE(report.value("profile", false)) << check.out;
    EXPECT_TRUE(report.value("gameState", false)) << check.out;
}

}  // namespace
