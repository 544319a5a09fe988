#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/game_manager.h"
#include "data/high_score_manager.h"
#include "data/message_bus.h"
#include "data/profile_helper.h"
#include "engine/log.h"
#include "tests/data_profile/data_test_support.h"
#include "ui/screen_manager.h"

namespace {

using namespace Kesto::Orvane;
namespace fs = std::filesystem;
using DataTest::DataWorld;
using DataTest::StoredProfile;
using DataTest::TempFolder;
using Kesto::Utils::Message;
using Kesto::Utils::MessageBus;
using Kesto::Utils::MessageBusType;

class ProfileTest : public ::testing::Test {
protected:
    ProfileTest() : world(temp.Path()) {}

    // Records the deliveries of `type` on the bus.
    Engine::Subscription Record(MessageBusType type) {
        return MessageBus::Instance().Subscribe(type, [this, type](const Message&) { seen.push_back(type); });
    }
    fs::path UserFile() const { return temp / GameManager::USER_DATA_FILE; }
    ProfileHelper& Profile() { return ProfileHelper::Instance(); }

    TempFolder temp;
    DataWorld world;
    std::vector<MessageBusType> seen;
};

TEST_F(ProfileTest, FirstStartMakesANewPlayerWhoseFirstSaveIsVersionOne) {
    ASSERT_FALSE(fs::exists(UserFile()));
    DataTest::LoadProfile();
    ProfileHelper& profile = Profile();
    ASSERT_TRUE(profile.IsUserDataInitialized());
    const UserDataModel& data = *profile.RawUserData();
    EXPECT_EQ(data.life, 20);
    EXPECT_EQ(data.diamond, 20);
    EXPECT_TRUE(data.listHighscore.empty());
    EXPECT_TRUE(data.listBoughtSongs.empty());
    EXPECT_TRUE(data.listFavoriteSongs.empty());
    EXPECT_EQ(data.dataVersion, 0);
    EXPECT_EQ(data.lastsyncDevice, GameManager::Instance().DeviceID());
    EXPECT_FALSE(fs::exists(UserFile())) << "loading a new profile writes nothing";

    profile.PushUserData(true);
    std::optional<UserDataModel> stored = StoredProfile(UserFile());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->dataVersion, 1);
    EXPECT_EQ(stored->life, 20);
    EXPECT_EQ(stored->diamond, 20);
    EXPECT_EQ(stored->lastsyncDevice, data.lastsyncDevice);
}

TEST_F(ProfileTest, AccessorsAnswerDefaultsAndIgnoreWritesUntilTheProfileIsLoaded) {
    ProfileHelper& profile = Profile();
    profile.Initialize();
    profile.SetCurrentLife(7);
    profile.SetCurrentDiamond(9);
    profile.SetLastLifeCountdownUnixTimeStamp(123.0);
    EXPECT_EQ(profile.CurrentLife(), 0);
    EXPECT_EQ(profile.CurrentDiamond(), 0);
    EXPECT_EQ(profile.MaxLife(), 20);
    EXPECT_EQ(profile.LastLifeCountdownUnixTimeStamp(), 0.0);
    EXPECT_EQ(profile.ListHighScore(), nullptr);
    EXPECT_EQ(HighScoreManager::Instance().GetHighScore("a", ScoreType::Score), 0);
    EXPECT_FALSE(HighScoreManager::Instance().UpdateHighScore("a", 10, ScoreType::Score));
    Engine::LogCapture log;
    profile.PushUserData(true);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "Trying to push null data. No-go."));
    EXPECT_FALSE(fs::exists(UserFile()));

    profile.InitializeUserData();
    EXPECT_EQ(profile.CurrentLife(), 20) << "the writes before loading left no trace";
    EXPECT_EQ(profile.CurrentDiamond(), 20);
}

