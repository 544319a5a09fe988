#include "engine/files.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/log.h"
#include "tests/engine_io/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using Engine::LogCapture;
using Engine::LogLevel;
using EngineIoTest::ReadFixture;
using EngineIoTest::TempFolder;
using EngineIoTest::WriteFixture;
namespace Files = Engine::Files;

TEST(Files, WriteAtomicCreatesFoldersReplacesTheFileAndLeavesNoTemporary) {
    TempFolder temp;
    const fs::path target = temp / "a/b/profile";
    ASSERT_TRUE(Files::WriteAtomic(target, "first"));
    // The length is given because the text holds a zero byte; taken as a plain C string it would
    // end after "sec".
    ASSERT_TRUE(Files::WriteAtomic(target, std::string("sec\0ond", 7)));
    EXPECT_EQ(ReadFixture(target), std::string("sec\0ond", 7));
    EXPECT_EQ(*Files::Read(target), std::string("sec\0ond", 7));
    // Any name other than the target's would be a temporary file left behind by a write.
    int entries = 0;
    for (const auto& entry : fs::directory_iterator(target.parent_path())) {
        EXPECT_EQ(entry.path().filename(), "profile");
        ++entries;
    }
    EXPECT_EQ(entries, 1);
    ASSERT_TRUE(Files::WriteAtomic(target, ""));
    // An empty file is a valid value and differs from nullopt, the answer for a missing one.
    EXPECT_EQ(Files::Read(target), std::optional<std::string>(""));
}

TEST(Files, FailedWriteLogsOnceAndLeavesTheTargetAlone) {
    TempFolder temp;
    WriteFixture(temp / "blocker", "a file where a folder should be");
    fs::create_directory(temp / ".held.tmp");  // the save's temporary name is taken by a folder
    for (const fs::path& target : {temp / "blocker/inside", temp / "held"}) {
        LogCapture log;
        EXPECT_FALSE(Files::WriteAtomic(target, "new")) << target;
        EXPECT_EQ(log.Count(LogLevel::Error), 1) << target;
    }
    EXPECT_EQ(ReadFixture(temp / "blocker"), "a file where a folder should be");
    EXPECT_FALSE(fs::exists(temp / "held"));
}

// A folder where a file belongs is moved aside once, with its content, and the saves go through.
TEST(Files, AFolderWhereTheFileBelongsIsSetAsideOnceAndTheSaveGoesThrough) {
    TempFolder temp;
    WriteFixture(temp / "kept.dir" / "inside", "x");
    {
        LogCapture log;
        EXPECT_TRUE(Files::WriteAtomic(temp / "kept.dir", "new"));
        EXPECT_EQ(log.Count(LogLevel::Error), 1);
        EXPECT_TRUE(log.Contains(LogLevel::Error, "kept.dir was a folder, not a file; set aside as kept.dir.bad"));
    }
    EXPECT_EQ(ReadFixture(temp / "kept.dir"), "new");
    EXPECT_EQ(ReadFixture(temp / "kept.dir.bad" / "inside"), "x");
    LogCapture log;
    EXPECT_TRUE(Files::WriteAtomic(temp / "kept.dir", "newer"));
    EXPECT_TRUE(log.Lines().empty());
}

// Data files are refused above their limit before a byte is read.
TEST(Files, AReadWithALimitRefusesALargerFile) {
    TempFolder temp;
    WriteFixture(temp / "big", std::string(1000, 'x'));
    EXPECT_EQ(Files::Read(temp / "big", 1000)->size(), 1000u);
    LogCapture log;
    EXPECT_EQ(Files::Read(temp / "big", 999), std::nullopt);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "it holds 1000 bytes, more than the 999"));
}

TEST(Files, ReadIsSilentForAMissingFileAndLogsOtherFailures) {
    TempFolder temp;
    LogCapture log;
    EXPECT_EQ(Files::Read(temp / "missing"), std::nullopt);
    EXPECT_EQ(log.Lines().size(), 0u);
    // A folder exists but cannot be read as a file, so the result is again nullopt, this time with
    // an error.
    EXPECT_EQ(Files::Read(temp.Path()), std::nullopt);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
}

TEST(Files, SetAsideKeepsEveryBadFileUnderANewName) {
    TempFolder temp;
    const fs::path file = temp / "settings.json";
    const char* versions[] = {"bad one", "bad two", "bad three"};
    const char* expectedNames[] = {"settings.json.bad", "settings.json.bad.1", "settings.json.bad.2"};
    for (int i = 0; i < 3; ++i) {
        WriteFixture(file, versions[i]);
        fs::path movedTo;
        ASSERT_TRUE(Files::SetAside(file, &movedTo));
        EXPECT_EQ(movedTo, temp / expectedNames[i]);
        EXPECT_FALSE(fs::exists(file));
    }
    // Read back after all three moves, since only then would an overwritten earlier file show.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadFixture(temp / expectedNames[i]), versions[i]);
    LogCapture log;
    // The last round moved the file away, so there is nothing left to set aside. The second
    // argument may be left out.
    EXPECT_FALSE(Files::SetAside(file));
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
}

