#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "services/cross_promotion.h"
#include "engine/world.h"
#include "tests/support/fake_web.h"

namespace {

using namespace Kesto::Orvane;

class CrossPromotionTest : public ::testing::Test {
protected:
    CrossPromotionTest() : world(Options()) {}
    Engine::WorldOptions Options() {
        Engine::WorldOptions options;
        options.web = &web;
        return options;
    }
    DataController& Banner() {
        DataController& banner = world.PersistentRoot().AddChild("Banner").AddComponent<DataController>();
        banner.openLink = [this](const std::string& url) { opened.push_back(url); };
        return banner;
    }
    void StepSeconds(float seconds) {
        for (int frame = 0; frame < static_cast<int>(seconds * 60.0f + 0.5f); ++frame) world.Step(1.0f / 60.0f);
    }
    Testing::FakeWeb web;
    Engine::World world;
    std::vector<std::string> opened;
};

TEST_F(CrossPromotionTest, IconsLoadInOrderThenTakeTurnsOfTenSecondsAndATapOpensTheShownEntry) {
    DataController& banner = Banner();
    ASSERT_EQ(web.requests.size(), 1u);
    EXPECT_EQ(web.requests[0].url, banner.JsonURL);
    web.Reply(
        200,
        R"({"allRoundData":[{"Name":"A","URLPlaystore":"https://a.example/app","URLImage":"https://a.example/i.png"},)"
        R"({"Name":"B","URLPlaystore":"intent://b","URLImage":"https://b.example/i.png"}]})");
    world.Step(1.0f / 60.0f);
    ASSERT_EQ(web.requests.size(), 2u) << "one icon at a time";
    EXPECT_EQ(web.requests[1].url, "https://a.example/i.png");
    banner.OnClick();
    EXPECT_TRUE(opened.empty()) << "nothing is shown before every icon is in";
    web.Reply(200, "png");
    world.Step(1.0f / 60.0f);
    ASSERT_EQ(web.requests.size(), 3u);
    web.Reply(404, "");
    world.Step(1.0f / 60.0f);
    ASSERT_TRUE(banner.IsShowing());
    EXPECT_EQ(banner.CurrentIndex(), 0u);
    banner.OnClick();
    EXPECT_EQ(opened, std::vector<std::string>{"https://a.example/app"});
    StepSeconds(10.1f);
    EXPECT_EQ(banner.CurrentIndex(), 1u);
    banner.OnClick();
    EXPECT_EQ(opened.size(), 1u) << "a link that is not a web page is refused";
    StepSeconds(10.0f);
    EXPECT_EQ(banner.CurrentIndex(), 0u) << "wraps to the first";
}

TEST_F(CrossPromotionTest, AnUnreadableListShowsNothing) {
    for (const char* body : {"", "[1]", "{\"allRoundData\":5}"}) {
        Engine::Node& node = world.PersistentRoot().AddChild("Banner");
        DataController& banner = node.AddComponent<DataController>();
        web.Reply(200, body);
        StepSeconds(1.0f);
        EXPECT_FALSE(banner.IsShowing()) << body;
        EXPECT_TRUE(banner.Entries().empty()) << body;
        node.Destroy();
        world.Step(1.0f / 60.0f);
    }
    EXPECT_EQ(web.Unanswered(), 0);
}

}  // namespace