TEST_F(ProfileTest, DiamondChangesAnnounceAndAreWrittenAtOnceOutsideTheRun) {
    DataTest::LoadProfile();
    auto diamonds = Record(MessageBusType::DiamondChanged);
    ProfileHelper& profile = Profile();

    profile.SetCurrentDiamond(20);  // the same value
    world.Step(2);
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(fs::exists(UserFile()));

    profile.SetCurrentDiamond(25);
    EXPECT_EQ(profile.oldDiamond, 20);
    std::optional<UserDataModel> stored = StoredProfile(UserFile());
    ASSERT_TRUE(stored) << "written inside the setter";
    EXPECT_EQ(stored->diamond, 25);
    EXPECT_EQ(stored->dataVersion, 1);
    world.Step(2);
    EXPECT_EQ(seen, std::vector<MessageBusType>{MessageBusType::DiamondChanged});
}

TEST_F(ProfileTest, DiamondChangesDuringARunAnnounceButWaitForTheRunsSave) {
    world->RegisterScene(ProfileHelper::MAIN_GAME_SCENE, [](Engine::Node&) {});
    Ui::ScreenManager::Instance().ShowScreen(ProfileHelper::MAIN_GAME_SCENE);
    world.Step(3);
    ASSERT_EQ(Ui::ScreenManager::Instance().CurrentScreen(), ProfileHelper::MAIN_GAME_SCENE);
    DataTest::LoadProfile();
    auto diamonds = Record(MessageBusType::DiamondChanged);
    Profile().SetCurrentDiamond(23);
    world.Step(2);
    EXPECT_EQ(seen, std::vector<MessageBusType>{MessageBusType::DiamondChanged});
    EXPECT_FALSE(fs::exists(UserFile()));
    EXPECT_EQ(Profile().CurrentDiamond(), 23);
}

TEST_F(ProfileTest, LifeChangesAnnounceAreWrittenAtTheFramesEndAndAreNotCappedAtTheMaximum) {
    DataTest::LoadProfile();
    auto lives = Record(MessageBusType::LifeChanged);
    ProfileHelper& profile = Profile();
    profile.SetCurrentLife(20);
    profile.SetCurrentLife(45);
    EXPECT_FALSE(fs::exists(UserFile()));
    world.Step(2);
    EXPECT_EQ(profile.CurrentLife(), 45);
    EXPECT_EQ(profile.oldLife, 20);
    EXPECT_TRUE(profile.isUserDatachanged);
    EXPECT_EQ(seen, std::vector<MessageBusType>{MessageBusType::LifeChanged});
    EXPECT_EQ(DataTest::StoredProfile(UserFile())->life, 45);
}

TEST_F(ProfileTest, MaxLifeFollowsTheConfiguredCapsOnceLoaded) {
    GameManager::Instance().configs = std::make_shared<GameConfigModel>();
    GameManager::Instance().configs->maxLifeGuestUser = 12;
    GameManager::Instance().configs->maxLifeLinkedUser = 40;
    DataTest::LoadProfile();
    EXPECT_EQ(Profile().RawUserData()->life, 20) << "a new profile is made before the caps apply";
    EXPECT_EQ(Profile().MaxLife(), 12);
    Profile().RawUserData()->isLoggedInFacebook = true;
    EXPECT_EQ(Profile().MaxLife(), 40);
    EXPECT_FALSE(Profile().IsLoggedInFacebook());
}

TEST_F(ProfileTest, UpdateHighScoreStoresOnlyStrictImprovements) {
    DataTest::LoadProfile();
    HighScoreManager& scores = HighScoreManager::Instance();
    ASSERT_TRUE(scores.UpdateHighScore("song", 500, ScoreType::Score));
    struct Case {
        const char* song;
        int value;
        ScoreType type;
        bool improved;
        int stored;
    } cases[] = {
        {"song", 500, ScoreType::Score, false, 500},
        {"song", 499, ScoreType::Score, false, 500},
        {"song", 501, ScoreType::Score, true, 501},
        {"song", 2, ScoreType::Star, true, 2},
        {"song", 2, ScoreType::Star, false, 2},
        {"other", 0, ScoreType::Crown, true, 0},   // a new record is made even for 0
        {"Song", 10, ScoreType::Score, true, 10},  // names compare exactly
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scores.UpdateHighScore(c.song, c.value, c.type), c.improved) << c.song << " " << c.value;
        EXPECT_EQ(scores.GetHighScore(c.song, c.type), c.stored) << c.song << " " << c.value;
    }
    EXPECT_EQ(scores.GetHighScore("song", ScoreType::Score), 501) << "the star update left the score alone";
    EXPECT_EQ(scores.GetHighScore("song", static_cast<ScoreType>(7)), 0);
    EXPECT_EQ(Profile().ListHighScore()->size(), 3u);
    EXPECT_EQ(scores.GetCurrentHighScoreList(), Profile().ListHighScore()) << "the profile's own list";
}

