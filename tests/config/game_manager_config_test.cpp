#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "data/game_manager.h"
#include "engine/log.h"
#include "engine/world.h"
#include "tests/support/fake_web.h"

namespace {

using namespace Kesto::Orvane;
namespace fs = std::filesystem;
using Engine::LogCapture;
using Engine::LogLevel;

// A world on an assets folder of its own, with the packaged files the test writes.
class PackagedData : public ::testing::Test {
protected:
    PackagedData() {
        std::random_device seed;
        root = fs::temp_directory_path() / ("orvane-config-" + std::to_string(seed()) + std::to_string(seed()));
        fs::create_directories(root / "assets");
    }
    ~PackagedData() override {
        world.reset();
        std::error_code error;
        fs::remove_all(root, error);
    }
    void Package(const std::string& name, const std::string& content) {
        std::ofstream(root / "assets" / name, std::ios::binary) << content;
    }
    GameManager& Open() {
        Engine::WorldOptions options;
        options.assetsRoot = root / "assets";
        options.dataFolder = root / "data";
        options.web = &web;
        options.reachability = &reachability;
        world = std::make_unique<Engine::World>(options);
        return GameManager::Instance();
    }
    fs::path root;
    Testing::FakeWeb web;
    Testing::FakeReachability reachability;
    std::unique_ptr<Engine::World> world;
};

TEST_F(PackagedData, TheConfigurationFallsBackToItsDefaultsWhateverIsPackaged) {
    struct Case {
        const char* name;
        std::optional<std::string> file;
        int guestLives;
        LogLevel level;
        const char* logged;  // null: nothing logged
    } cases[] = {
        {"missing", std::nullopt, 20, LogLevel::Info, nullptr},
        {"partial", "{\"maxLifeGuestUser\":7,\"unknown\":1}", 7, LogLevel::Info, nullptr},
        {"empty", "", 20, LogLevel::Warning, "Trying to de-serialize object from empty text T_T, wtf man?"},
        {"malformed", "{\"maxLifeGuestUser\":", 20, LogLevel::Error, "unreadable"},
        {"wrong type", "{\"maxLifeGuestUser\":\"seven\"}", 20, LogLevel::Error, "unreadable"},
    };
    for (const Case& c : cases) {
        fs::remove(root / "assets/config.json");
        if (c.file) Package("config.json", *c.file);
        GameManager& manager = Open();
        LogCapture log;
        manager.LoadGameConfigDataFromLocal();
        ASSERT_NE(manager.configs, nullptr) << c.name;
        EXPECT_EQ(manager.configs->maxLifeGuestUser, c.guestLives) << c.name;
        EXPECT_EQ(manager.configs->maxLifeLinkedUser, 30) << c.name;
        if (c.logged)
            EXPECT_TRUE(log.Contains(c.level, c.logged)) << c.name;
        else
            EXPECT_TRUE(log.Lines().empty()) << c.name;
    }
}

TEST_F(PackagedData, TheCatalogueTakesTheVersionOfTheVersionsRecord) {
    Package("version.json", "{\"store\":6,\"config\":2}");
    Package("store.csv",
            "ID,name,author,songURL,fileVersion,storeID,price,starsToUnlock,maxBPM,tickPerTile,"
            "speedModifier,speedPerStar,type\n1,A,B,u,1,a,0,0,120,240,1,,1\n2,C,D,u,1,c,0,3,90,240,1,,0\n");
    GameManager& manager = Open();
    manager.LoadLocalGameVersions();
    manager.LoadStoreDataFromLocal();
    EXPECT_EQ(manager.VersionsData().config, 2);
    EXPECT_EQ(manager.StoreData().version, 6);
    EXPECT_EQ(manager.StoreData().listAllSongs.size(), 2u);
    EXPECT_EQ(manager.StoreData().listHotSongs.size(), 1u);

    Package("store.csv", "");
    LogCapture log;
    manager.LoadStoreDataFromLocal();
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Could not de-serialize store data"));
    EXPECT_EQ(manager.StoreData().listAllSongs.size(), 2u) << "the previous catalogue stays";

    fs::remove(root / "assets/store.csv");
    fs::remove(root / "assets/version.json");
    manager.LoadLocalGameVersions();
    manager.LoadStoreDataFromLocal();
    EXPECT_EQ(manager.VersionsData().store, 0);
    EXPECT_TRUE(manager.StoreData().listAllSongs.empty());
}

TEST_F(PackagedData, LocalisationAndAchievementTablesComeFromThePackage) {
    GameManager& manager = Open();
    std::string error;
    manager.RefreshLocalizationData([](const std::vector<std::uint8_t>&) { FAIL(); },
                                    [&](const std::string& e) { error = e; });
    EXPECT_EQ(error, "Could not load localization data");

    bool completed = false;
    {
        LogCapture log;
        manager.RefreshAchievementData([&] { completed = true; }, nullptr);
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "Can't read achievement data from resource =.="));
    }
    EXPECT_TRUE(completed) << "the step completes without tables";
    Package("achievementProperties.csv", "id,value\nplay,0\n");
    Package("achievement.csv", "id,name\n1,First\n");
    Package("Localization.csv", "Key,English\nPLAY,Play\n");
    manager.RefreshAchievementData(nullptr, nullptr);
    EXPECT_EQ(manager.Files().rawPropertiesData, "id,value\nplay,0\n");
    std::ifstream stored(root / "data" / GameManager::ACHIEVEMENT_DATA_FILE);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(stored), {}), "id,name\n1,First\n")
        << "kept in the data folder";
    std::vector<std::uint8_t> bytes;
    manager.RefreshLocalizationData([&](const std::vector<std::uint8_t>& b) { bytes = b; }, nullptr);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "Key,English\nPLAY,Play\n");
}

