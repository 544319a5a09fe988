// The continue offer over a real run of a packaged song: which buttons show and where, the price of
// each continue and paying it, the free first-run continue, the countdown running out, and the offline
// and no-video notices.

#include <gtest/gtest.h>

#include <any>
#include <string>
#include <string_view>

#include "flow/continue_popup.h"
#include "flow/main_game_scene_controller.h"
#include "gameplay/in_game_ui_controller.h"
#include "gameplay/ingame_display.h"
#include "gameplay/orvane_game_play.h"
#include "tests/result/play_flow_world.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/localization.h"
#include "ui/sprite.h"

namespace {

using Kesto::Orvane::ContinuePopUpController;
using Kesto::Orvane::MainGameSceneController;
using ProjectConstants::Scenes;

class ContinueOffer : public PlayFlow::PlayFlowWorld {
protected:
    ContinueOffer() {
        FinishFirstRun();
        SetWallet(5, 0);
        ChoosePackagedSong("fur_elise");
        Nav().OpenScene(Scenes::MainGame);
        StepSeconds(1.2);
        game = ControllerIn<MainGameSceneController>("MainGame");
        EXPECT_NE(game, nullptr);
        EXPECT_EQ(game->currentState, MainGameSceneController::UIState::TransitioningToGamePlay);
    }

    // The run ends; the play screen decides on the offer.
    ContinuePopUpController* EndRun() {
        game->gamelogic->ProcessGameOverEvent();
        StepFrames(2);
        return ControllerIn<ContinuePopUpController>("ContinuePopup");
    }
    ContinuePopUpController& Open() {
        Nav().OpenPopup(Scenes::ContinuePopup, Ui::SceneData(game));
        StepFrames(2);
        ContinuePopUpController* popup = ControllerIn<ContinuePopUpController>("ContinuePopup");
        EXPECT_NE(popup, nullptr);
        return *popup;
    }
    bool PopupOpen() { return world.SceneRoot("ContinuePopup") != nullptr; }
    static bool Shown(const Ui::Button* button) { return button->GetNode().IsActiveSelf(); }
    static float Y(const Ui::Button* button) { return button->GetNode().transform.position.y; }

