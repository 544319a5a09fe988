#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <future>
#include <limits>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "data/achievement_module.h"
#include "data/file_utilities.h"
#include "data/game_manager.h"
#include "data/profile_helper.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "engine/stored_settings.h"
#include "tests/data_profile/data_test_support.h"

namespace {

using namespace Kesto::Orvane;
namespace fs = std::filesystem;
using DataTest::DataWorld;
using DataTest::ReadFile;
using DataTest::StoredProfile;
using DataTest::TempFolder;
using DataTest::WriteFile;
using Engine::LogCapture;
using Engine::LogLevel;

std::string ProfileText(int dataVersion, int diamond) {
    UserDataModel data;
    data.life = 5;
    data.diamond = diamond;
    data.dataVersion = dataVersion;
    return ProfileHelper::GetJSONString(data);
}

std::optional<GameDataModel> StoredGameState(const fs::path& path) {
    std::optional<std::string> text = ReadFile(path);
    return text ? Engine::Json::ReadRecord<GameDataModel>(*text) : std::nullopt;
}

TEST(GameState, EachStartIsCountedOnDisk) {
    TempFolder temp;
    for (int start = 1; start <= 2; ++start) {
        DataWorld world(temp.Path());
        GameManager::Instance().LoadLocalGameData();
        ASSERT_TRUE(GameManager::Instance().SaveGameData());
        std::optional<GameDataModel> stored = StoredGameState(temp / GameManager::GAME_STATE_DATA_FILE);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->numStart, start);
        EXPECT_EQ(stored->lastPlaySongID, "");
    }
}

TEST(GameState, TheLastPlayedLevelIsWrittenWhenTheAnnouncementIsDelivered) {
    TempFolder temp;
    DataWorld world(temp.Path());
    GameManager& manager = GameManager::Instance();
    manager.LoadLocalGameData();
    auto level = std::make_shared<LevelDataModel>();
    level->songData = std::make_shared<SongDataModel>();
    level->songData->storeID = "fur_elise";
    manager.SessionData().currentLevel = level;
    manager.StoreLastPlayLevel();
    EXPECT_EQ(manager.SessionData().lastLevel, level);
    EXPECT_FALSE(fs::exists(temp / GameManager::GAME_STATE_DATA_FILE)) << "written on delivery, not at once";
    world.Step(2);
    std::optional<GameDataModel> stored = StoredGameState(temp / GameManager::GAME_STATE_DATA_FILE);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->lastPlaySongID, "fur_elise");
}

TEST(ProfileFile, PauseAndResumeEachWriteTheProfileTwice) {
    TempFolder temp;
    DataWorld world(temp.Path());
    DataTest::LoadProfile();
    world->SetApplicationPaused(true);
    EXPECT_EQ(StoredProfile(temp / GameManager::USER_DATA_FILE)->dataVersion, 2);
    world->SetApplicationPaused(false);
    EXPECT_EQ(StoredProfile(temp / GameManager::USER_DATA_FILE)->dataVersion, 4);
    EXPECT_EQ(ProfileHelper::Instance().RawUserData()->dataVersion, 4);
}

TEST(ProfileFile, PauseBeforeTheProfileIsLoadedWritesNothing) {
    TempFolder temp;
    DataWorld world(temp.Path());
    world->SetApplicationPaused(true);
    world->SetApplicationPaused(false);
    EXPECT_FALSE(fs::exists(temp / GameManager::USER_DATA_FILE));
}

TEST(ProfileFile, ClosingTheGameSavesTheProfileAndTheGameState) {
    TempFolder temp;
    {
        DataWorld world(temp.Path());
        GameManager::Instance().LoadLocalGameData();
        DataTest::LoadProfile();
        ProfileHelper::Instance().SetCurrentLife(3);
        world->RequestQuit();
    }
    std::optional<UserDataModel> stored = StoredProfile(temp / GameManager::USER_DATA_FILE);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->life, 3) << "a life change is written by the next save, here the one on closing";
    ASSERT_TRUE(StoredGameState(temp / GameManager::GAME_STATE_DATA_FILE));
}

// Lives won in the menus are written at the end of the frame: one save however many changes it held.
TEST(ProfileFile, ALifeChangeIsWrittenAtTheEndOfItsFrame) {
    TempFolder temp;
    DataWorld world(temp.Path());
    DataTest::LoadProfile();
    ProfileHelper& profile = ProfileHelper::Instance();
    ASSERT_TRUE(GameManager::Instance().SaveUserData(false));
    const int version = StoredProfile(temp / "lkh456")->dataVersion;
    profile.SetCurrentLife(profile.CurrentLife() + 2);  // a daily reward slot
    profile.SetCurrentLife(profile.CurrentLife() + 3);  // and a lucky spin slice in the same frame
    EXPECT_EQ(StoredProfile(temp / "lkh456")->dataVersion, version) << "not before the frame ends";
    world.Step(1);
    EXPECT_EQ(StoredProfile(temp / "lkh456")->life, profile.CurrentLife());
    EXPECT_EQ(StoredProfile(temp / "lkh456")->dataVersion, version + 1);
    world.Step(2);
    EXPECT_EQ(StoredProfile(temp / "lkh456")->dataVersion, version + 1);
}

