// The real `orvane` binary run as a child process: what a headless run leaves in the data folder.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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

struct Result {
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Quote(const std::string& argument) {
    std::string quoted = "'";
    for (char c : argument) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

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
    // `environment` ("NAME=value ...") added.
    Result Run(const std::vector<std::string>& arguments, const std::string& environment = "") const {
        std::string command = "env -u ORVANE_CONTENT_SERVER XDG_DATA_HOME=" + Quote((folder / "xdg").string()) +
                              " HOME=" + Quote((folder / "home").string()) + " " + environment + " " +
                              Quote(ORVANE_BINARY);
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

    // The next start reads what the last one saved.
    const Result second = Run({"--headless", "--data-dir", data.string(), "--seconds", "2"});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(ParseFile(data / "gf0gf9h8").value("numStart", 0), 2);
    EXPECT_EQ(ParseFile(data / "lkh456").value("lastsyncDevice", ""), profile.value("lastsyncDevice", "?"));
}

} // namespace