    MainGameSceneController* game = nullptr;
};

TEST_F(ContinueOffer, ButtonsFollowTheFirstRunTheDiamondsAndTheConnection) {
    struct Case {
        const char* name;
        bool firstRun;
        int diamonds;
        bool online;
        bool diamond, video, free;
        float diamondY, videoY;
    };
    // The house adverts play offline as well; the last cases take adverts that come over the network.
    const Case cases[] = {
        {"first run, rich and online", true, 99, true, false, false, true, -180.0f, -12.0f},
        {"first run, poor and offline", true, 0, false, false, false, true, -180.0f, -12.0f},
        {"enough diamonds, online", false, 2, true, true, true, false, -180.0f, -12.0f},
        {"too few diamonds, online", false, 1, true, false, true, false, -180.0f, -137.5f},
        {"enough diamonds, offline, house adverts", false, 5, false, true, true, false, -180.0f, -12.0f},
        {"fetched adverts: enough diamonds, offline", false, 5, false, true, false, false, -137.5f, -12.0f},
        {"fetched adverts: too few diamonds, online", false, 1, true, false, true, false, -180.0f, -137.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string_view(c.name).starts_with("fetched")) AdvertsOverTheNetwork();
        if (c.firstRun)
            world.Settings().DeleteKey(Kesto::Utils::AdHelper::WELCOME_PANEL_SETTING);
        else
            FinishFirstRun();
        SetWallet(5, c.diamonds);
        network.online = c.online;
        ContinuePopUpController* popup = &Open();
        EXPECT_EQ(popup->priceToContinue, 2);
        EXPECT_EQ(Shown(popup->continueByDiamond), c.diamond);
        EXPECT_EQ(Shown(popup->continueByVideo), c.video);
        EXPECT_EQ(Shown(popup->continueFree), c.free);
        if (c.diamond) {
            EXPECT_FLOAT_EQ(Y(popup->continueByDiamond), c.diamondY);
        }
        if (c.video) {
            EXPECT_FLOAT_EQ(Y(popup->continueByVideo), c.videoY);
        }
        // A button alone leaves as much room above it, to the ring, as below it, to "No, thanks".
        if (c.diamond + c.video + c.free == 1) {
            const Ui::Button* alone =
                c.free ? popup->continueFree : (c.diamond ? popup->continueByDiamond : popup->continueByVideo);
            const Engine::Rect button = alone->WorldRect();
            const Engine::Rect ring = popup->countdown->WorldRect();
            const Engine::Rect decline = popup->finishButton->WorldRect();
            const float above = button.y - (ring.y + ring.h);
            const float below = decline.y - (button.y + button.h);
            EXPECT_GT(above, 0.0f);
            EXPECT_NEAR(above, below, 2.0f);
        }
        EXPECT_FALSE(game->NoteField()->canTouch);
        Nav().CloseScene();
        StepFrames(2);
        ASSERT_FALSE(PopupOpen());
        EXPECT_TRUE(game->NoteField()->canTouch);
    }
}

// The paid button's caption keeps to its side of the price: grown for a larger text size it stays in
// its box, and the box ends before the diamond icon, which stands before the number. In a right-to-left
// language the caption stands on the right and the price at the left, and back in English all return.
TEST_F(ContinueOffer, ThePaidCaptionEndsBeforeThePrice) {
    Ui::Localization& texts = Ui::Localization::Instance();
    ASSERT_TRUE(texts.LoadCsv("Key,English,Arabic\ncontinue_by_diamond,Continue,Continue-ar\n"));
    SetWallet(5, 9);
    ContinuePopUpController& popup = Open();
    ASSERT_TRUE(Shown(popup.continueByDiamond));
    Engine::Node& button = popup.continueByDiamond->GetNode();
    const auto* caption = button.GetComponentInChildren<Ui::Label>();
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->Key(), "continue_by_diamond");
    Engine::Node* icon = button.Find("DiamondIcon");
    ASSERT_NE(icon, nullptr);
    const auto* diamond = icon->GetComponent<Ui::Sprite>();
    ASSERT_NE(diamond, nullptr);
    const float englishCaption = caption->GetNode().transform.position.x;
    const float englishPrice = popup.lbPriceToContinue->GetNode().transform.position.x;
    struct Case {
        const char* language;
        float reading;  // +1 left to right, -1 right to left
    };
    for (const Case c : {Case{"English", 1.0f}, Case{"Arabic", -1.0f}, Case{"English", 1.0f}}) {
        SCOPED_TRACE(c.language);
        ASSERT_TRUE(texts.SetLanguage(c.language));
        const Engine::Rect box = caption->LocalRect();
        const float captionAt = caption->GetNode().transform.position.x;
        const float captionEnd = c.reading * (captionAt + (c.reading > 0 ? box.x + box.w : box.x));
        const float iconStart = c.reading * icon->transform.position.x - diamond->size.x / 2.0f;
        EXPECT_LT(captionEnd, iconStart);
        EXPECT_LT(c.reading * icon->transform.position.x,
                  c.reading * popup.lbPriceToContinue->GetNode().transform.position.x)
            << "the icon, then the number";
    }
    EXPECT_FLOAT_EQ(caption->GetNode().transform.position.x, englishCaption);
    EXPECT_FLOAT_EQ(popup.lbPriceToContinue->GetNode().transform.position.x, englishPrice);
}