TEST(ProfileFile, EverySaveKeepsTheCopyItReplaces) {
    TempFolder temp;
    DataWorld world(temp.Path());
    DataTest::LoadProfile();
    GameManager& manager = GameManager::Instance();
    ASSERT_TRUE(manager.SaveUserData(false));
    Engine::Files::DrainWrites();
    EXPECT_FALSE(fs::exists(temp / "lkh456.prev")) << "nothing to keep at the first save";
    // Each save on the disk before the next: a newer text replaces one still waiting to be written.
    ASSERT_TRUE(manager.SaveUserData(false));
    Engine::Files::DrainWrites();
    ASSERT_TRUE(manager.SaveUserData(false));
    EXPECT_EQ(StoredProfile(temp / "lkh456")->dataVersion, 3);
    EXPECT_EQ(StoredProfile(temp / "lkh456.prev")->dataVersion, 2);
}

// The saves of a song's start do not wait for the disk: with the disk step held they return at once,
// and once it goes on the last profile and settings saved are the ones on the disk.
TEST(ProfileFile, SavesDoNotWaitForTheDiskAndTheLastOneIsWritten) {
    TempFolder temp;
    DataWorld world(temp.Path());
    DataTest::LoadProfile();
    GameManager& manager = GameManager::Instance();
    ASSERT_TRUE(manager.SaveUserData(false));
    Engine::Files::DrainWrites();
    {
        Engine::Files::DiskStepHold hold;
        std::promise<void> stop;
        std::thread safety([&hold, stopped = stop.get_future()] {
            if (stopped.wait_for(std::chrono::seconds(3)) == std::future_status::timeout) hold.Release();
        });
        const auto started = std::chrono::steady_clock::now();
        for (int i = 0; i < 3; ++i) {
            ProfileHelper::Instance().SetCurrentLife(i);
            EXPECT_TRUE(ProfileHelper::Instance().SaveLocalUserData());
            world->Settings().SetInt("saves", i + 1);
            EXPECT_TRUE(world->Settings().Save());
        }
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
        EXPECT_FALSE(manager.HasUnsavedData());
        hold.Release();
        stop.set_value();
        safety.join();
    }
    const std::optional<UserDataModel> stored = StoredProfile(temp / "lkh456");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->life, 2);
    EXPECT_EQ(stored->dataVersion, ProfileHelper::Instance().RawUserData()->dataVersion);
    EXPECT_EQ(Engine::StoredSettings(temp.Path()).GetInt("saves"), 3);
}

// A write that fails (here a folder where it puts its temporary file) is tried again every second with
// the text it failed to write, until it goes through; until then the game knows it holds unsaved data.
TEST(ProfileFile, AFailedWriteIsTriedAgainUntilItGoesThrough) {
    TempFolder temp;
    DataWorld world(temp.Path());
    GameManager& manager = GameManager::Instance();
    manager.LoadLocalGameData();
    DataTest::LoadProfile();
    const fs::path blockers[] = {temp / ".lkh456.tmp", temp / ".gf0gf9h8.tmp"};
    for (const fs::path& blocker : blockers) fs::create_directories(blocker / "inside");
    LogCapture log;
    EXPECT_FALSE(manager.SaveUserData(false));
    EXPECT_FALSE(manager.SaveGameData());
    EXPECT_TRUE(manager.HasUnsavedData());
    world.Step(90);  // one retry, failing again
    EXPECT_TRUE(manager.HasUnsavedData());
    EXPECT_FALSE(fs::exists(temp / "lkh456"));
    EXPECT_GE(log.Count(LogLevel::Error), 4) << "each failed write says so";

    for (const fs::path& blocker : blockers) fs::remove_all(blocker);
    world.Step(60);
    EXPECT_FALSE(manager.HasUnsavedData());
    ASSERT_TRUE(StoredProfile(temp / "lkh456"));
    EXPECT_EQ(StoredProfile(temp / "lkh456")->dataVersion, 1);
    ASSERT_TRUE(StoredGameState(temp / "gf0gf9h8"));
    EXPECT_EQ(StoredGameState(temp / "gf0gf9h8")->numStart, 1);
}

