#include "engine/stored_settings.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "engine/files.h"
#include "engine/log.h"
#include "tests/engine_io/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using Engine::LogCapture;
using Engine::LogLevel;
using Engine::StoredSettings;
using EngineIoTest::ReadFixture;
using EngineIoTest::TempFolder;
using EngineIoTest::WriteFixture;

TEST(StoredSettings, ValuesSurviveARestartWithTheirTypes) {
    TempFolder temp;
    {
        StoredSettings settings(temp.Path());
        settings.SetInt("WelcomePanel", 1);
        settings.SetInt("OldScore", -2147483647 - 1);
        settings.SetFloat("Sound", 0.1f);
        settings.SetFloat("Whole", 3.0f);
        settings.SetFloat("Tiny", 1e-30f);
        settings.SetString("cache_language",
                           "Fran\xC3\xA7"
                           "ais \"quoted\"");
        settings.SetString("Empty", "");
        settings.SetInt("Changed", 5);
        settings.SetString("Changed", "now text");
        EXPECT_TRUE(settings.HasUnsavedChanges());
        ASSERT_TRUE(settings.Save());
        EXPECT_FALSE(settings.HasUnsavedChanges());
    }
    StoredSettings again(temp.Path());
    EXPECT_EQ(again.GetInt("WelcomePanel", -1), 1);
    EXPECT_EQ(again.GetInt("OldScore"), -2147483647 - 1);
    EXPECT_EQ(again.GetFloat("Sound"), 0.1f);
    EXPECT_EQ(again.GetFloat("Whole"), 3.0f);
    EXPECT_EQ(again.GetInt("Whole", 77), 77);  // still a float after the restart
    EXPECT_EQ(again.GetFloat("Tiny"), 1e-30f);
    EXPECT_EQ(again.GetString("cache_language"),
              "Fran\xC3\xA7"
              "ais \"quoted\"");
    EXPECT_TRUE(again.HasKey("Empty"));
    EXPECT_EQ(again.GetString("Changed"), "now text");
    EXPECT_FALSE(again.HasUnsavedChanges());
    // Keys in the order they were first set.
    EXPECT_EQ(ReadFixture(again.FilePath()).substr(0, 35), "{\"WelcomePanel\":1,\"OldScore\":-21474");
}

TEST(StoredSettings, ReadingWithAnotherTypeConvertsOnlyIntToFloat) {
    TempFolder temp;
    StoredSettings settings(temp.Path());
    settings.SetInt("i", 7);
    settings.SetFloat("f", 2.5f);
    settings.SetString("s", "12");
    struct Case {
        const char* key;
        int asInt;
        float asFloat;
        const char* asString;
    } cases[] = {
        {"i", 7, 7.0f, "dflt"},
        {"f", -1, 2.5f, "dflt"},
        {"s", -1, -1.0f, "12"},
        {"missing", -1, -1.0f, "dflt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(settings.GetInt(c.key, -1), c.asInt) << c.key;
        EXPECT_EQ(settings.GetFloat(c.key, -1.0f), c.asFloat) << c.key;
        EXPECT_EQ(settings.GetString(c.key, "dflt"), c.asString) << c.key;
    }
    EXPECT_EQ(settings.GetInt("missing"), 0);
    EXPECT_EQ(settings.GetFloat("missing"), 0.0f);
    EXPECT_EQ(settings.GetString("missing"), "");
}

// A value of another type than the one asked for is told once per key, however often it is read.
TEST(StoredSettings, AValueOfAnotherTypeWarnsOncePerKey) {
    TempFolder temp;
    WriteFixture(temp / StoredSettings::FILE_NAME, "{\"WelcomePanel\":\"1\",\"textScale\":1.5,\"ok\":3}");
    StoredSettings settings(temp.Path());
    LogCapture log;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(settings.GetInt("WelcomePanel", -1), -1);
        EXPECT_EQ(settings.GetInt("textScale", 100), 100);
        EXPECT_EQ(settings.GetInt("ok"), 3);
    }
    EXPECT_EQ(log.Count(LogLevel::Warning), 2);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "\"WelcomePanel\" is not a whole number; using the default"));
}

// Every save keeps the copy it replaces, so one damaged byte loses nothing that was saved before.
TEST(StoredSettings, ADamagedFileFallsBackToThePreviousCopy) {
    TempFolder temp;
    {
        StoredSettings settings(temp.Path());
        settings.SetInt("UserConsent", 1);
        settings.SetInt("WelcomePanel", 1);
        ASSERT_TRUE(settings.Save());
        Engine::Files::DrainWrites();
        EXPECT_FALSE(fs::exists(temp / "settings.json.prev")) << "nothing to keep at the first save";
        settings.SetInt("RatingShown", 1);
        ASSERT_TRUE(settings.Save());
        Engine::Files::DrainWrites();
        ASSERT_TRUE(settings.Save());  // the same content again keeps the older copy
    }
    std::string text = ReadFixture(temp / StoredSettings::FILE_NAME);
    text[text.size() / 2] = '\x01';
    WriteFixture(temp / StoredSettings::FILE_NAME, text);
    LogCapture log;
    StoredSettings settings(temp.Path());
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Error,
                             "settings.json is damaged (it is not a settings object); set aside as settings.json.bad, "
                             "loaded settings.json.prev"));
    EXPECT_EQ(settings.GetInt("UserConsent"), 1);
    EXPECT_EQ(settings.GetInt("WelcomePanel"), 1);
    EXPECT_EQ(ReadFixture(temp / "settings.json.bad"), text);

    // A save missing from the folder (never completed) also gives the previous copy.
    fs::remove(temp / StoredSettings::FILE_NAME);
    EXPECT_EQ(StoredSettings(temp.Path()).GetInt("WelcomePanel"), 1);
}