TEST_F(ContinueOffer, EachContinueCostsThePowerOfTheBasePriceAndIsPaidInDiamonds) {
    SetWallet(5, 10);
    ContinuePopUpController* popup = EndRun();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->lbPriceToContinue->Text(), "x 2");
    Tap(*popup->continueByDiamond);
    StepFrames(2);
    EXPECT_FALSE(PopupOpen());
    EXPECT_EQ(Profile().CurrentDiamond(), 8);
    EXPECT_EQ(game->gamelogic->numContinue, 1);
    EXPECT_TRUE(Clicked("Continue Game By Diamonds"));

    popup = EndRun();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->lbPriceToContinue->Text(), "x 4");
    Tap(*popup->continueByDiamond);
    StepFrames(2);
    EXPECT_EQ(Profile().CurrentDiamond(), 4);
    EXPECT_EQ(game->gamelogic->numContinue, 2);

    // Too few for the next one: the tap is refused and nothing is paid.
    popup = EndRun();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->priceToContinue, 8);
    popup->ContinueGame();
    StepFrames(2);
    EXPECT_TRUE(PopupOpen());
    EXPECT_EQ(Profile().CurrentDiamond(), 4);
    EXPECT_EQ(game->gamelogic->numContinue, 2);
    EXPECT_FALSE(popup->countdown->IsRunning());
}

TEST_F(ContinueOffer, ThreePaidContinuesCostTwoFourAndEightThenTheRunEnds) {
    SetWallet(5, 14);
    for (const int price : {2, 4, 8}) {
        ContinuePopUpController* popup = EndRun();
        ASSERT_NE(popup, nullptr) << price;
        EXPECT_EQ(popup->lbPriceToContinue->Text(), "x " + std::to_string(price));
        Tap(*popup->continueByDiamond);
        StepFrames(2);
        EXPECT_FALSE(PopupOpen());
    }
    EXPECT_EQ(Profile().CurrentDiamond(), 0);
    EXPECT_EQ(game->gamelogic->numContinue, 3);

    // The configured limit is reached: online and with lives, the next end offers nothing.
    SetWallet(5, 100);
    EXPECT_EQ(EndRun(), nullptr);
    StepFrames(2);
    EXPECT_EQ(Package().CurrentScreen(), "ResultUI");
    EXPECT_EQ(Profile().CurrentDiamond(), 100);
}

TEST_F(ContinueOffer, CountdownRunningOutEndsTheGameLikeDeclining) {
    SetWallet(5, 10);
    ContinuePopUpController* popup = EndRun();
    ASSERT_NE(popup, nullptr);
    StepSeconds(9.8);
    EXPECT_TRUE(PopupOpen());
    EXPECT_EQ(world.SceneRoot("ResultUI"), nullptr);
    StepSeconds(0.4);
    EXPECT_FALSE(PopupOpen());
    EXPECT_TRUE(Clicked("Finish Game"));
    StepFrames(2);
    EXPECT_EQ(Package().CurrentScreen(), "ResultUI");
    EXPECT_EQ(Profile().CurrentDiamond(), 10);
}

TEST_F(ContinueOffer, FirstRunContinuesFreeOnceThenItsEndGoesHome) {
    world.Settings().DeleteKey(Kesto::Utils::AdHelper::WELCOME_PANEL_SETTING);
    SetWallet(5, 50);
    ContinuePopUpController* popup = EndRun();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(Shown(popup->continueFree));
    Tap(*popup->continueFree);
    StepFrames(2);
    EXPECT_FALSE(PopupOpen());
    EXPECT_EQ(Profile().CurrentDiamond(), 50);
    EXPECT_EQ(game->gamelogic->numContinue, 1);
    EXPECT_TRUE(Clicked("Continue Game Free"));

    SetRun(250, 2);
    popup = EndRun();
    ASSERT_NE(popup, nullptr);
    Tap(*popup->finishButton);
    StepFrames(3);
    EXPECT_EQ(Package().CurrentScreen(), "HomeUI");
    EXPECT_EQ(WelcomePanel(), 1);
    const std::string storeID = Manager().SessionData().currentLevel->songData->storeID;
    EXPECT_EQ(Scores().GetHighScore(storeID, Kesto::Orvane::ScoreType::Score), 250);
    EXPECT_EQ(Scores().GetHighScore(storeID, Kesto::Orvane::ScoreType::Star), 2);
    EXPECT_EQ(Manager().GameData().lastPlaySongID, storeID);
}

