#include <string>

#include <gtest/gtest.h>

#include "data/game_manager.h"
#include "data/link_switches.h"
#include "data/link_constants.h"
#include "engine/log.h"
#include "engine/world.h"
#include "tests/support/fake_web.h"

namespace {

using namespace Kesto::Orvane;
using Engine::LogCapture;
using Engine::LogLevel;

std::string Links(const char* adi, const char* method = "2", const char* android = "true", const char* extra = "") {
    return std::string("<LINKS><ADI>") + adi + "</ADI><ADSID>ads-1</ADSID><CHECK_MTD>" + method +
           "</CHECK_MTD><MGS_ANDROID>" + android + "</MGS_ANDROID><MGS_IOS>FALSE</MGS_IOS><RATE_US_ACTIVE>True" +
           "</RATE_US_ACTIVE><BBG>true</BBG>" + extra + "</LINKS>";
}

TEST(LinkConstants, DocumentsAreReadInOrderAndStopAtTheFirstFault) {
    struct Case {
        const char* name;
        std::string xml;
        bool complete;
        float adsInterval;
        int checkMethode;
        const char* android;
        const char* bannerBg;
    } cases[] = {
        {"one element", "<DATA>" + Links("45") + "</DATA>", true, 45.0f, 2, "true", "true"},
        {"the last element wins", "<DATA>" + Links("45") + Links("12.5", "7", "false") + "</DATA>", true, 12.5f, 7,
         "false", "true"},
        {"other children ignored", "<DATA>" + Links("3", "1", "true", "<NEW>x</NEW>") + "</DATA>", true, 3.0f, 1,
         "true", "true"},
        {"no DATA element", "<ROOT>" + Links("45") + "</ROOT>", true, 30.0f, 0, "false", "false"},
        {"not a number", "<DATA>" + Links("4x5") + "</DATA>", false, 30.0f, 0, "false", "false"},
        {"a fraction for an integer", "<DATA>" + Links("45", "1.5") + "</DATA>", false, 45.0f, 0, "false", "false"},
        {"a missing child keeps what came before",
         "<DATA><LINKS><ADI>8</ADI><ADSID>a</ADSID><CHECK_MTD>4</CHECK_MTD><MGS_ANDROID>true</MGS_ANDROID></LINKS></DATA>",
         false, 8.0f, 4, "true", "false"},
        {"the second element faulty", "<DATA>" + Links("45") + Links("nan") + "</DATA>", false, 45.0f, 2, "true",
         "true"},
        {"not well-formed", "<DATA><LINKS><ADI>45</ADI>", false, 30.0f, 0, "false", "false"},
        {"empty", "", false, 30.0f, 0, "false", "false"},
    };
    for (const Case& c : cases) {
        Constants constants;
        LogCapture log;
        EXPECT_EQ(UpdateLinks(c.xml, constants), c.complete) << c.name;
        EXPECT_FLOAT_EQ(constants.AdsInterval, c.adsInterval) << c.name;
        EXPECT_EQ(constants.checkMethode, c.checkMethode) << c.name;
        EXPECT_EQ(constants.MoreGamesAndroid, c.android) << c.name;
        EXPECT_EQ(constants.BannerBg, c.bannerBg) << c.name;
        EXPECT_EQ(log.Count(LogLevel::Error), c.complete ? 0 : 1) << c.name;
    }
}

TEST(LinkConstants, FlagsAreTrueOnlyForTrueInAnyCase) {
    for (const char* yes : {"true", "TRUE", "True", "tRuE"}) EXPECT_TRUE(ParseBool(yes)) << yes;
    for (const char* no : {"false", "", "1", "yes", " true", "truex"}) EXPECT_FALSE(ParseBool(no)) << no;
}

class LinkLoaderTest : public ::testing::Test {
protected:
    LinkLoaderTest() : world(Options()) {
        GameManager::Instance().configs = std::make_shared<GameConfigModel>();
        GameManager::Instance().configs->adsInterval = 12.0f;  // as packaged
    }
    Engine::WorldOptions Options() {
        Engine::WorldOptions options;
        options.web = &web;
        options.reachability = &reachability;
        return options;
    }
    XMLParsing& StartLoader() { return world.PersistentRoot().AddChild("Links").AddComponent<XMLParsing>(constants); }
    void StepSeconds(float seconds) {
        for (int frame = 0; frame < static_cast<int>(seconds * 60.0f + 0.5f); ++frame) world.Step(1.0f / 60.0f);
    }
    float AdsInterval() { return GameManager::Instance().GameConfigs().adsInterval; }