// How a damaged or missing user data file is answered at start-up. A damaged file is told in one error
// line: the file, what was wrong with it, where it went and what was loaded instead.
TEST(ProfileFile, AnUnreadableFileIsSetAsideAndThePreviousCopyOrANewProfileLoads) {
    struct Case {
        const char* name;
        std::optional<std::string> main, previous;
        int expectedVersion;  // -1: a new profile
        bool setAside;
        const char* outcome;  // the end of the error line, when there is one
    } cases[] = {
        {"invalid, good previous", "{\"life\":", ProfileText(5, 50), 5, true,
         "; set aside as lkh456.bad, loaded lkh456.prev"},
        {"invalid, no previous", "not json", std::nullopt, -1, true,
         "; set aside as lkh456.bad, started a new profile"},
        {"wrong type, invalid previous", "{\"diamond\":\"x\"}", "[1,2]", -1, true,
         "; set aside as lkh456.bad, started a new profile"},
        {"missing, good previous", std::nullopt, ProfileText(8, 80), 8, false, nullptr},
        {"empty, good previous", "", ProfileText(3, 30), 3, false, nullptr},
        {"missing, no previous", std::nullopt, std::nullopt, -1, false, nullptr},
        {"good, good previous", ProfileText(9, 90), ProfileText(8, 80), 9, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        if (c.main) WriteFile(temp / "lkh456", *c.main);
        if (c.previous) WriteFile(temp / "lkh456.prev", *c.previous);
        DataWorld world(temp.Path());
        LogCapture log;
        DataTest::LoadProfile();
        const UserDataModel* data = ProfileHelper::Instance().RawUserData();
        ASSERT_NE(data, nullptr) << "start-up always ends with a profile";
        if (c.expectedVersion < 0) {
            EXPECT_EQ(data->dataVersion, 0);
            EXPECT_EQ(data->diamond, 20);
            EXPECT_EQ(data->life, 20);
        } else {
            EXPECT_EQ(data->dataVersion, c.expectedVersion);
            EXPECT_EQ(data->diamond, c.expectedVersion * 10);
        }
        EXPECT_EQ(fs::exists(temp / "lkh456.bad"), c.setAside);
        if (c.setAside) {
            EXPECT_EQ(ReadFile(temp / "lkh456.bad"), c.main) << "kept as it was";
        }
        EXPECT_EQ(log.Count(LogLevel::Error), c.outcome ? 1 : 0);
        if (c.outcome) {
            EXPECT_TRUE(log.Contains(LogLevel::Error, "Could not de-serialize user data: lkh456 is damaged ("));
            EXPECT_TRUE(log.Contains(LogLevel::Error, c.outcome));
        }
        if (c.previous) {
            EXPECT_EQ(ReadFile(temp / "lkh456.prev"), c.previous) << "loading never writes the copy";
        }

        // The next save neither overwrites the bad file nor loses the previous copy.
        ASSERT_TRUE(GameManager::Instance().SaveUserData(false));
        if (c.setAside) {
            EXPECT_EQ(ReadFile(temp / "lkh456.bad"), c.main);
        }
        EXPECT_EQ(StoredProfile(temp / "lkh456")->dataVersion, data->dataVersion);
    }
}

TEST(GameState, AnUnreadableRecordFallsBackToThePreviousCopy) {
    TempFolder temp;
    WriteFile(temp / "gf0gf9h8", "{\"numStart\":");
    WriteFile(temp / "gf0gf9h8.prev", "{\"numStart\":4,\"lastPlaySongID\":\"twinkle\"}");
    DataWorld world(temp.Path());
    LogCapture log;
    GameManager::Instance().LoadLocalGameData();
    EXPECT_EQ(GameManager::Instance().GameData().numStart, 5);
    EXPECT_EQ(GameManager::Instance().GameData().lastPlaySongID, "twinkle");
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Could not de-serialize game data: gf0gf9h8 is damaged ("));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "; set aside as gf0gf9h8.bad, loaded gf0gf9h8.prev"));
    EXPECT_EQ(ReadFile(temp / "gf0gf9h8.bad"), std::optional<std::string>("{\"numStart\":"));
}

TEST(GameState, NoRecordAnywhereStartsCountingAgain) {
    TempFolder temp;
    WriteFile(temp / "gf0gf9h8", "garbage");
    DataWorld world(temp.Path());
    LogCapture log;
    GameManager::Instance().LoadLocalGameData();
    EXPECT_EQ(GameManager::Instance().GameData().numStart, 1);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "No local game data found, creating new one..."));
}

// ---- kills during saves ------------------------------------------------------------------------

