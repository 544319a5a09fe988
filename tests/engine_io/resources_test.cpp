#include "engine/resources.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "engine/log.h"
#include "tests/engine_io/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using Engine::LogCapture;
using Engine::LogLevel;
using Engine::Resources;
using EngineIoTest::TempFolder;
using EngineIoTest::WriteFixture;

class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFixture(temp / "config.json", "{\"a\":1}");
        WriteFixture(temp / "songs/123.json", "[1]");
        WriteFixture(temp / "songs/7.bytes", std::string("\x00\x01\xFF", 3));
        WriteFixture(temp / "Localization.csv", "\xEF\xBB\xBFKey,English\n");
        WriteFixture(temp / "Themes/Theme1/bg.png", "png");
        WriteFixture(temp / "Themes/Theme1/bg.txt", "ambiguous");
        WriteFixture(temp / "plain", "no extension");
        WriteFixture(system / "font.ttf", "font bytes");
        WriteFixture(temp / "Fonts/fontDefault.link", (system / "font.ttf").string() + "\n");
        WriteFixture(temp / "Fonts/relative.link", "font.ttf");
        WriteFixture(temp / "Fonts/gone.link", (system / "gone.ttf").string());
        WriteFixture(temp.Path().parent_path() / (temp.Path().filename().string() + "-outside.json"), "secret");
        fs::create_directories(temp / "Themes/Theme2.json");  // a folder is never a resource
    }
    void TearDown() override {
        fs::remove(temp.Path().parent_path() / (temp.Path().filename().string() + "-outside.json"));
    }
    TempFolder temp;
    TempFolder system;
};

TEST_F(ResourcesTest, PathsWithoutExtensionFindTheirFiles) {
    Resources resources(temp.Path());
    struct Case {
        const char* path;
        std::optional<std::string> text;
    } cases[] = {
        {"config", "{\"a\":1}"},           {"songs/123", "[1]"},
        {"Localization", "Key,English\n"},  // byte order mark removed
        {"plain", "no extension"},         {"Fonts/fontDefault", "font bytes"},
        {"songs/999", std::nullopt},       {"songs", std::nullopt},
        {"Themes/Theme2", std::nullopt},   {"config.json", "{\"a\":1}"},  // a full file name also works
    };
    LogCapture log;
    for (const auto& c : cases) {
        EXPECT_EQ(resources.LoadText(c.path), c.text) << c.path;
        EXPECT_EQ(resources.Exists(c.path), c.text.has_value()) << c.path;
    }
    EXPECT_EQ(log.Lines().size(), 0u);
    EXPECT_EQ(resources.LoadBytes("songs/7"), (std::vector<std::uint8_t>{0x00, 0x01, 0xFF}));
    EXPECT_EQ(resources.FilePath("songs/7"), temp / "songs/7.bytes");
    EXPECT_EQ(resources.FilePath("Fonts/fontDefault"), system / "font.ttf");
    EXPECT_EQ(resources.Root(), temp.Path());
}

TEST_F(ResourcesTest, AmbiguousPathsUseTheFirstExtensionAndWarnOnce) {
    Resources resources(temp.Path());
    LogCapture log;
    EXPECT_EQ(resources.FilePath("Themes/Theme1/bg"), temp / "Themes/Theme1/bg.txt");
    EXPECT_EQ(resources.LoadText("Themes/Theme1/bg"), "ambiguous");
    ASSERT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "bg.png"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Themes/Theme1/bg"));
}

TEST_F(ResourcesTest, BrokenLinksAreMissingWithOneErrorLine) {
    Resources resources(temp.Path());
    for (const char* path : {"Fonts/relative", "Fonts/gone"}) {
        LogCapture log;
        EXPECT_FALSE(resources.Exists(path)) << path;
        EXPECT_EQ(resources.LoadBytes(path), std::nullopt) << path;
        EXPECT_EQ(log.Count(LogLevel::Error), 1) << path;
    }
}

TEST_F(ResourcesTest, PathsThatLeaveTheRootAreRefused) {
    Resources resources(temp.Path());
    const std::string outside = "../" + temp.Path().filename().string() + "-outside";
    const std::string absolute = (temp.Path().parent_path() / (temp.Path().filename().string() + "-outside")).string();
    const std::string refused[] = {
        outside, absolute,     "songs/../config",          "./config",   "songs//123", "songs/123/",
        "",      "songs\\123", std::string("con\0fig", 7), "/etc/passwd"};
    for (const std::string& path : refused) {
        LogCapture log;
        EXPECT_EQ(resources.LoadText(path), std::nullopt) << path;
        EXPECT_EQ(log.Count(LogLevel::Error), 1) << path;
    }
}

TEST(FindAssetsRoot, PrefersTheInstalledLayoutThenTheSourceTree) {
    TempFolder prefix;
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "share/orvane/assets");
    EXPECT_EQ(Engine::FindAssetsRoot((prefix / "bin/orvane").string()), prefix / "share/orvane/assets");

    TempFolder source;
    fs::create_directories(source / "assets");
    const char* previous = std::getenv("ORVANE_SOURCE_DIR");
    const std::string saved = previous ? previous : "";
    ::setenv("ORVANE_SOURCE_DIR", source.Path().c_str(), 1);
    EXPECT_EQ(Engine::FindAssetsRoot("orvane"), source / "assets");
    EXPECT_EQ(Engine::FindAssetsRoot((source / "bin/orvane").string()), source / "assets");
    if (previous)
        ::setenv("ORVANE_SOURCE_DIR", saved.c_str(), 1);
    else
        ::unsetenv("ORVANE_SOURCE_DIR");
}

}  // namespace