TEST(StoredSettings, DeletionsAreSavedAndUnsavedChangesAreNot) {
    TempFolder temp;
    {
        StoredSettings settings(temp.Path());
        settings.SetInt("a", 1);
        settings.SetInt("b", 2);
        settings.SetInt("c", 3);
        ASSERT_TRUE(settings.Save());
        settings.DeleteKey("b");
        settings.DeleteKey("never there");
        EXPECT_FALSE(settings.HasKey("b"));
        ASSERT_TRUE(settings.Save());
        settings.SetInt("unsaved", 9);
    }
    {
        StoredSettings settings(temp.Path());
        EXPECT_TRUE(settings.HasKey("a"));
        EXPECT_FALSE(settings.HasKey("b"));
        EXPECT_TRUE(settings.HasKey("c"));
        EXPECT_FALSE(settings.HasKey("unsaved"));
        settings.DeleteAll();
        ASSERT_TRUE(settings.Save());
    }
    StoredSettings settings(temp.Path());
    EXPECT_FALSE(settings.HasKey("a"));
    EXPECT_EQ(ReadFixture(settings.FilePath()), "{}");
}

TEST(StoredSettings, NonFiniteFloatsAreRefused) {
    TempFolder temp;
    StoredSettings settings(temp.Path());
    settings.SetFloat("Sound", 0.5f);
    LogCapture log;
    settings.SetFloat("Sound", std::numeric_limits<float>::quiet_NaN());
    settings.SetFloat("Other", std::numeric_limits<float>::infinity());
    EXPECT_EQ(log.Count(LogLevel::Warning), 2);
    EXPECT_EQ(settings.GetFloat("Sound"), 0.5f);
    EXPECT_FALSE(settings.HasKey("Other"));
}

TEST(StoredSettings, AnUnreadableFileGivesDefaultsAndIsKeptAside) {
    const char* badFiles[] = {"{\"WelcomePanel\":1,", "[1,2]", "\"text\"", "\xFF\xFE{}", ""};
    for (const char* bad : badFiles) {
        TempFolder temp;
        const fs::path file = temp / StoredSettings::FILE_NAME;
        WriteFixture(temp / "settings.json.bad", "an older bad file");
        WriteFixture(file, bad);
        LogCapture log;
        StoredSettings settings(temp.Path());
        EXPECT_EQ(log.Count(LogLevel::Error), 1) << bad;
        EXPECT_EQ(log.Lines().size(), 1u) << bad;
        EXPECT_EQ(settings.GetInt("WelcomePanel", -1), -1) << bad;
        EXPECT_EQ(ReadFixture(temp / "settings.json.bad"), "an older bad file") << bad;
        EXPECT_EQ(ReadFixture(temp / "settings.json.bad.1"), bad) << bad;

        settings.SetInt("WelcomePanel", 1);
        ASSERT_TRUE(settings.Save());
        EXPECT_EQ(ReadFixture(temp / "settings.json.bad.1"), bad) << bad;
        EXPECT_EQ(StoredSettings(temp.Path()).GetInt("WelcomePanel"), 1) << bad;
    }
}

TEST(StoredSettings, ASettingsPathThatCannotBeReadIsMovedAsideSoSavesWork) {
    TempFolder temp;
    fs::create_directories(temp / "settings.json/inside");
    LogCapture log;
    StoredSettings settings(temp.Path());
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(fs::is_directory(temp / "settings.json.bad/inside"));
    settings.SetInt("a", 1);
    ASSERT_TRUE(settings.Save());
    EXPECT_EQ(StoredSettings(temp.Path()).GetInt("a"), 1);
}

TEST(StoredSettings, EntriesOfUnsupportedKindsAreDroppedWithAWarning) {
    TempFolder temp;
    WriteFixture(temp / StoredSettings::FILE_NAME,
                 "{\"keep\":4,\"bool\":true,\"null\":null,\"list\":[1],\"obj\":{},\"big\":4294967296,"
                 "\"neg\":-2147483649,\"hugeFloat\":1e300,\"f\":1.5,\"s\":\"x\"}");
    LogCapture log;
    StoredSettings settings(temp.Path());
    EXPECT_EQ(log.Count(LogLevel::Warning), 7);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    EXPECT_EQ(settings.GetInt("keep"), 4);
    EXPECT_EQ(settings.GetFloat("f"), 1.5f);
    EXPECT_EQ(settings.GetString("s"), "x");
    for (const char* dropped : {"bool", "null", "list", "obj", "big", "neg", "hugeFloat"})
        EXPECT_FALSE(settings.HasKey(dropped)) << dropped;
    EXPECT_FALSE(fs::exists(temp / "settings.json.bad"));
}

TEST(StoredSettings, SaveIntoAnUnwritableFolderFailsAndKeepsTheChanges) {
    TempFolder temp;
    WriteFixture(temp / "notAFolder", "x");
    LogCapture log;
    StoredSettings settings(temp / "notAFolder");
    EXPECT_EQ(log.Count(LogLevel::Error), 0);  // nothing there to load
    settings.SetInt("a", 1);
    EXPECT_FALSE(settings.Save());
    EXPECT_EQ(log.Count(LogLevel::Error), 1);  // the save
    EXPECT_TRUE(settings.HasUnsavedChanges());
    EXPECT_EQ(settings.GetInt("a"), 1);
}

}  // namespace