class RecordingAchievements final : public IAchievementModule {
public:
    void Initialize(std::string_view properties, std::string_view achievements) override {
        initializedWith = std::string(properties) + "|" + std::string(achievements);
    }
    bool IsInitialized() const override { return !initializedWith.empty(); }
    std::string PropertiesDump() const override { return propertiesDump; }
    std::string UnlockedAndClaimedDump() const override { return unlockedDump; }
    void RestoreProgress(std::string_view properties, std::string_view unlocked) override {
        restored = std::string(properties) + "|" + std::string(unlocked);
    }
    void RestoreFromDumpLine(int lineIndex, const std::vector<std::string>& cells) override {
        std::string line = std::to_string(lineIndex) + ":";
        for (const std::string& cell : cells) line += "[" + cell + "]";
        restoredLines.push_back(line);
    }
    std::string initializedWith, propertiesDump, unlockedDump, restored;
    std::vector<std::string> restoredLines;
};

// The achievement progress of one save: a single property counted to `count`.
std::string PropertyDump(int count) { return "ID,current value\nnumSongPlayed," + std::to_string(count); }

// A save killed at any moment leaves a profile, achievement progress and settings that load, each
// holding the state before or after that save.
TEST(ProfileFile, ASaveKilledAtAnyMomentLeavesTheStateBeforeOrAfterIt) {
    TempFolder temp;
    RecordingAchievements module;
    module.Initialize("p", "a");
    {
        DataWorld world(temp.Path());
        world->Services().Register<IAchievementModule>(&module);
        DataTest::LoadProfile();
        ProfileHelper::Instance().RawUserData()->diamond = 1;
        module.propertiesDump = PropertyDump(1);
        ProfileHelper::Instance().SaveLocalUserData();  // version 1, diamond 1
        GameManager::Instance().SaveAchievementValue();
        world->Services().Unregister<IAchievementModule>(&module);
    }
    // The kill window spans a few saves however fast this build and disk are.
    std::chrono::microseconds perSave{0};
    {
        DataWorld world(temp.Path());
        DataTest::LoadProfile();
        const auto started = std::chrono::steady_clock::now();
        for (int i = 0; i < 4; ++i) {
            GameManager::Instance().WriteUserDataFile(ProfileHelper::Instance().SerializedUserData());
            Engine::Files::DrainWrites();  // a save's time is its time to the disk
        }
        perSave = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started) / 4;
    }
    const long long window = std::clamp<long long>(3 * 3 * perSave.count(), 1000, 30000);
    std::minstd_rand timing(7);
    int last = 1;
    int lastSettings = 0;
    int sawNewer = 0;
    int killedMidSave = 0;
    for (int round = 0; round < 200; ++round) {
        DataWorld world(temp.Path());
        world->Services().Register<IAchievementModule>(&module);
        DataTest::LoadProfile();
        ProfileHelper& profile = ProfileHelper::Instance();
        const UserDataModel& loaded = *profile.RawUserData();
        ASSERT_GE(loaded.dataVersion, last) << "round " << round << ": an older or a new profile was loaded";
        ASSERT_EQ(loaded.diamond, loaded.dataVersion) << "round " << round << ": a mix of two saves";
        ASSERT_EQ(loaded.achievementPropertiesValueCSV, PropertyDump(loaded.diamond)) << "round " << round;
        const std::optional<std::string> dump = ReadFile(temp / "654gfh324dg");
        ASSERT_TRUE(dump) << "round " << round;
        ASSERT_EQ(dump->rfind("ID,current value\nnumSongPlayed,", 0), 0u) << "round " << round << ": " << *dump;
        const int saves = world->Settings().GetInt("saves", 0);
        ASSERT_GE(saves, lastSettings) << "round " << round << ": older settings were loaded";
        lastSettings = saves;
        if (loaded.dataVersion > last) ++sawNewer;
        last = loaded.dataVersion;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Engine::Log::SetSink([](Engine::LogLevel, std::string_view) {});
            // Each save holds diamonds and achievement progress equal to the version it writes.
            for (int n = saves + 1;; ++n) {
                const int next = profile.RawUserData()->dataVersion + 1;
                profile.RawUserData()->diamond = next;
                module.propertiesDump = PropertyDump(next);
                profile.SaveLocalUserData();
                GameManager::Instance().SaveAchievementValue();
                world->Settings().SetInt("saves", n);
                world->Settings().Save();
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(timing() % window));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        const char* temporaries[] = {".lkh456.tmp", ".lkh456.prev.tmp", ".654gfh324dg.tmp", ".settings.json.tmp",
                                     ".settings.json.prev.tmp"};
        if (std::any_of(std::begin(temporaries), std::end(temporaries),
                        [&](const char* name) { return fs::exists(temp / name); }))
            ++killedMidSave;
        world->Services().Unregister<IAchievementModule>(&module);
    }
    EXPECT_GT(sawNewer, 0);
    EXPECT_GT(lastSettings, 0);
    for (const char* name : {"lkh456.bad", "settings.json.bad"})
        EXPECT_FALSE(fs::exists(temp / name)) << "no save ever left a file that does not load";
    std::printf("%d of 200 kills inside a write, %d rounds found a newer save; one save takes %lld us\n", killedMidSave,
                sawNewer, static_cast<long long>(perSave.count()));
}