TEST_F(ContinueOffer, OfflineAndNoVideoShowTheirNoticeForThreeSecondsAndTheOfferStays) {
    SetWallet(5, 0);
    ContinuePopUpController* popup = EndRun();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(Shown(popup->continueByVideo));

    AdvertsOverTheNetwork();  // adverts that need the network
    network.online = false;
    Tap(*popup->continueByVideo);
    EXPECT_TRUE(Active(popup->noInternetPanel));
    EXPECT_FALSE(Active(popup->noVideoPanel));
    const Engine::Rect notice = world.Find(popup->noInternetPanel)->GetComponent<Ui::Sprite>()->WorldRect();
    for (const Ui::Button* button : {popup->continueByVideo, popup->finishButton})
        EXPECT_FALSE(notice.Overlaps(button->WorldRect())) << button->GetNode().Name() << ": the notice hides none";
    StepSeconds(3.1);
    EXPECT_FALSE(Active(popup->noInternetPanel));

    network.online = true;
    fetched.videoLoaded = false;
    Tap(*popup->continueByVideo);
    EXPECT_TRUE(Active(popup->noVideoPanel));
    StepSeconds(3.1);
    EXPECT_FALSE(Active(popup->noVideoPanel));
    EXPECT_TRUE(PopupOpen());
    EXPECT_TRUE(popup->countdown->IsRunning());
    EXPECT_EQ(game->gamelogic->numContinue, 0);
}

TEST_F(ContinueOffer, OnlyAVideoWatchedToTheEndContinues) {
    Kesto::Utils::Advertisements::Instance().Initialize();
    StepSeconds(0.5);
    SetWallet(5, 0);
    ContinuePopUpController* popup = EndRun();
    ASSERT_NE(popup, nullptr);

    Tap(*popup->continueByVideo);
    StepFrames(2);
    ASSERT_TRUE(House().IsVideoOnScreen());
    House().ClosePanel();
    StepSeconds(0.5);
    EXPECT_TRUE(PopupOpen());
    EXPECT_EQ(game->gamelogic->numContinue, 0);

    House().script.completeVideosAtOnce = true;
    Tap(*popup->continueByVideo);
    StepFrames(2);
    House().ClosePanel();
    StepSeconds(0.2);
    EXPECT_FALSE(PopupOpen());
    EXPECT_EQ(game->gamelogic->numContinue, 1);
    EXPECT_TRUE(Clicked("Continue Game By Video"));
    EXPECT_EQ(Profile().CurrentDiamond(), 0);
}

TEST_F(ContinueOffer, AVideoFinishedAfterTheOfferRanOutDoesNotContinueTheEndedRun) {
    Kesto::Utils::Advertisements::Instance().Initialize();
    StepSeconds(0.5);
    SetWallet(5, 0);
    ContinuePopUpController* popup = EndRun();
    ASSERT_NE(popup, nullptr);
    StepSeconds(8.0);
    Tap(*popup->continueByVideo);
    StepFrames(2);
    ASSERT_TRUE(House().IsVideoOnScreen());
    StepSeconds(2.5);  // the countdown keeps running under the video
    EXPECT_FALSE(PopupOpen());
    EXPECT_EQ(Package().CurrentScreen(), "ResultUI");
    StepSeconds(House().videoSeconds);
    House().ClosePanel();  // watched to the end
    StepSeconds(0.5);
    EXPECT_FALSE(Clicked("Continue Game By Video"));
    EXPECT_EQ(Package().CurrentScreen(), "ResultUI");
}

}  // namespace
