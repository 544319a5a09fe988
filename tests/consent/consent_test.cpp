#include <gtest/gtest.h>

#include "tests/support/fake_web.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/stored_settings.h"
#include "engine/web.h"
#include "engine/world.h"
#include "services/adverts.h"
#include "services/consent.h"
#include "services/consent_answer.h"
#include "ui/button.h"
#include "ui/screen_manager.h"

namespace {

using Kesto::Utils::Advertisements;
using Kesto::Utils::ConsentCheck;
using Kesto::Utils::EEAChecker;
using Kesto::Utils::TermsPopUpController;
namespace Answer = Kesto::Utils::ConsentAnswer;

TEST(ConsentAnswer, RegionAnswerTable) {
    const std::string marker(Answer::MARKER);
    ASSERT_EQ(marker.size(), 30u);
    struct Case {
        std::string body;
        bool inRegion;
    };
    const std::vector<Case> cases = {
        {"{\"" + marker + " false,\"x\":1}", false},
        {"{\"" + marker + "false}", false},
        {"{\"" + marker + "\n\t false}", false},
        {"{\"" + marker + "true}", true},
        {"{\"" + marker + " False}", true},
        {"{\"" + marker + " \"false\"}", true},
        {"{\"" + marker, true},
        {"{\"" + marker + "   ", true},
        {"{\"" + marker + " fals", true},
        {"{\"is_request_in_eea_or_unknown\" : false}", true},
        {"{\"IS_REQUEST_IN_EEA_OR_UNKNOWN\":false}", true},
        {"", true},
        {"<html>502 Bad Gateway</html>", true},
        {std::string("\0\0", 2) + marker + "false", false},
        // Only the first marker counts.
        {marker + "true," + marker + "false", true},
        {marker + "false," + marker + "true", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Answer::IsRequestInRegion(c.body), c.inRegion) << c.body;
}

TEST(ConsentAnswer, CountryGating) {
    const std::vector<std::string> codes = {"DE#DE", "UK#UK", "EL#EL", "FR#FR"};
    struct Case {
        std::string locale;
        std::string country;
        bool asked;
    };
    const std::vector<Case> cases = {
        {"de_DE.UTF-8", "DE", true},  {"fr-fr", "FR", true}, {"en_GB.UTF-8", "GB", true}, {"el_GR", "GR", true},
        {"en_US.UTF-8", "US", false}, {"C", "", false},      {"POSIX", "", false},        {"de_DE@euro", "DE", true},
        {"de_D3", "", false},         {"", "", false},
    };
    for (const Case& c : cases) {
        const std::string country = Answer::CountryOfLocale(c.locale);
        EXPECT_EQ(country, c.country) << c.locale;
        EXPECT_EQ(Answer::IsConsentCountry(country, codes), c.asked) << c.locale;
    }
    EXPECT_TRUE(Answer::IsConsentCountry("uk", codes));
    EXPECT_FALSE(Answer::IsConsentCountry("DE#", codes));
}

using FakeWeb = Testing::FakeWeb;
using Reachability = Testing::FakeReachability;

const std::string NOT_IN_REGION = "{\"is_request_in_eea_or_unknown\": false, \"vendors\": []}";
const std::string IN_REGION = "{\"is_request_in_eea_or_unknown\":true}";

class ConsentFlow : public ::testing::Test {
protected:
    ConsentFlow() : world(Options()) {
        Kesto::Utils::RegisterConsentScenes(world);
        Ui::ScreenManager::Instance();
        Check().openTermsPopup = nullptr;
        Check().deviceCountry = "US";
        Check().Checker().url = "https://adconfig.test/getconfig/pubvendors";
        Step();
    }
    Engine::WorldOptions Options() {
        Engine::WorldOptions options;
        options.web = &web;
        options.reachability = &reach;
        return options;
    }
    ConsentCheck& Check() { return ConsentCheck::Instance(); }
    Advertisements& Ads() { return Advertisements::Instance(); }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world.Step(1.0f / 60.0f);
    }
    std::vector<std::string> Popups() { return Ui::ScreenManager::Instance().PopupNames(); }
    bool TermsShown() {
        for (const std::string& name : Popups()) {
            if (name == ConsentCheck::TERMS_POPUP) return true;
        }
        return false;
    }
    TermsPopUpController& Terms() {
        auto* top = dynamic_cast<TermsPopUpController*>(Ui::ScreenManager::Instance().TopController());
        EXPECT_NE(top, nullptr);
        return *top;
    }
    int StoredConsent() { return world.Settings().GetInt(Advertisements::userConsent, -1); }
    // What another run would read from the data folder.
    bool ConsentOnDisk() {
        Engine::StoredSettings disk(world.DataFolder());
        return disk.HasKey(Advertisements::userConsent);
    }

    FakeWeb web;
    Reachability reach;
    Engine::World world;
};

TEST_F(ConsentFlow, OutsideRegionRecordsAcceptWithoutPopup) {
    Check().CheckGDPR();
    ASSERT_EQ(web.requests.size(), 1u);
    EXPECT_EQ(web.requests[0].url, "https://adconfig.test/getconfig/pubvendors");
    EXPECT_FALSE(Ads().initialized);  // waits for the answer; the frame goes on
    web.Reply(200, NOT_IN_REGION);
    Step(2);
    EXPECT_FALSE(TermsShown());
    EXPECT_EQ(StoredConsent(), 1);
    EXPECT_TRUE(Ads().initialized);
    EXPECT_FALSE(world.Settings().HasKey(Advertisements::ccpaConsent));
}

TEST_F(ConsentFlow, InsideRegionOrFailureAsksAndAnswersAreStored) {
    struct Case {
        int status;
        std::string body;
        std::string error;
        bool accept;
        int stored;
    };
    const std::vector<Case> cases = {
        {200, IN_REGION, "", true, 1},
        {200, "{\"is_request_in_eea_or_unknown\": False}", "", false, 2},
        {500, NOT_IN_REGION, "", true, 1},
        {0, "", "timed out", false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body + c.error);
        FakeWeb caseWeb;
        Reachability caseReach;
        Engine::WorldOptions options;
        options.web = &caseWeb;
        options.reachability = &caseReach;
        Engine::World caseWorld(options);
        Kesto::Utils::RegisterConsentScenes(caseWorld);
        ConsentCheck& check = ConsentCheck::Instance();
        check.deviceCountry = "US";
        check.Checker().url = "https://adconfig.test/getconfig/pubvendors";
        check.CheckGDPR();
        ASSERT_EQ(caseWeb.requests.size(), 1u);
        caseWeb.Reply(c.status, c.body, c.error);
        for (int i = 0; i < 3; ++i) caseWorld.Step(1.0f / 60.0f);
        Ui::ScreenManager& screens = Ui::ScreenManager::Instance();
        ASSERT_EQ(screens.PopupNames(), std::vector<std::string>{ConsentCheck::TERMS_POPUP});
        EXPECT_FALSE(caseWorld.Settings().HasKey(Advertisements::userConsent));
        auto* terms = dynamic_cast<TermsPopUpController*>(screens.TopController());
        ASSERT_NE(terms, nullptr);
        if (c.accept) {
            terms->YesButtonPressed();
        } else {
            terms->NoButtonPressed();
        }
        terms->YesButtonPressed();  // a second tap changes nothing
        for (int i = 0; i < 3; ++i) caseWorld.Step(1.0f / 60.0f);
        EXPECT_EQ(caseWorld.Settings().GetInt(Advertisements::userConsent, -1), c.stored);
        EXPECT_TRUE(Engine::StoredSettings(caseWorld.DataFolder()).HasKey(Advertisements::userConsent));
        EXPECT_TRUE(Advertisements::Instance().initialized);
        EXPECT_TRUE(screens.PopupNames().empty());
    }
}

TEST_F(ConsentFlow, LookupIsAskedOncePerRunAndCloseLeavesConsentUnset) {
    Check().CheckGDPR();
    Check().CheckGDPR();  // while waiting: no second lookup
    ASSERT_EQ(web.requests.size(), 1u);
    web.Reply(200, IN_REGION);
    Step(3);
    ASSERT_TRUE(TermsShown());
    Terms().CloseThisPopUp();
    Step(3);
    EXPECT_FALSE(TermsShown());
    EXPECT_FALSE(world.Settings().HasKey(Advertisements::userConsent));
    EXPECT_FALSE(Ads().initialized);

    Check().StartFromSongList();
    Step(20);
    EXPECT_FALSE(TermsShown());  // 0.5 s have not passed
    Step(20);
    EXPECT_TRUE(TermsShown());
    EXPECT_EQ(web.requests.size(), 1u);  // the run's answer was reused
}

TEST_F(ConsentFlow, OfflineAcceptsWithoutLookupUnlessInConsentCountry) {
    reach.reachable = false;
    Check().StartFromSongList();
    Step(40);
    EXPECT_TRUE(web.requests.empty());
    EXPECT_FALSE(TermsShown());
    EXPECT_EQ(StoredConsent(), 1);
    EXPECT_TRUE(Ads().initialized);

    world.Settings().DeleteKey(Advertisements::userConsent);
    Check().deviceCountry = "DE";
    Check().CheckGDPR();
    Step(3);
    EXPECT_TRUE(web.requests.empty());
    EXPECT_TRUE(TermsShown());
    EXPECT_FALSE(world.Settings().HasKey(Advertisements::userConsent));
}

TEST_F(ConsentFlow, HomeScreenDailyRewardWaitsForAdverts) {
    int dailyChecks = 0;
    Check().StartFromHomeScreen([&] { ++dailyChecks; });
    Step(130);  // 2 s: the check starts
    ASSERT_EQ(web.requests.size(), 1u);
    EXPECT_TRUE(Check().isHomeScene);
    web.Reply(200, IN_REGION);
    Step(200);
    EXPECT_EQ(dailyChecks, 0);  // the popup waits for an answer
    Terms().YesButtonPressed();
    Step(100);
    EXPECT_EQ(dailyChecks, 0);
    Step(40);
    EXPECT_EQ(dailyChecks, 1);
    EXPECT_FALSE(Check().isHomeScene);

    // Next home screen with consent recorded: just the daily-reward check 2 s later.
    Check().StartFromHomeScreen([&] { ++dailyChecks; });
    Step(125);
    EXPECT_EQ(dailyChecks, 2);
    EXPECT_EQ(web.requests.size(), 1u);
}

TEST_F(ConsentFlow, HomeScreenLeftBeforeAdvertsStartDropsItsCheck) {
    int dailyChecks = 0;
    Check().StartFromHomeScreen([&] { ++dailyChecks; });
    Step(130);
    web.Reply(200, IN_REGION);
    Step(3);
    Check().ForgetHomeScreen();  // the player left the home screen with the popup open
    Terms().YesButtonPressed();
    Step(200);
    EXPECT_EQ(dailyChecks, 0);
    EXPECT_TRUE(Ads().initialized);

    Check().StartFromHomeScreen([&] { ++dailyChecks; });
    Check().ForgetHomeScreen();  // gone within the 2 s wait
    Step(200);
    EXPECT_EQ(dailyChecks, 0);
}

TEST_F(ConsentFlow, NoServerConfiguredCountsAsInsideRegion) {
    Engine::LogCapture capture;
    Check().Checker().url.clear();
    Check().CheckGDPR();
    Step(3);
    EXPECT_TRUE(web.requests.empty());
    EXPECT_TRUE(TermsShown());
    EXPECT_EQ(Check().Checker().Cached(), std::optional<bool>(true));
}

TEST_F(ConsentFlow, TermsPanelsSwitch) {
    Check().CheckGDPR();
    web.Reply(200, IN_REGION);
    Step(3);
    TermsPopUpController& terms = Terms();
    auto shown = [&] {
        return std::vector<bool>{terms.TermsPanel->IsActiveSelf(), terms.PrivacyPolicyPanel1->IsActiveSelf(),
                                 terms.PrivacyPolicyPanel2->IsActiveSelf(), terms.TOSPanel1->IsActiveSelf(),
                                 terms.TOSPanel2->IsActiveSelf()};
    };
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, false, false, false}));
    terms.PPButtonPressed();
    EXPECT_EQ(shown(), (std::vector<bool>{false, true, true, false, false}));
    terms.TOSButtonPressed();
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, false, true, true}));
    terms.CloseTOSPressed();
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, false, false, false}));
    EXPECT_FALSE(terms.background->IsActiveSelf());

    // Opened over the result screen, the popup brings its own backdrop.
    terms.CloseThisPopUp();
    world.RegisterScene("ResultUI", [](Engine::Node&) {});
    Ui::ScreenManager::Instance().ShowScreen("ResultUI");
    Step(3);
    Check().CheckGDPR();
    Step(3);
    EXPECT_TRUE(Terms().background->IsActiveSelf());
}

}  // namespace