// Every way the profile is saved writes the same file: the achievement progress, this device's stamp and
// the raised save counter, from a profile last saved elsewhere.
TEST(ProfileFile, EverySaveWritesTheWholeProfile) {
    TempFolder temp;
    UserDataModel elsewhere;
    elsewhere.life = 7;
    elsewhere.diamond = 70;
    elsewhere.lastsyncDevice = "another device";
    elsewhere.achievementPropertiesValueCSV = "older properties";
    elsewhere.dataVersion = 5;
    const struct Entry {
        const char* name;
        std::function<void(DataWorld&)> save;
    } entries[] = {
        {"GameManager::SaveUserData", [](DataWorld&) { ASSERT_TRUE(GameManager::Instance().SaveUserData(false)); }},
        {"ProfileHelper::SaveLocalUserData",
         [](DataWorld&) { ASSERT_TRUE(ProfileHelper::Instance().SaveLocalUserData()); }},
        {"PushUserData", [](DataWorld&) { ProfileHelper::Instance().PushUserData(true); }},
        {"UserDataChanged delivered",
         [](DataWorld& world) {
             Kesto::Utils::MessageBus::Annouce(Kesto::Utils::Message(Kesto::Utils::MessageBusType::UserDataChanged));
             world.Step(2);
         }},
    };
    std::optional<std::string> first;
    for (const Entry& entry : entries) {
        SCOPED_TRACE(entry.name);
        fs::remove(temp / "lkh456.prev");
        WriteFile(temp / "lkh456", ProfileHelper::GetJSONString(elsewhere));
        DataWorld world(temp.Path());
        RecordingAchievements module;
        module.Initialize("p", "a");
        module.propertiesDump = PropertyDump(4);
        module.unlockedDump = "first,1,\n";
        world->Services().Register<IAchievementModule>(&module);
        DataTest::LoadProfile();
        entry.save(world);
        world->Services().Unregister<IAchievementModule>(&module);

        const std::optional<UserDataModel> stored = StoredProfile(temp / "lkh456");
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->dataVersion, 6);
        EXPECT_EQ(stored->lastsyncDevice, GameManager::Instance().DeviceID());
        EXPECT_EQ(stored->achievementPropertiesValueCSV, module.propertiesDump);
        EXPECT_EQ(stored->achievementUnlockedAndClaimedCSV, module.unlockedDump);
        EXPECT_EQ(stored->diamond, 70);
        if (!first)
            first = ReadFile(temp / "lkh456");
        else
            EXPECT_EQ(ReadFile(temp / "lkh456"), first) << "the same bytes as the first way";
    }
}

// ---- achievement files ------------------------------------------------------------------------

TEST(AchievementFiles, EmptyDefinitionsWriteNothingAndLeaveStoredFilesAlone) {
    TempFolder temp;
    WriteFile(temp / "kjh34jh5", "kept properties");
    DataWorld world(temp.Path());
    GameManager& manager = GameManager::Instance();
    manager.SaveAchievementData();
    EXPECT_EQ(ReadFile(temp / "kjh34jh5"), std::optional<std::string>("kept properties"));
    EXPECT_FALSE(fs::exists(temp / "544jk6kh7"));
    manager.Files().rawAchievementData = "id,name\n1,First\n";
    manager.SaveAchievementData();
    EXPECT_EQ(ReadFile(temp / "544jk6kh7"), manager.Files().rawAchievementData);
    EXPECT_EQ(ReadFile(temp / "kjh34jh5"), std::optional<std::string>("kept properties"));

    manager.LoadLocalAchievementData();
    EXPECT_EQ(manager.Files().rawPropertiesData, "kept properties");
    EXPECT_EQ(manager.Files().rawPropertyDump, "");
}