TEST(Files, EnsureFolderCreatesWritableFoldersAndReportsUnusableOnes) {
    TempFolder temp;
    EXPECT_TRUE(Files::EnsureFolder(temp / "x/y/z"));
    EXPECT_TRUE(fs::is_directory(temp / "x/y/z"));
    // Finding out whether the folder can be written to must leave nothing in it.
    EXPECT_TRUE(fs::is_empty(temp / "x/y/z"));
    // A folder that already exists is a success too, so callers need not look first.
    EXPECT_TRUE(Files::EnsureFolder(temp / "x/y/z"));

    WriteFixture(temp / "file", "x");
    // A file in the way, a folder under a file, and a folder nobody may create files in.
    for (const fs::path& bad : {temp / "file", temp / "file/sub", fs::path("/proc/self")}) {
        LogCapture log;
        EXPECT_FALSE(Files::EnsureFolder(bad)) << bad;
        EXPECT_EQ(log.Count(LogLevel::Error), 1) << bad;
    }
}

TEST(Files, EnsureFolderReportsAFolderWithoutWritePermission) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    TempFolder temp;
    fs::create_directory(temp / "locked");
    ::chmod((temp / "locked").c_str(), 0500);
    LogCapture log;
    // Mode 0500 allows listing and entering but not creating entries: the folder exists and still
    // counts as unusable, for itself and as a parent.
    EXPECT_FALSE(Files::EnsureFolder(temp / "locked"));
    EXPECT_FALSE(Files::EnsureFolder(temp / "locked/sub"));
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
    ::chmod((temp / "locked").c_str(), 0700);
}

class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : key(name) {
        if (const char* old = std::getenv(name)) previous = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (previous)
            ::setenv(key, previous->c_str(), 1);
        else
            ::unsetenv(key);
    }

private:
    const char* key;
    std::optional<std::string> previous;
};

TEST(Files, DefaultDataFolderFollowsXdgDataHomeElseHome) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    } cases[] = {
        {"/data/xdg", "/home/p", "/data/xdg/orvane"},
        {nullptr, "/home/p", "/home/p/.local/share/orvane"},
        {"", "/home/p", "/home/p/.local/share/orvane"},
        {"relative/dir", "/home/p", "/home/p/.local/share/orvane"},
    };
    // Only an absolute XDG_DATA_HOME is used; an empty or relative one falls back to HOME just as
    // an unset one does.
    for (const auto& c : cases) {
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(Files::DefaultDataFolder(), fs::path(c.expected)) << (c.xdg ? c.xdg : "(unset)");
    }
}

// ---- saves in the background ---------------------------------------------------------------------

