#include "economy/lives_popup.h"

#include <string>
#include <vector>

#include "economy/lives_manager.h"
#include "economy/lives_popup_style.h"
#include "flow/flow_scenes.h"
#include "flow/message_box.h"
#include "tests/economy/economy_fixture.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/localization.h"
#include "ui/screen_manager.h"

namespace {

using Kesto::Orvane::LivesExchangeItem;
using Kesto::Orvane::LivesPopUpController;

class LivesPopupTest : public Testing::EconomyFixture {
protected:
    LivesPopUpController& Open() {
        Kesto::Utils::LivesManager::Instance().SuggestRechargeLives();
        StepFrames(3);
        Engine::Node* root = world.SceneRoot(LivesPopUpController::SCENE_NAME);
        EXPECT_NE(root, nullptr);
        auto* controller = root->GetComponent<LivesPopUpController>();
        EXPECT_TRUE(controller && controller->IsShown());
        return *controller;
    }
    // "lives/price" of every offer shown.
    static std::vector<std::string> Offers(const LivesPopUpController& popup) {
        std::vector<std::string> shown;
        for (const LivesExchangeItem* item : popup.listLivesExchangeItem)
            if (item->GetNode().IsActiveSelf())
                shown.push_back(item->lblEnergySupply->Text() + "/" + item->lblRubyPrice->Text());
        return shown;
    }
};

TEST_F(LivesPopupTest, OffersComeFromTheConfigurationOrThePopupsOwnList) {
    struct Case {
        const char* name;
        std::vector<std::int32_t> values, prices;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"configuration defaults", {5, 10, 25, 60}, {25, 45, 90, 190}, {"x5/x25", "x10/x45", "x25/x90", "x60/x190"}},
        {"no offers configured", {}, {1, 2}, {"x5/x25", "x10/x45", "x20/x85", "x60/x200"}},
        {"two offers", {3, 7}, {11, 22}, {"x3/x11", "x7/x22"}},
        {"a value without a price", {1, 2, 3}, {10, 20}, {"x1/x10", "x2/x20"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::World w;
        Boot(w);
        Kesto::Orvane::GameManager::Instance().configs->lives_exchange_values = c.values;
        Kesto::Orvane::GameManager::Instance().configs->lives_exchange_prices = c.prices;
        Kesto::Utils::LivesManager::Instance().SuggestRechargeLives();
        for (int i = 0; i < 3; ++i) w.Step();
        Engine::Node* root = w.SceneRoot(LivesPopUpController::SCENE_NAME);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(Offers(*root->GetComponent<LivesPopUpController>()), c.shown);
        world.MakeCurrent();
    }
}

TEST_F(LivesPopupTest, AnExchangeCostsItsPriceAndNeedsTheDiamonds) {
    SetProfile(3, 50, static_cast<double>(Testing::NOW));
    LivesPopUpController& popup = Open();
    EXPECT_EQ(popup.lbCurrentLives->Text(), "3");
    EXPECT_EQ(Ui::ScreenManager::Instance().TopSceneName(), LivesPopUpController::SCENE_NAME);

    popup.listLivesExchangeItem[1]->Click();  // 10 lives for 45
    EXPECT_EQ(Profile().CurrentLife(), 13);
    EXPECT_EQ(Profile().CurrentDiamond(), 5);
    EXPECT_EQ(popup.lastLifeEffect, "life2");
    StepFrames(2);
    EXPECT_EQ(popup.lbCurrentLives->Text(), "13");

    popup.lastLifeEffect.clear();
    popup.listLivesExchangeItem[0]->Click();  // 5 lives for 25: too few diamonds
    EXPECT_EQ(Profile().CurrentLife(), 13);
    EXPECT_EQ(Profile().CurrentDiamond(), 5);
    EXPECT_EQ(popup.lastLifeEffect, "");

    Profile().SetCurrentDiamond(25);
    popup.listLivesExchangeItem[0]->Click();  // exactly enough
    EXPECT_EQ(Profile().CurrentLife(), 18);
    EXPECT_EQ(Profile().CurrentDiamond(), 0);
    EXPECT_EQ(popup.lastLifeEffect, "life1");

    popup.CloseThisPopUp();
    StepFrames(30);
    EXPECT_TRUE(Ui::ScreenManager::Instance().PopupNames().empty());
}

TEST_F(LivesPopupTest, OffersAndCloseWorkByTouchAndATooDearOfferSaysWhy) {
    Kesto::Orvane::RegisterFlowScenes(world);
    Ui::Localization::Instance().LoadCsv(
        "Key,English\ncommon_not_enough_diamonds,Not enough diamonds\ndiamonds_ways,Watch a video\n");
    SetProfile(1, 100, static_cast<double>(Testing::NOW));
    LivesPopUpController& popup = Open();
    StepFrames(15);                                          // the opening fade
    Tap(popup.listLivesExchangeItem[0]->button->GetNode());  // 5 for 25
    EXPECT_EQ(Profile().CurrentLife(), 6);
    EXPECT_EQ(Profile().CurrentDiamond(), 75);
    EXPECT_EQ(world.SceneRoot(Kesto::Orvane::MessageBoxController::SCENE_NAME), nullptr);

    Tap(popup.listLivesExchangeItem[3]->button->GetNode());  // 60 lives for 190: too dear
    StepFrames(3);
    EXPECT_EQ(Profile().CurrentLife(), 6);
    EXPECT_EQ(Profile().CurrentDiamond(), 75);
    Engine::Node* box = world.SceneRoot(Kesto::Orvane::MessageBoxController::SCENE_NAME);
    ASSERT_NE(box, nullptr) << "the price answers the tap";
    auto* message = box->GetComponentInChildren<Kesto::Orvane::MessageBoxController>();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->lbTitle->Text(), "Not enough diamonds");
    EXPECT_EQ(message->lbMessage->Text(), "Watch a video");
    EXPECT_EQ(Ui::ScreenManager::Instance().TopSceneName(), Kesto::Orvane::MessageBoxController::SCENE_NAME);
    Kesto::Orvane::SceneManager::Instance().CloseScene();
    StepFrames(30);
    EXPECT_EQ(Ui::ScreenManager::Instance().TopSceneName(), LivesPopUpController::SCENE_NAME) << "the offers stay";

    Tap(*popup.GetNode().Find("Card/Close"));
    StepFrames(30);
    EXPECT_EQ(world.SceneRoot(LivesPopUpController::SCENE_NAME), nullptr);
}

}  // namespace