TEST(AchievementFiles, DumpsGoIntoTheProfileAndTheirFilesAndComeBackLineByLine) {
    TempFolder temp;
    DataWorld world(temp.Path());
    RecordingAchievements module;
    world->Services().Register<IAchievementModule>(&module);
    DataTest::LoadProfile();
    GameManager& manager = GameManager::Instance();

    manager.SaveAchievementValue();
    EXPECT_FALSE(fs::exists(temp / "654gfh324dg")) << "an uninitialised module dumps nothing";

    module.Initialize("p", "a");
    module.propertiesDump = "play,3\n";
    module.unlockedDump = "first,1,\"x,y\"\nsecond,0,\n";
    manager.SaveAchievementValue();
    EXPECT_EQ(ReadFile(temp / "654gfh324dg"), module.propertiesDump);
    EXPECT_EQ(ReadFile(temp / "k5h46kj56"), module.unlockedDump);
    EXPECT_EQ(ProfileHelper::Instance().AchievementPropertiesCSV(), module.propertiesDump);

    ProfileHelper::Instance().PushUserData(true);
    EXPECT_EQ(StoredProfile(temp / "lkh456")->achievementUnlockedAndClaimedCSV, module.unlockedDump);

    manager.OnUserDataConflictSolved({});
    EXPECT_EQ(module.restoredLines, (std::vector<std::string>{"0:[first][1][x,y]", "1:[second][0][]"}));
    EXPECT_EQ(manager.Files().rawAchievementDump, module.unlockedDump);

    ProfileHelper::Instance().SetAchievementPropertiesCSV("");
    LogCapture log;
    manager.OnUserDataConflictSolved({});
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Achievement data is null or empty"));
    world->Services().Unregister<IAchievementModule>(&module);
}

// A damaged copy of a table in the data folder is set aside and the packaged table is used; a sound but
// older copy gives way to the packaged one too. The player's progress is not in these files.
TEST(AchievementFiles, TheCopiesAreCheckedAndThePackagedTablesWin) {
    struct Case {
        const char* name;
        const char* file;
        std::optional<std::string> copy;  // nullopt: a folder in its place
        const char* problem;              // nullptr: a sound copy, replaced without a word
    } cases[] = {
        {"achievements: header only", "544jk6kh7",
         "ID,title,description,icon,conditions,rewards,isActive,isHidden,tag\n", "(it holds no rows)"},
        {"achievements: empty", "544jk6kh7", "", "(it is empty)"},
        {"achievements: a short row", "544jk6kh7",
         "ID,title,description,icon,conditions,rewards,isActive,isHidden,tag\nx,t,d,i\n",
         "(line 2 has 4 cells, the header 9)"},
        {"achievements: a folder", "544jk6kh7", std::nullopt, "(it is not a file)"},
        {"properties: another table", "kjh34jh5", "id,name\n1,First\n", "(its header is not the packaged table's)"},
        {"properties: older, sound", "kjh34jh5", "ID,initValue,tag\noldProperty,0,\n", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        if (c.copy)
            WriteFile(temp / c.file, *c.copy);
        else
            fs::create_directories(temp / c.file / "inside");
        DataWorld world(temp.Path());
        RecordingAchievements module;
        world->Services().Register<IAchievementModule>(&module);
        GameManager& manager = GameManager::Instance();
        LogCapture log;
        manager.LoadLocalAchievementData();
        manager.RefreshAchievementData(nullptr, nullptr);
        const std::string packagedProperties = *world->GetResources().LoadText(GameManager::ACHIEVEMENT_PROPERTY_FILE);
        const std::string packagedList = *world->GetResources().LoadText(GameManager::ACHIEVEMENT_FILE);
        EXPECT_EQ(module.initializedWith, packagedProperties + "|" + packagedList);
        EXPECT_EQ(ReadFile(temp / "kjh34jh5"), packagedProperties);
        EXPECT_EQ(ReadFile(temp / "544jk6kh7"), packagedList);
        const fs::path bad = temp / (std::string(c.file) + ".bad");
        EXPECT_EQ(fs::exists(bad), c.problem != nullptr);
        EXPECT_EQ(log.Count(LogLevel::Error), c.problem ? 1 : 0);
        EXPECT_EQ(log.Count(LogLevel::Warning), 0);
        if (c.problem) {
            EXPECT_TRUE(log.Contains(LogLevel::Error, std::string("The achievement table ") + c.file + " is damaged " +
                                                          c.problem + "; set aside as " + c.file +
                                                          ".bad, loaded the packaged table"));
            if (c.copy)
                EXPECT_EQ(ReadFile(bad), c.copy);
            else
                EXPECT_TRUE(fs::exists(bad / "inside"));
        }
        world->Services().Unregister<IAchievementModule>(&module);
    }
}

// ---- damage in the data folder ------------------------------------------------------------------

// A file far larger than any save is refused before it is read: set aside, and the previous copy or the
// defaults load. The files are sparse, so the test writes nothing of their size.
TEST(DataFolderDamage, AnOversizedFileIsSetAsideUnread) {
    for (const char* name : {"lkh456", "gf0gf9h8", "settings.json"}) {
        SCOPED_TRACE(name);
        TempFolder temp;
        WriteFile(temp / name, "{");
        fs::resize_file(temp / name, std::uintmax_t{3} << 30);
        WriteFile(temp / "lkh456.prev", ProfileText(6, 60));
        const auto started = std::chrono::steady_clock::now();
        {
            DataWorld world(temp.Path());
            GameManager::Instance().LoadLocalGameData();
            DataTest::LoadProfile();
            EXPECT_EQ(ProfileHelper::Instance().RawUserData()->dataVersion, 6);
            EXPECT_FALSE(world->Settings().HasKey("anything"));
        }
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << "nothing of it was read";
        std::error_code error;
        EXPECT_EQ(fs::file_size(temp / (std::string(name) + ".bad"), error), std::uintmax_t{3} << 30);
    }
}

// Edited saves hold counters at the ends of their range: they are clamped on reading and saturate when
// counted on, never wrapping negative.
TEST(DataFolderDamage, CountersAtTheEndsOfTheirRangeAreClampedAndSaturate) {
    constexpr std::int32_t MAX = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t MIN = std::numeric_limits<std::int32_t>::min();
    struct Case {
        std::int32_t dataVersion, diamond, life, numStart;
        std::int32_t savedVersion, loadedDiamond, loadedLife, countedStart;
    } cases[] = {
        {MAX, MAX, MAX, MAX, MAX, ProfileHelper::MAX_COUNT, ProfileHelper::MAX_COUNT, MAX},
        {MAX - 1, -5, MIN, MAX - 1, MAX, 0, 0, MAX},
        {MIN, 7, 3, MIN, 1, 7, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dataVersion) + "/" + std::to_string(c.diamond));
        TempFolder temp;
        UserDataModel stored;
        stored.dataVersion = c.dataVersion;
        stored.diamond = c.diamond;
        stored.life = c.life;
        WriteFile(temp / "lkh456", ProfileHelper::GetJSONString(stored));
        WriteFile(temp / "gf0gf9h8", "{\"numStart\":" + std::to_string(c.numStart) + ",\"lastPlaySongID\":\"\"}");
        DataWorld world(temp.Path());
        GameManager& manager = GameManager::Instance();
        manager.LoadLocalGameData();
        EXPECT_EQ(manager.GameData().numStart, c.countedStart);
        DataTest::LoadProfile();
        ProfileHelper& profile = ProfileHelper::Instance();
        EXPECT_EQ(profile.CurrentDiamond(), c.loadedDiamond);
        EXPECT_EQ(profile.CurrentLife(), c.loadedLife);
        ASSERT_TRUE(manager.SaveUserData(false));
        EXPECT_EQ(StoredProfile(temp / "lkh456")->dataVersion, c.savedVersion);
        profile.SetCurrentDiamond(profile.CurrentDiamond() + 1000);  // a reward on top cannot wrap
        EXPECT_EQ(profile.CurrentDiamond(), std::min(c.loadedDiamond + 1000, ProfileHelper::MAX_COUNT));
        profile.SetCurrentLife(-1);
        EXPECT_EQ(profile.CurrentLife(), 0);
    }
}