// The remote refresh of the configuration: what each situation reports and keeps.
TEST_F(PackagedData, RefreshingTheConfigurationReportsAndKeepsByCase) {
    struct Case {
        const char* name;
        int localVersion;  // -1: no configuration at all
        bool online;
        int status;
        const char* body;
        const char* reported;  // "true"/"false" for onComplete, else the onError text
        int guestLivesAfter;
    } cases[] = {
        {"same version", 3, true, -1, "", "false", 20},
        {"offline, nothing usable", 0, false, -1, "", "Fail to load configuration file", 20},
        {"offline, local copy", 2, false, -1, "", "false", 20},
        {"new copy", 2, true, 200, "{\"maxLifeGuestUser\":9}", "true", 9},
        {"first copy", -1, true, 200, "{\"maxLifeGuestUser\":8}", "true", 8},
        {"unparsable, nothing usable", 0, true, 200, "nope", "Error trying to parse config data \n ", 20},
        {"unparsable, local copy", 2, true, 200, "nope", "false", 20},
        {"server error, local copy", 2, true, 500, "", "false", 20},
        {"server error, nothing usable", 0, true, 503, "", "Error trying to download config data \n HTTP 503", 20},
    };
    Package("version.json", "{\"config\":3}");
    for (const Case& c : cases) {
        GameManager& manager = Open();
        manager.LoadLocalGameVersions();
        if (c.localVersion >= 0) {
            manager.configs = std::make_shared<GameConfigModel>();
            manager.configs->configVersion = c.localVersion;
        }
        reachability.reachable = c.online;
        std::string reported = "nothing";
        manager.RefreshGameConfigData([&](bool changed) { reported = changed ? "true" : "false"; },
                                      [&](const std::string& error) { reported = error; });
        if (c.status >= 0) {
            ASSERT_EQ(web.Unanswered(), 1) << c.name;
            EXPECT_EQ(web.timeout, std::chrono::seconds(15));
            EXPECT_FALSE(web.clientWideLimitSet);
            web.Reply(c.status, c.body);
            world->Step(1.0f / 60.0f);
        }
        EXPECT_EQ(reported, c.reported) << c.name;
        EXPECT_EQ(manager.GameConfigs().maxLifeGuestUser, c.guestLivesAfter) << c.name;
        if (std::string(c.reported) == "true") {
            EXPECT_EQ(manager.configs->configVersion, 3) << c.name;
            EXPECT_TRUE(fs::exists(root / "data" / GameManager::GAME_CONFIG_FILE)) << c.name;
        }
        world.reset();
        fs::remove_all(root / "data");
    }
}

TEST_F(PackagedData, RefreshingVersionsAndCatalogueReplaceOnlyWithAGoodCopy) {
    GameManager& manager = Open();
    reachability.reachable = true;
    int completed = 0;
    std::string error;
    manager.RefreshGameVersionsData([&] { ++completed; }, [&](const std::string& e) { error = e; });
    web.Reply(200, "{\"store\":4}");
    world->Step(1.0f / 60.0f);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(manager.VersionsData().store, 4);
    EXPECT_TRUE(fs::exists(root / "data" / GameManager::GAME_VERSION_DATA_FILE));

    manager.RefreshGameVersionsData([&] { ++completed; }, [&](const std::string& e) { error = e; });
    web.Reply(200, "[]");
    world->Step(1.0f / 60.0f);
    EXPECT_EQ(completed, 2) << "a bad copy with a local one completes";
    EXPECT_EQ(manager.VersionsData().store, 4);

    manager.configs.reset();
    manager.RefreshStoreData(nullptr, [&](const std::string& e) { error = e; });
    EXPECT_EQ(error, "Config is null");

    manager.configs = std::make_shared<GameConfigModel>();
    bool changed = false;
    manager.RefreshStoreData([&](bool c) { changed = c; }, [&](const std::string& e) { error = e; });
    ASSERT_EQ(web.Unanswered(), 1);
    EXPECT_EQ(web.requests.back().url, manager.configs->storeDataURL);
    web.Reply(200, "ID,name,storeID,type\n5,Five,five,2\n");
    world->Step(1.0f / 60.0f);
    EXPECT_TRUE(changed);
    EXPECT_EQ(manager.StoreData().version, 4);
    ASSERT_EQ(manager.StoreData().listNewSongs.size(), 1u);
    EXPECT_EQ(manager.StoreData().listNewSongs[0]->storeID, "five");
    EXPECT_TRUE(fs::exists(root / "data" / GameManager::STORE_DATA_FILE));

    changed = true;
    manager.RefreshStoreData([&](bool c) { changed = c; }, nullptr);
    EXPECT_FALSE(changed) << "same version: nothing to fetch";
    EXPECT_EQ(web.Unanswered(), 0);
}

}  // namespace