// What the disk holds now, without waiting for the writer.
std::string OnDiskNow(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Releases a hold after a while, so a save that wrongly waits for the disk ends the test instead of
// hanging it.
class ReleasedLater {
public:
    explicit ReleasedLater(Files::DiskStepHold& hold)
        : safety([&hold, stopped = stop.get_future()] {
              if (stopped.wait_for(std::chrono::seconds(3)) == std::future_status::timeout) hold.Release();
          }) {}
    ~ReleasedLater() {
        stop.set_value();
        safety.join();
    }
    ReleasedLater(const ReleasedLater&) = delete;
    ReleasedLater& operator=(const ReleasedLater&) = delete;

private:
    std::promise<void> stop;
    std::thread safety;
};

// With the disk step held (a disk that does not answer), saves return at once; a read of the file
// waits for it; once the writer goes on, the last text is on the disk and the previous copy is an
// earlier version that was fully written.
TEST(FilesInTheBackground, ASaveDoesNotWaitForTheDiskAndTheLastTextWins) {
    TempFolder temp;
    const fs::path target = temp / "profile";
    const fs::path previous = temp / "profile.prev";
    ASSERT_TRUE(Files::WriteAtomic(target, "v0"));
    const auto sound = [](std::string_view text) { return text.rfind('v', 0) == 0; };
    std::future<std::optional<std::string>> read;
    {
        Files::DiskStepHold hold;
        const ReleasedLater safety(hold);
        const auto started = std::chrono::steady_clock::now();
        for (const char* text : {"v1", "v2", "v3"})
            ASSERT_TRUE(Files::WriteAtomicLater(target, text, {previous, sound}));
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
        EXPECT_EQ(OnDiskNow(target), "v0") << "the disk step has not run";
        read = std::async(std::launch::async, [&] { return Files::Read(target); });
        EXPECT_EQ(read.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout)
            << "a read waits for the pending write";
        hold.Release();
    }
    EXPECT_EQ(read.get(), std::optional<std::string>("v3"));
    EXPECT_TRUE(Files::DrainWrites());
    EXPECT_EQ(OnDiskNow(target), "v3");
    // Which of the earlier texts reached the disk before the last depends on when the writer took
    // them (one it had taken is written, one still waiting is replaced): the copy is one of them, whole.
    const std::string kept = OnDiskNow(previous);
    EXPECT_TRUE(kept == "v0" || kept == "v1" || kept == "v2") << kept;
    EXPECT_FALSE(fs::exists(temp / ".profile.tmp"));

    // A copy that is not sound is not kept; the same text again keeps the older copy.
    WriteFixture(target, "damaged");
    ASSERT_TRUE(Files::WriteAtomicLater(target, "v4", {previous, sound}));
    ASSERT_TRUE(Files::WriteAtomicLater(temp / "other", "o1"));
    EXPECT_TRUE(Files::DrainWrites());
    ASSERT_TRUE(Files::WriteAtomicLater(target, "v4", {previous, sound}));
    EXPECT_TRUE(Files::DrainWrites());
    EXPECT_EQ(OnDiskNow(target), "v4");
    EXPECT_EQ(OnDiskNow(previous), kept);
    EXPECT_EQ(OnDiskNow(temp / "other"), "o1");
}

// A save that cannot be started fails at once; one whose disk step fails is logged and tried again
// until it goes through.
TEST(FilesInTheBackground, FailuresAreToldAndTheDiskStepIsTriedAgain) {
    TempFolder temp;
    LogCapture log;
    fs::create_directories(temp / ".blocked.tmp" / "inside");
    EXPECT_FALSE(Files::WriteAtomicLater(temp / "blocked", "text"));
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_FALSE(fs::exists(temp / "blocked"));

    const fs::path target = temp / "state";
    {
        Files::DiskStepHold hold;
        const ReleasedLater safety(hold);
        ASSERT_TRUE(Files::WriteAtomicLater(target, "new"));
        // While the writer waits, a folder takes the file's place: the rename fails.
        fs::create_directories(target / "inside");
        hold.Release();
    }
    // The writer tries again by itself: a read of the file waits until the text is in place. (Draining
    // at once instead could race the first try, and a drain gives a failing write one try, not two.)
    auto written = std::make_shared<std::promise<void>>();
    std::future<void> awaited = written->get_future();
    std::thread([written, target] {
        Files::AwaitWrite(target);
        written->set_value();
    }).detach();  // left behind, not joined, if the write never goes through
    ASSERT_EQ(awaited.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "never written";
    EXPECT_TRUE(Files::DrainWrites());
    EXPECT_EQ(OnDiskNow(target), "new");
    EXPECT_TRUE(fs::exists(temp / "state.bad" / "inside"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "cannot replace"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "was a folder, not a file"));
}

// The content of save number `generation`: large enough that a write takes many system calls, and
// self-describing so a torn file is recognised.
std::string Generation(unsigned generation) {
    // The number also picks the fill letter: generation 27 is filled with 'a' + 27 % 26 = 'b', up
    // to exactly 256 KiB.
    std::string text = "generation " + std::to_string(generation) + "\n";
    text.resize(256 * 1024, static_cast<char>('a' + generation % 26));  // neighbours differ in every byte
    return text;
}

// Reads the number behind the 11 characters of the prefix, rebuilds the whole expected text from
// it and compares, so a file cut short or mixed from two saves fails. generation is written as
// soon as the prefix matches, even if the result is false.
bool IsCompleteGeneration(const std::string& content, unsigned& generation) {
    if (content.rfind("generation ", 0) != 0) return false;
    generation = static_cast<unsigned>(std::strtoul(content.c_str() + 11, nullptr, 10));
    return content == Generation(generation);
}

TEST(Files, SaveKilledAtAnyMomentLeavesTheOldOrTheNewFile) {
    TempFolder temp;
    const fs::path target = temp / "gf0gf9h8";
    // The kill window spans a few saves however fast this build and disk are.
    const std::string first = Generation(0);
    const auto timingStart = std::chrono::steady_clock::now();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Files::WriteAtomic(target, first));
    const auto perSave = (std::chrono::steady_clock::now() - timingStart) / 3;
    const auto window =
        std::clamp<long long>(2 * std::chrono::duration_cast<std::chrono::microseconds>(perSave).count(), 1000, 12000);
    unsigned last = 0;
    std::minstd_rand timing(2024);
    int sawNewer = 0;
    int killedMidSave = 0;
    for (int round = 0; round < 200; ++round) {
        // The child alternates between two new generations, prepared before the fork so it saves at once.
        const unsigned start = last + 1;
        const std::string next[2] = {Generation(start), Generation(start + 1)};
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Engine::Log::SetSink([](Engine::LogLevel, std::string_view) {});
            for (int k = 0;; k ^= 1) Files::WriteAtomic(target, next[k]);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(timing() % window));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        unsigned generation = 0;
        const std::string content = ReadFixture(target);
        ASSERT_TRUE(IsCompleteGeneration(content, generation))
            << "round " << round << ": torn file of " << content.size() << " bytes";
        ASSERT_TRUE(generation == last || generation == start || generation == start + 1) << "round " << round;
        if (generation != last) ++sawNewer;
        if (fs::exists(temp / ".gf0gf9h8.tmp")) ++killedMidSave;
        last = generation;
    }
    // The kills landed before, between and during saves.
    EXPECT_GT(sawNewer, 0);
    EXPECT_LT(sawNewer, 200);
    EXPECT_GT(killedMidSave, 0);
    std::printf("%d of 200 kills during a save, %d after a completed save\n", killedMidSave, sawNewer);
}

}  // namespace