// A folder where a data file belongs is set aside once; the saves then go through without a word.
TEST(DataFolderDamage, AFolderInAFilesPlaceIsSetAsideOnceAndSavesGoThrough) {
    TempFolder temp;
    WriteFile(temp / "lkh456", ProfileText(4, 40));
    for (const char* name : {"lkh456.prev", "device_id", "544jk6kh7"}) fs::create_directories(temp / name / "inside");
    DataWorld world(temp.Path());
    GameManager& manager = GameManager::Instance();
    {
        LogCapture log;
        DataTest::LoadProfile();
        manager.LoadLocalAchievementData();
        manager.RefreshAchievementData(nullptr, nullptr);
        ASSERT_TRUE(manager.SaveUserData(false));
        Engine::Files::DrainWrites();  // the previous copy is kept on the writer's thread
        EXPECT_EQ(log.Count(LogLevel::Error), 3) << "one line for each folder";
    }
    LogCapture log;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(manager.SaveUserData(false));
        Engine::Files::DrainWrites();
    }
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    for (const char* name : {"lkh456.prev", "device_id", "544jk6kh7"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(fs::is_regular_file(temp / name));
        EXPECT_TRUE(fs::exists(temp / (std::string(name) + ".bad") / "inside"));
    }
    EXPECT_EQ(StoredProfile(temp / "lkh456.prev")->dataVersion, 7);
}

// ---- file helpers -----------------------------------------------------------------------------

TEST(FileUtilitiesTest, NamesThatWouldLeaveTheDataFolderAreRefused) {
    TempFolder temp;
    DataWorld world(temp.Path());
    EXPECT_EQ(FileUtilities::GetWritablePath("lkh456"), temp / "lkh456");
    for (const char* name : {"", ".", "..", "../escape", "a/b", "/etc/passwd", "a\\b"}) {
        LogCapture log;
        EXPECT_TRUE(FileUtilities::GetWritablePath(name).empty()) << name;
        EXPECT_FALSE(FileUtilities::SaveFile("x", name, false)) << name;
        EXPECT_FALSE(FileUtilities::LoadFile(name, false)) << name;
    }
    EXPECT_FALSE(fs::exists(temp.Path().parent_path() / "escape"));
}