    Testing::FakeWeb web;
    Testing::FakeReachability reachability;
    Constants constants;
    Engine::World world;
};

TEST_F(LinkLoaderTest, DownloadedConstantsApplyOneSecondAfterTheDownload) {
    StartLoader();
    ASSERT_EQ(web.requests.size(), 1u);
    EXPECT_EQ(web.requests[0].url, constants.serverLink);
    EXPECT_EQ(web.timeout, std::chrono::seconds(15));
    EXPECT_FALSE(web.clientWideLimitSet);
    StepSeconds(0.5f);
    web.Reply(200, "<DATA>" + Links("45") + "</DATA>");
    StepSeconds(0.5f);
    EXPECT_FLOAT_EQ(AdsInterval(), 12.0f) << "not yet";
    StepSeconds(0.6f);
    EXPECT_FLOAT_EQ(AdsInterval(), 45.0f);
    const LinkSwitches& switches = LinkSwitches::Instance();
    EXPECT_TRUE(switches.moreGameAndroidActive);
    EXPECT_FALSE(switches.moreGameIOSActive);
    EXPECT_TRUE(switches.rateUsEnabled);
    EXPECT_TRUE(switches.bannerBgEnabled);
    EXPECT_EQ(switches.checkMethode, 2);
}

TEST_F(LinkLoaderTest, AFailedOrEmptyOrFaultyDownloadKeepsThePackagedInterval) {
    struct Case {
        int status;
        const char* body;
        const char* error;
        const char* logged;
    } cases[] = {{0, "", "timed out", "Something is wrong : timed out"},
                 {200, "", "", "Something is wrong : the downloaded scting is empty"},
                 {404, "<DATA/>", "", "Something is wrong : HTTP 404"},
                 {200, "<DATA><LINKS><ADI>x</ADI></LINKS></DATA>", "", "ADI is not a number"}};
    for (const Case& c : cases) {
        Engine::Node& node = world.PersistentRoot().AddChild("Links");
        node.AddComponent<XMLParsing>(constants);
        LogCapture log;
        web.Reply(c.status, c.body, c.error);
        StepSeconds(2.0f);
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.logged)) << c.logged;
        EXPECT_FLOAT_EQ(AdsInterval(), 12.0f) << c.logged;
        node.Destroy();
        world.Step(1.0f / 60.0f);
    }
}

TEST_F(LinkLoaderTest, OfflineTheDefaultsApplyAtOnceButThePackagedIntervalStays) {
    reachability.reachable = false;
    LinkSwitches::Instance().rateUsEnabled = true;
    StartLoader();
    EXPECT_TRUE(web.requests.empty());
    StepSeconds(1.1f);
    EXPECT_FALSE(LinkSwitches::Instance().rateUsEnabled) << "the switches take the loader's defaults";
    EXPECT_FLOAT_EQ(AdsInterval(), 12.0f) << "a default never fetched does not replace the packaged interval";
}

TEST_F(LinkLoaderTest, ALoaderGoneBeforeTheReplyHearsNothing) {
    Engine::Node& node = world.PersistentRoot().AddChild("Gone");
    node.AddComponent<XMLParsing>(constants);
    node.Destroy();
    world.Step(1.0f / 60.0f);
    web.Reply(200, "<DATA>" + Links("45") + "</DATA>");
    StepSeconds(2.0f);
    EXPECT_FLOAT_EQ(AdsInterval(), 12.0f);
}

}  // namespace