namespace {

TEST_F(LivesPopupTest, TheNextLifeLineCountsDownBelowTheMaximumAndHidesWhenFull) {
    Ui::Localization::Instance().LoadCsv("Key,English\nlives_next_life,Next life in {0}\n");
    SetProfile(18, 100, static_cast<double>(Testing::NOW - 117));  // the countdown resumes with 183 s left
    Kesto::Utils::LivesManager::Instance().Initialize();
    LivesPopUpController& popup = Open();
    ASSERT_NE(popup.lbNextLife, nullptr);
    EXPECT_TRUE(popup.lbNextLife->GetNode().IsActiveInHierarchy());
    EXPECT_EQ(popup.lbNextLife->Text(), "Next life in 03:03");
    RunSeconds(2);
    StepFrames(1);  // the second's message arrives a frame later
    EXPECT_EQ(popup.lbNextLife->Text(), "Next life in 03:01") << "it ticks each second";

    popup.listLivesExchangeItem[0]->Click();  // 5 lives: above the maximum of 20
    StepFrames(2);
    EXPECT_FALSE(popup.lbNextLife->GetNode().IsActiveInHierarchy()) << "lives full: no countdown shown";

    // Opened again while the running countdown finishes its life: still full, still hidden.
    popup.CloseThisPopUp();
    StepFrames(30);
    LivesPopUpController& again = Open();
    EXPECT_TRUE(Kesto::Utils::LivesManager::Instance().IsCountingDown());
    EXPECT_FALSE(again.lbNextLife->GetNode().IsActiveInHierarchy());
}

}  // namespace