TEST(FileUtilitiesTest, PlainAndPasswordFilesReadBackAndAWrongPasswordReadsNothing) {
    TempFolder temp;
    DataWorld world(temp.Path());
    const std::string content = "{\"a\":\"\xC3\xA9\"}";
    ASSERT_TRUE(FileUtilities::SaveFileWithPassword(content, "plain", "", false));
    EXPECT_EQ(ReadFile(temp / "plain"), content) << "an empty password stores the text as it is";
    ASSERT_TRUE(FileUtilities::SaveFileWithPassword(content, "sealed", "secret", false));
    const std::string stored = *ReadFile(temp / "sealed");
    EXPECT_EQ(stored.find("\xC3\xA9"), std::string::npos);
    EXPECT_TRUE(FileUtilities::DecodeBase64(stored)) << "stored as Base64 text";
    EXPECT_EQ(FileUtilities::LoadFileWithPassword("sealed", "secret", false), content);
    for (const char* wrong : {"Secret", "secret ", "x"}) {
        LogCapture log;
        EXPECT_FALSE(FileUtilities::LoadFileWithPassword("sealed", wrong, false)) << wrong;
        EXPECT_TRUE(log.Contains(LogLevel::Error, "Can't decrypt file ")) << wrong;
    }
    WriteFile(temp / "damaged", stored.substr(0, stored.size() - 8) + "AAAAAAAA");
    EXPECT_FALSE(FileUtilities::LoadFileWithPassword("damaged", "secret", false));
}

TEST(FileUtilitiesTest, Base64MatchesTheStandardAlphabetAndRejectsMalformedText) {
    struct Case {
        std::string bytes, text;
    } cases[] = {{"", ""},        {"f", "Zg=="},          {"fo", "Zm8="},
                 {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {std::string("\0\xff\xfe", 3), "AP/+"}};
    for (const Case& c : cases) {
        EXPECT_EQ(FileUtilities::EncodeBase64(c.bytes), c.text);
        EXPECT_EQ(FileUtilities::DecodeBase64(c.text), c.bytes) << c.text;
    }
    for (const char* bad : {"Zg=", "Z===", "Zg==Zg==", "Zm9*", "=Zm9"})
        EXPECT_FALSE(FileUtilities::DecodeBase64(bad)) << bad;
}

TEST(FileUtilitiesTest, RecordsReadFromMissingOrEmptyFilesAreNothingWithTheirLogLines) {
    TempFolder temp;
    DataWorld world(temp.Path());
    {
        LogCapture log;
        EXPECT_FALSE(FileUtilities::DeserializeObjectFromFile<GameDataModel>("absent", "", false));
        EXPECT_TRUE(log.Contains(LogLevel::Info, "absent not exist, returning null"));
    }
    {
        WriteFile(temp / "empty", "");
        LogCapture log;
        EXPECT_FALSE(FileUtilities::DeserializeObjectFromFile<GameDataModel>("empty", "", false));
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "Trying to de-serialize object from empty text T_T, wtf man?"));
    }
    GameDataModel data{3, "x"};
    ASSERT_TRUE(FileUtilities::SerializeObjectToFile(&data, "record", "", false));
    EXPECT_EQ(ReadFile(temp / "record"), std::optional<std::string>("{\"numStart\":3,\"lastPlaySongID\":\"x\"}"));
    EXPECT_FALSE(FileUtilities::SerializeObjectToFile<GameDataModel>(nullptr, "none", "", false));
}

TEST(DeviceIdTest, TheInstallationKeepsOneIdentifierAndADamagedOneIsReplaced) {
    TempFolder temp;
    std::string first;
    {
        DataWorld world(temp.Path());
        first = GameManager::Instance().DeviceID();
        EXPECT_EQ(first.size(), 36u);
        EXPECT_EQ(first[14], '4');
    }
    {
        DataWorld world(temp.Path());
        EXPECT_EQ(GameManager::Instance().DeviceID(), first);
    }
    {
        TempFolder other;
        DataWorld world(other.Path());
        EXPECT_NE(GameManager::Instance().DeviceID(), first);
    }
    WriteFile(temp / "device_id", "../../not-an-id");
    DataWorld world(temp.Path());
    LogCapture log;
    const std::string replaced = GameManager::Instance().DeviceID();
    EXPECT_NE(replaced, first);
    EXPECT_EQ(replaced.size(), 36u);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "installation identifier"));
}

}  // namespace
