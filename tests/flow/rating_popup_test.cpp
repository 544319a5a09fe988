// The rating popup: stars, the store page for high ratings, the feedback options and their send
// button, sending; and the link opener's refusals and its shell-free start of xdg-open.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/files.h"
#include "engine/log.h"
#include "engine/stored_settings.h"
#include "flow/link_opener.h"
#include "flow/rating_popup.h"
#include "tests/flow/flow_test_world.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/localization.h"

namespace {

using Kesto::Orvane::RatingPopUpController;
using ProjectConstants::Scenes;

class CapturedLinks final : public Kesto::Orvane::ILinkOpener {
public:
    bool Open(const std::string& url) override {
        links.push_back(url);
        return true;
    }
    std::vector<std::string> links;
};

class RatingPopup : public FlowTest::FlowWorld {
protected:
    RatingPopup() {
        world.Services().Register<Kesto::Orvane::ILinkOpener>(&opener);
        world.Settings().SetString(RatingPopUpController::STORE_ADDRESS_SETTING, "https://store.test/");
        Ui::Localization::Instance().LoadCsv(
            "Key,English\npu_rate_star1,Hated it\npu_rate_star2,Disliked it\npu_rate_star3,It's OK\n"
            "pu_rate_star4,Liked it\npu_rate_star5,Loved it!\n");
    }
    ~RatingPopup() override { world.Services().Unregister<Kesto::Orvane::ILinkOpener>(&opener); }

    RatingPopUpController& Open() {
        Nav().OpenPopup(Scenes::RatePopUp);
        StepFrames(2);
        RatingPopUpController* popup = ControllerIn<RatingPopUpController>("RatePopUp");
        EXPECT_NE(popup, nullptr);
        return *popup;
    }
    std::vector<bool> Lit(const RatingPopUpController& popup) {
        std::vector<bool> lit;
        for (const auto* star : popup.rateItem) lit.push_back(star->IsLit());
        return lit;
    }
    bool IsOpen() { return world.SceneRoot("RatePopUp") != nullptr && !Package().PopupNames().empty(); }
    Engine::Node* Send(const RatingPopUpController& popup) { return world.Find(popup.btnSendRating); }
    bool FeedbackShown(const RatingPopUpController& popup) {
        Engine::Node* panel = world.Find(popup.feedbackPanel);
        return panel && panel->IsActiveSelf();
    }