TEST_F(ProfileTest, TotalsClampStarsButNotCrowns) {
    DataTest::LoadProfile();
    struct Case {
        std::vector<std::pair<int, int>> starsAndCrowns;
        int stars, crowns;
    } cases[] = {
        {{{3, 1}, {2, 0}}, 5, 1},
        {{{5, 5}}, 3, 5},  // an edited file
        {{{-2, 0}, {1, 2}}, 1, 2},
        {{}, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<ScoreItemModel> list;
        for (auto [stars, crowns] : c.starsAndCrowns)
            list.push_back({100, stars, crowns, "s" + std::to_string(list.size())});
        Profile().SetListHighScore(list);
        HighScoreManager::Instance().RefreshMetric();
        EXPECT_EQ(Profile().TotalStars(), c.stars);
        EXPECT_EQ(Profile().TotalCrowns(), c.crowns);
    }
}

TEST_F(ProfileTest, APlayRecordChangeAnnouncesOnceAndTheEchoStops) {
    DataTest::LoadProfile();
    auto records = Record(MessageBusType::UserPlayRecordChanged);
    HighScoreManager::Instance().UpdateHighScore("a", 3, ScoreType::Star);
    world.Step(5);
    EXPECT_EQ(seen, std::vector<MessageBusType>{MessageBusType::UserPlayRecordChanged});
    EXPECT_EQ(Profile().TotalStars(), 3);
    HighScoreManager::Instance().UpdateHighScore("a", 900, ScoreType::Score);
    world.Step(5);
    EXPECT_EQ(seen.size(), 1u) << "a score changes no total";
}

TEST_F(ProfileTest, AnUnparsableProfileTextKeepsTheProfileInMemory) {
    DataTest::LoadProfile();
    Profile().RawUserData()->diamond = 77;
    Engine::LogCapture log;
    for (const char* text : {"{", "[]", "{\"life\":\"many\"}", "null"}) {
        Profile().DeserializeUserData(text);
        EXPECT_EQ(Profile().RawUserData()->diamond, 77) << text;
    }
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 4);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "Could not de-serialize user data..."));
}

TEST_F(ProfileTest, TheStoredFormKeepsEveryFieldInOrderAndReadsKeysInAnyOrder) {
    UserDataModel data;
    data.life = 3;
    data.diamond = -4;
    data.listHighscore = {{900, 2, 1, "fur_elise"}};
    data.listBoughtSongs = {"a"};
    data.listFavoriteSongs = {"b", "c"};
    data.isLoggedInFacebook = true;
    data.timeStartCountdown = 1766400000.5;
    data.timeToResumeAds = 1766400000123;
    data.timeToLockTheme = 17;
    data.achievementPropertiesValueCSV = "p,1\n";
    data.achievementUnlockedAndClaimedCSV = "a,\"x,y\"\n";
    data.lastsyncDevice = "dev";
    data.dataVersion = 9;
    const std::string text = ProfileHelper::GetJSONString(data);
    EXPECT_EQ(text.rfind("{\"life\":3,\"diamond\":-4,\"listHighscore\":[{\"highestScore\":900,", 0), 0u) << text;
    std::optional<UserDataModel> back = ProfileHelper::ParseUserDataModel(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(ProfileHelper::GetJSONString(*back), text);

    std::optional<UserDataModel> shuffled = ProfileHelper::ParseUserDataModel("{\"dataVersion\":4,\"life\":2}");
    ASSERT_TRUE(shuffled);
    EXPECT_EQ(shuffled->dataVersion, 4);
    EXPECT_EQ(shuffled->life, 2);
    EXPECT_EQ(shuffled->diamond, 0) << "a missing key is the zero value";
}

}  // namespace