    CapturedLinks opener;
};

TEST_F(RatingPopup, LowStarsRevealTheOptionsAndTheSameStarTwiceChangesNothing) {
    RatingPopUpController& popup = Open();
    EXPECT_EQ(popup.currentRate, 0);
    EXPECT_EQ(Lit(popup), std::vector<bool>(5, false));
    EXPECT_FALSE(FeedbackShown(popup));

    Tap(*popup.rateItem[2]->button);
    EXPECT_EQ(popup.currentRate, 3);
    EXPECT_EQ(Lit(popup), (std::vector<bool>{true, true, true, false, false}));
    EXPECT_EQ(popup.starLabel->Text(), "It's OK");
    EXPECT_TRUE(FeedbackShown(popup));

    popup.starLabel->SetText("untouched");
    Tap(*popup.rateItem[2]->button);
    EXPECT_EQ(popup.starLabel->Text(), "untouched");
    StepSeconds(1.0);
    EXPECT_TRUE(opener.links.empty());
    EXPECT_TRUE(IsOpen());
}

TEST_F(RatingPopup, FiveStarsOpenTheStorePageHalfASecondLaterAndClose) {
    RatingPopUpController& popup = Open();
    Tap(*popup.rateItem[4]->button);
    EXPECT_EQ(Lit(popup), std::vector<bool>(5, true));
    EXPECT_EQ(popup.starLabel->Text(), "Loved it!");
    Tap(*popup.rateItem[3]->button);  // changing to four stars does not open a second page
    StepSeconds(0.3);
    EXPECT_TRUE(opener.links.empty());
    StepSeconds(0.3);
    EXPECT_EQ(opener.links, std::vector<std::string>{"https://store.test/store/apps/details?id=com.kesto.orvane"});
    StepFrames(2);
    EXPECT_FALSE(IsOpen());
    EXPECT_EQ(Nav().CurrentScene, Scenes::SplashScreen);  // the screen below stayed
}

TEST_F(RatingPopup, StoreLinkNeedsAnHttpAddressAndEncodesTheIdentifier) {
    struct Case {
        const char* address;
        const char* identifier;
        const char* link;  // empty: refused
    };
    const Case cases[] = {
        {"https://store.test", "com.kesto.orvane", "https://store.test/store/apps/details?id=com.kesto.orvane"},
        {"http://store.test//", "a b&c=d", "http://store.test/store/apps/details?id=a%20b%26c%3Dd"},
        {"", "com.kesto.orvane", ""},
        {"file:///tmp", "x", ""},
        {"javascript:alert(1)//", "x", ""},
    };
    for (const Case& c : cases) {
        world.Settings().SetString(RatingPopUpController::STORE_ADDRESS_SETTING, c.address);
        world.Settings().SetString(RatingPopUpController::APP_IDENTIFIER_SETTING, c.identifier);
        Engine::LogCapture capture;
        EXPECT_EQ(RatingPopUpController::BuildStoreLink(), c.link) << c.address;
    }
}

TEST_F(RatingPopup, SendButtonFollowsTheTickedOptions) {
    RatingPopUpController& popup = Open();
    Tap(*popup.rateItem[1]->button);
    ASSERT_TRUE(FeedbackShown(popup));
    EXPECT_FALSE(Send(popup)->IsActiveSelf());

    Tap(*popup.listRatingOption[0]->toggle);
    EXPECT_TRUE(popup.listRatingOption[0]->IsChecked());
    StepSeconds(0.4);
    EXPECT_TRUE(Send(popup)->IsActiveSelf());
    EXPECT_NEAR(Send(popup)->alpha, 1.0f, 1e-3f);
    EXPECT_FALSE(popup.isProcessingShowHideButton);

    Tap(*popup.listRatingOption[0]->toggle);
    StepSeconds(0.4);
    EXPECT_FALSE(Send(popup)->IsActiveSelf());

    // Typing into an unticked option ticks it and brings the button back.
    popup.listRatingOption[2]->OnChangeInputText("more rock songs");
    EXPECT_TRUE(popup.listRatingOption[2]->IsChecked());
    StepSeconds(0.4);
    EXPECT_TRUE(Send(popup)->IsActiveSelf());
}

TEST_F(RatingPopup, TypingACommentTicksItsOption) {
    RatingPopUpController& popup = Open();
    Tap(*popup.rateItem[0]->button);
    Kesto::Orvane::RatingOptionFeedbackItem& option = *popup.listRatingOption.back();
    ASSERT_NE(option.input, nullptr);
    Kesto::Orvane::CommentField& field = *option.input;

    world.GetInput().QueueText("ignored");  // typing before the field has the keyboard
    StepFrames(1);
    EXPECT_EQ(field.Text(), "");
    world.GetInput().SetTextInputActive(false);
    Tap(field);
    ASSERT_TRUE(field.IsEditing());
    EXPECT_TRUE(world.GetInput().IsTextInputActive());  // the field asks for the keyboard
    world.GetInput().QueueText("more jazz \xC3\xA9");
    StepFrames(1);
    EXPECT_EQ(option.inputText, "more jazz \xC3\xA9");
    EXPECT_TRUE(option.IsChecked());
    EXPECT_FALSE(popup.listRatingOption[0]->IsChecked());

    // Backspace takes a whole character; control characters never get in; Enter ends the editing.
    world.GetInput().QueueKey(Engine::Key::Backspace, true, 0.0);
    world.GetInput().QueueText("\t\n");
    StepFrames(1);
    EXPECT_EQ(option.inputText, "more jazz ");
    world.GetInput().QueueKey(Engine::Key::Backspace, false, 0.0);
    world.GetInput().QueueText(std::string(200, 'x'));
    world.GetInput().QueueKey(Engine::Key::Enter, true, 0.0);
    StepFrames(1);
    EXPECT_EQ(option.inputText, "more jazz " + std::string(Kesto::Orvane::CommentField::MAX_LENGTH - 10, 'x'));
    EXPECT_FALSE(field.IsEditing());
    EXPECT_FALSE(world.GetInput().IsTextInputActive());
    StepSeconds(0.4);
    EXPECT_TRUE(Send(popup)->IsActiveSelf());
}

TEST_F(RatingPopup, ChangesDuringAFadeDoNotRestartIt) {
    RatingPopUpController& popup = Open();
    Tap(*popup.rateItem[0]->button);
    popup.listRatingOption[1]->toggle->SetIsOn(true);
    StepFrames(2);                                      // the routine has looked: one option ticked
    popup.listRatingOption[1]->toggle->SetIsOn(false);  // inside the fade: not looked at again
    StepSeconds(0.5);
    EXPECT_TRUE(Send(popup)->IsActiveSelf());
    EXPECT_FALSE(popup.isProcessingShowHideButton);
}

TEST_F(RatingPopup, SendingClosesThreeSecondsLaterAndKeepsNothing) {
    RatingPopUpController& popup = Open();
    Tap(*popup.rateItem[0]->button);
    popup.listRatingOption[0]->OnChangeInputText("too fast");
    StepSeconds(0.4);
    const std::filesystem::path settingsFile = world.Settings().FilePath();
    ASSERT_TRUE(Engine::Files::DrainWrites());  // an earlier save still on its way must not count as this one
    const bool fileBefore = std::filesystem::exists(settingsFile);
    Tap(*Send(popup)->GetComponent<Ui::Button>());
    EXPECT_EQ(popup.lastClip, RatingPopUpController::CLIP_SENDING);
    StepSeconds(3.0);
    EXPECT_TRUE(IsOpen());
    StepSeconds(0.4);
    EXPECT_FALSE(IsOpen());
    EXPECT_TRUE(Engine::Files::DrainWrites());
    EXPECT_EQ(std::filesystem::exists(settingsFile), fileBefore);
    EXPECT_TRUE(opener.links.empty());
}

TEST_F(RatingPopup, EachShowingStartsFresh) {
    RatingPopUpController& first = Open();
    Tap(*first.rateItem[1]->button);
    first.listRatingOption[0]->toggle->SetIsOn(true);
    Nav().CloseScene();
    StepFrames(2);
    RatingPopUpController& second = Open();
    EXPECT_EQ(second.currentRate, 0);
    EXPECT_EQ(Lit(second), std::vector<bool>(5, false));
    EXPECT_EQ(second.starLabel->Text(), "");
    EXPECT_FALSE(FeedbackShown(second));
    for (const auto* option : second.listRatingOption) EXPECT_FALSE(option->IsChecked());
}

TEST_F(RatingPopup, TextsComeFromTheTableAndFollowTheLanguage) {
    Ui::Localization::Instance().LoadCsv(
        "Key,English,German\n"
        "rate_title,Enjoying the music?,Gefällt dir die Musik?\n"
        "rate_option_ads,Adverts get in the way,Die Werbung stört\n"
        "rate_send,Send,Senden\n"
        "rate_comment_hint,Tell us more,Erzähl uns mehr\n");
    RatingPopUpController& popup = Open();
    Engine::Node* card = world.SceneRoot("RatePopUp")->Find("Card");
    ASSERT_NE(card, nullptr);
    const Ui::Label* title = card->Find("Title")->GetComponent<Ui::Label>();
    const Ui::Label* send = world.Find(popup.btnSendRating)->GetComponentInChildren<Ui::Label>();
    EXPECT_EQ(title->Text(), "Enjoying the music?");
    EXPECT_EQ(popup.listRatingOption[2]->lbOption->Text(), "Adverts get in the way");
    EXPECT_EQ(send->Text(), "Send");

    ASSERT_TRUE(Ui::Localization::Instance().SetLanguage("German"));
    EXPECT_EQ(title->Text(), "Gefällt dir die Musik?");
    Tap(*popup.rateItem[1]->button);  // two stars: the options and the send button appear
    StepSeconds(0.5);
    ASSERT_TRUE(FeedbackShown(popup));
    EXPECT_EQ(popup.listRatingOption[2]->lbOption->Text(), "Die Werbung stört");
    popup.listRatingOption[2]->toggle->SetIsOn(true);  // a ticked option brings the send button
    StepSeconds(0.5);
    ASSERT_TRUE(Send(popup)->IsActiveInHierarchy());
    EXPECT_EQ(send->Text(), "Senden");
    Nav().CloseScene();
    StepFrames(2);
    RatingPopUpController& again = Open();
    EXPECT_EQ(again.listRatingOption.back()->input->label->Text(), "Erzähl uns mehr");
}

TEST(LinkOpener, OnlyPlainHttpLinksAreOpenable) {
    struct Case {
        const char* url;
        bool openable;
    };
    const Case cases[] = {{"https://store.test/x?id=1", true},
                          {"HTTP://store.test", true},
                          {"https://", false},
                          {"ftp://store.test", false},
                          {"file:///etc/passwd", false},
                          {"https://a b", false},
                          {"https://a\nb", false},
                          {"-https://x", false},
                          {"", false}};
    for (const Case& c : cases) EXPECT_EQ(Kesto::Orvane::IsOpenableLink(c.url), c.openable) << c.url;
}

// xdg-open is started without a shell: a link full of shell syntax reaches it as one argument.
TEST(LinkOpener, DesktopOpenerPassesTheLinkAsOneArgument) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("orvane-link-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
         std::to_string(reinterpret_cast<std::uintptr_t>(&folder)));
    std::filesystem::create_directories(folder);
    const std::filesystem::path script = folder / "xdg-open";
    const std::filesystem::path received = folder / "received";
    {
        std::ofstream out(script);
        out << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << received.string() << ".tmp'\nmv '" << received.string()
            << ".tmp' '" << received.string() << "'\n";
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (folder.string() + ":" + oldPath).c_str(), 1);

    const std::string link = "https://store.test/a;touch${IFS}" + (folder / "pwned").string() + "&$(id)`id`";
    Kesto::Orvane::DesktopLinkOpener opener;
    EXPECT_TRUE(opener.Open(link));
    {
        Engine::LogCapture capture;
        EXPECT_FALSE(opener.Open("file:///etc/passwd"));
    }
    setenv("PATH", oldPath.c_str(), 1);

    for (int i = 0; i < 200 && !std::filesystem::exists(received); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(received);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "1|" + link);
    EXPECT_FALSE(std::filesystem::exists(folder / "pwned"));
    std::filesystem::remove_all(folder);
}

}  // namespace
