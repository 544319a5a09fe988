#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "audio/midi_player.h"
#include "data/link_constants.h"
#include "data/link_switches.h"
#include "data/setting_keys.h"
#include "engine/stored_settings.h"
#include "flow/rating_popup.h"
#include "menus/language_chooser.h"
#include "menus/main_menu_controller.h"
#include "menus/settings_scene_controller.h"
#include "menus/settings_scenes.h"
#include "tests/settings/settings_test_world.h"
#include "ui/accessibility.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/widget.h"
#include "ui/screen_manager.h"

namespace {

using Kesto::Orvane::GameManager;
using Kesto::Orvane::Scenes;
using Kesto::Orvane::SettingSceneController;
using Kesto::Utils::AudioManager;
using Kesto::Utils::MidiPlayer;

class SettingsScreen : public SettingsTest::GameWorld {
protected:
    SettingsScreen() : GameWorld([](Engine::World& w) { Kesto::Orvane::RegisterSettingsScenes(w); }) {
        Nav().OpenScene(Scenes::SettingUI);
        StepSeconds(0.5);
    }

    SettingSceneController& Screen() {
        SettingSceneController* screen = Find<SettingSceneController>("SettingUI");
        EXPECT_NE(screen, nullptr);
        return *screen;
    }
    ChooseLanguagePopUp* Chooser() { return Find<ChooseLanguagePopUp>("ChooseLanguagePopUp"); }
    ChooseLanguageItemView* Row(const std::string& language) {
        for (ChooseLanguageItemView* item : Chooser()->listLanguage)
            if (item->language == language) return item;
        return nullptr;
    }
    std::string InTable(const char* key, const std::string& language) {
        const auto& table = Ui::Localization::Instance().Table();
        const auto& languages = table.Languages();
        const int index = static_cast<int>(std::find(languages.begin(), languages.end(), language) - languages.begin());
        return table.Get(key, index);
    }
    bool Reported(const std::string& item) { return std::find(reports.begin(), reports.end(), item) != reports.end(); }
    bool Shown(const char* scene) { return world.SceneRoot(scene) != nullptr; }
    std::vector<int> PianoKeys() {
        std::vector<int> keys;
        for (const auto& call : plugin.Named("synth_noteOn")) keys.push_back(call.key);
        return keys;
    }
};

TEST_F(SettingsScreen, ChoosingALanguageRetextsEveryLabelSwitchesTheFontAndStoresTheChoice) {
    Tap(*Screen().btnLanguage);
    StepSeconds(0.3);
    ASSERT_NE(Chooser(), nullptr);
    EXPECT_TRUE(Reported("ChooseLanguage"));
    // One row per configured language, named by the part before '#'; the language in force is marked.
    ASSERT_EQ(Chooser()->listLanguage.size(), 14u);
    ASSERT_NE(Row("German"), nullptr);
    EXPECT_TRUE(Row("English")->selected->IsActiveSelf());
    EXPECT_FALSE(Row("French")->selected->IsActiveSelf());

    struct Case {
        const char* language;
        const char* font;
    };
    // English first: choosing the language already in force still goes through every step.
    for (const Case c :
         {Case{"English", "Fonts/fontDefault"}, Case{"Arabic", "Fonts/fontArabic"}, Case{"French", "Fonts/fontDefault"},
          Case{"Chinese", "Fonts/fontChinese"}, Case{"Japanese", "Fonts/fontJapanese"},
          Case{"German", "Fonts/fontDefault"}, Case{"Korean", "Fonts/fontKorean"}}) {
        SCOPED_TRACE(c.language);
        reports.clear();
        Tap(*Row(c.language)->btnChoose);
        StepFrames(3);
        EXPECT_EQ(Ui::Localization::Instance().Language(), c.language);
        EXPECT_EQ(Screen().lbTitle->Text(), InTable("settings_title", c.language));
        EXPECT_EQ(Screen().btnShare->GetNode().GetComponentInChildren<Ui::Label>()->Text(),
                  InTable("settings_share", c.language));
        EXPECT_EQ(GameManager::Instance().CurrentFontResource(), c.font);
        for (ChooseLanguageItemView* item : Chooser()->listLanguage) {
            EXPECT_EQ(item->selected->IsActiveSelf(), item->language == c.language) << item->language;
            EXPECT_NE(item->chooseLanuage->IsActiveSelf(), item->selected->IsActiveSelf());
        }
        EXPECT_TRUE(Reported(std::string("Change language ") + c.language));
        // Saved at once: a fresh store of the data folder reads the choice.
        Engine::StoredSettings reread(world.DataFolder());
        EXPECT_EQ(reread.GetString(Kesto::Orvane::SettingKeys::CACHE_LANGUAGE), c.language);
    }

    // The close button closes the chooser; later announcements no longer reach it.
    Chooser()->ClosePopUp();
    StepSeconds(0.3);
    EXPECT_EQ(Chooser(), nullptr);
}

// Chosen in the language chooser, a right-to-left language mirrors the rows behind it, the chooser
// itself and the menu's bars: icon, caption and switch read from the right, the first language and the
// first tab stand on the right and the close button at the title's left. Back in English every row is
// laid out as before.
TEST_F(SettingsScreen, RowsReadFromTheRightWhileARightToLeftLanguageIsInForce) {
    const auto centre = [](const Ui::Widget& widget) {
        const Engine::Rect r = widget.WorldRect();
        return r.x + r.w * 0.5f;
    };
    Engine::Node& row = Screen().btnSound->GetNode();
    const Ui::Widget& icon = *row.Find("Icon")->GetComponent<Ui::Widget>();
    const Ui::Label& caption = *row.GetComponentInChildren<Ui::Label>();
    const Ui::Widget& pill = *Screen().soundFx[1]->GetComponent<Ui::Widget>();
    ASSERT_TRUE(Screen().soundFx[1]->IsActiveSelf());
    const float englishIcon = centre(icon), englishCaption = centre(caption), englishPill = centre(pill);
    EXPECT_LT(englishIcon, englishCaption);
    EXPECT_LT(englishCaption, englishPill);
    EXPECT_EQ(caption.align, Engine::TextAlign::Left);

    Tap(*Screen().btnLanguage);
    StepSeconds(0.3);
    ASSERT_NE(Chooser(), nullptr);
    const auto chooserOrder = [&] {
        const Ui::Widget& english = *Row("English")->btnChoose;
        const Ui::Widget& french = *Row("French")->btnChoose;
        EXPECT_NEAR(english.WorldRect().y, french.WorldRect().y, 2.0f) << "one row of the grid";
        return centre(english) > centre(french);
    };
    EXPECT_FALSE(chooserOrder());
    Tap(*Row("Arabic")->btnChoose);
    StepFrames(3);
    ASSERT_EQ(Ui::Localization::Instance().Language(), "Arabic");
    EXPECT_TRUE(chooserOrder()) << "the first language on the right";
    // The menu's bars too: the Home tab and the lives counter stand at the right end.
    Kesto::Orvane::MainMenuController* menu = Kesto::Orvane::MainMenuController::Instance();
    ASSERT_NE(menu, nullptr);
    EXPECT_GT(centre(*menu->menuButtons[0]), centre(*menu->menuButtons[3]));
    const Engine::Node& lives = *menu->topBar->Find("Life");
    EXPECT_GT(centre(*lives.GetComponent<Ui::Widget>()),
              centre(*menu->topBar->Find("Crown")->GetComponent<Ui::Widget>()));
    EXPECT_GT(centre(*lives.Find("Icon")->GetComponent<Ui::Widget>()),
              centre(*lives.Find("Value")->GetComponent<Ui::Widget>()));
    Engine::Node& header = *Chooser()->GetNode().Find("Card/Header");
    EXPECT_LT(centre(*header.Find("Close")->GetComponent<Ui::Widget>()),
              centre(*header.Find("Title")->GetComponent<Ui::Widget>()));

    EXPECT_GT(centre(icon), centre(caption));
    EXPECT_GT(centre(caption), centre(pill));
    EXPECT_EQ(caption.align, Engine::TextAlign::Right);
    EXPECT_LT(caption.WorldRect().x + caption.WorldRect().w, icon.WorldRect().x) << "the caption ends before the icon";

    Tap(*Row("English")->btnChoose);
    StepFrames(3);
    EXPECT_FALSE(chooserOrder());
    EXPECT_LT(centre(*menu->menuButtons[0]), centre(*menu->menuButtons[3]));
    EXPECT_FLOAT_EQ(centre(icon), englishIcon);
    EXPECT_FLOAT_EQ(centre(caption), englishCaption);
    EXPECT_FLOAT_EQ(centre(pill), englishPill);
    EXPECT_EQ(caption.align, Engine::TextAlign::Left);
}

TEST_F(SettingsScreen, SoundSwitchMutesTheMenuPianoOnlyAndShowsItsStateWhenReopened) {
    MidiPlayer& piano = MidiPlayer::Instance();
    piano.queueNoteData = {{60}, {62}};
    ASSERT_FALSE(AudioManager::Instance().MuteSFX());

    Tap(*Screen().btnSound);
    EXPECT_TRUE(AudioManager::Instance().MuteSFX());
    EXPECT_TRUE(Screen().soundFx[0]->IsActiveSelf());
    EXPECT_FALSE(Screen().soundFx[1]->IsActiveSelf());
    piano.PlayNextNote();
    EXPECT_TRUE(PianoKeys().empty());
    piano.PlayPianoNote(36, 1.0f);  // the game's own notes still sound
    EXPECT_EQ(PianoKeys(), std::vector<int>{36});

    // Coming back to the screen shows the switch as it is, not as first built.
    Nav().OpenScene(Scenes::HomeUI);
    StepSeconds(0.5);
    Nav().OpenScene(Scenes::SettingUI);
    StepSeconds(0.5);
    EXPECT_TRUE(Screen().soundFx[0]->IsActiveSelf());
    EXPECT_FALSE(Screen().soundFx[1]->IsActiveSelf());

    Tap(*Screen().btnSound);
    EXPECT_FALSE(AudioManager::Instance().MuteSFX());
    EXPECT_FALSE(Screen().soundFx[0]->IsActiveSelf());
    EXPECT_TRUE(Screen().soundFx[1]->IsActiveSelf());
    piano.PlayNextNote();
    EXPECT_EQ(PianoKeys(), (std::vector<int>{36, 60}));
}

TEST_F(SettingsScreen, ShareCopiesTheTextAndStoreLinkToTheClipboardAndSaysSo) {
    world.Settings().SetString(Kesto::Orvane::RatingPopUpController::STORE_ADDRESS_SETTING, "https://store.example/");
    network.online = false;  // sharing does not need the network
    Tap(*Screen().btnShare);
    ASSERT_EQ(clipboard.copied.size(), 1u);
    EXPECT_EQ(clipboard.copied[0], Ui::Localization::Instance().Get("share_message") +
                                       " https://store.example/store/apps/details?id=com.kesto.orvane");
    ASSERT_TRUE(Screen().shareNotice->IsActiveSelf());
    EXPECT_EQ(Screen().shareNotice->GetComponentInChildren<Ui::Label>()->Text(), "Copied to the clipboard");
    StepSeconds(3.1);
    EXPECT_FALSE(Screen().shareNotice->IsActiveSelf());

    // Without a clipboard the notice says nothing was copied.
    world.Services().Unregister<Kesto::Orvane::IClipboard>(&clipboard);
    Tap(*Screen().btnShare);
    EXPECT_EQ(clipboard.copied.size(), 1u);
    EXPECT_EQ(Screen().shareNotice->GetComponentInChildren<Ui::Label>()->Text(), "Could not copy to the clipboard");
    world.Services().Register<Kesto::Orvane::IClipboard>(&clipboard);
}

struct SocialInstalled final : Kesto::Orvane::IInstalledPackages {
    std::vector<std::string> asked;
    bool IsInstalled(std::string_view name) override {
        asked.emplace_back(name);
        return name == "com.facebook.katana";
    }
};

TEST_F(SettingsScreen, SocialPageOpensOnlyHttpLinksAndTheDesktopHasNoSocialApp) {
    Engine::StoredSettings& settings = world.Settings();
    settings.SetString(SettingSceneController::SOCIAL_APP_LINK_SETTING, "https://app.example/orvane");
    Screen().ShowSocialRow();
    struct Case {
        const char* link;
        bool opened;
    };
    for (const Case c : {Case{"https://social.example/orvane", true}, Case{"http://social.example/o", true},
                         Case{"fb://page/123", false}, Case{"file:///etc/passwd", false},
                         Case{"https://social.example/a b", false}, Case{"", false}}) {
        SCOPED_TRACE(c.link);
        links.opened.clear();
        settings.SetString(SettingSceneController::SOCIAL_PAGE_LINK_SETTING, c.link);
        Tap(*Screen().btnSocial);
        EXPECT_EQ(links.opened, c.opened ? std::vector<std::string>{c.link} : std::vector<std::string>{});
    }

    // With the social app installed its own link opens.
    SocialInstalled installed;
    world.Services().Register<Kesto::Orvane::IInstalledPackages>(&installed);
    links.opened.clear();
    Tap(*Screen().btnSocial);
    world.Services().Unregister<Kesto::Orvane::IInstalledPackages>(&installed);
    EXPECT_EQ(installed.asked, std::vector<std::string>{"com.facebook.katana"});
    EXPECT_EQ(links.opened, std::vector<std::string>{"https://app.example/orvane"});

    // Offline: the no-network notice and nothing else.
    network.online = false;
    links.opened.clear();
    Tap(*Screen().btnSocial);
    EXPECT_TRUE(links.opened.empty());
    EXPECT_TRUE(Kesto::Orvane::MainMenuController::Instance()->PanelErrorNet->IsActiveSelf());
}

TEST_F(SettingsScreen, TheSocialRowShowsOnlyWithALinkFromTheLinkConstantsOrTheDeployment) {
    // None known: no row, and the rows below it close the gap.
    ASSERT_FALSE(Screen().btnSocial->GetNode().IsActiveSelf());
    const float rateY = Screen().btnRate->GetNode().transform.position.y;
    EXPECT_FLOAT_EQ(rateY, Screen().btnSocial->GetNode().transform.position.y);

    // The link constants' file names the page: the row comes back in its place and opens it.
    Kesto::Orvane::Constants constants;
    ASSERT_TRUE(Kesto::Orvane::UpdateLinks(
        "<DATA><LINKS><ADI>30</ADI><ADSID>a</ADSID><CHECK_MTD>0</CHECK_MTD><MGS_ANDROID>false</MGS_ANDROID>"
        "<MGS_IOS>false</MGS_IOS><RATE_US_ACTIVE>true</RATE_US_ACTIVE><BBG>false</BBG>"
        "<SOCIAL_PAGE>https://social.example/orvane</SOCIAL_PAGE></LINKS></DATA>",
        constants));
    GameManager::Instance().UpdateConstants(constants);
    StepSeconds(1.1);
    Nav().OpenScene(Scenes::HomeUI);
    StepSeconds(0.5);
    Nav().OpenScene(Scenes::SettingUI);
    StepSeconds(0.5);
    ASSERT_TRUE(Screen().btnSocial->GetNode().IsActiveSelf());
    EXPECT_FLOAT_EQ(Screen().btnRate->GetNode().transform.position.y,
                    Screen().btnSocial->GetNode().transform.position.y + SettingSceneController::ROW_STEP);
    links.opened.clear();
    Tap(*Screen().btnSocial);
    EXPECT_EQ(links.opened, std::vector<std::string>{"https://social.example/orvane"});
}

TEST_F(SettingsScreen, RateOpensThePopupOrTheStorePageAndNeedsTheNetwork) {
    world.Settings().SetString(Kesto::Orvane::RatingPopUpController::STORE_ADDRESS_SETTING, "https://store.example");
    Kesto::Orvane::LinkSwitches::Instance().rateUsEnabled = false;
    Tap(*Screen().btnRate);
    EXPECT_EQ(links.opened, std::vector<std::string>{"https://store.example/store/apps/details?id=com.kesto.orvane"});
    EXPECT_FALSE(Reported("Rate in SETTING"));

    Kesto::Orvane::LinkSwitches::Instance().rateUsEnabled = true;
    Tap(*Screen().btnRate);
    StepSeconds(0.3);
    EXPECT_TRUE(Shown("RatePopUp"));
    EXPECT_TRUE(Reported("Rate in SETTING"));
    EXPECT_EQ(links.opened.size(), 1u);
    Nav().CloseScene();
    StepSeconds(0.3);

    network.online = false;
    reports.clear();
    Tap(*Screen().btnRate);
    StepSeconds(0.3);
    EXPECT_FALSE(Shown("RatePopUp"));
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(Kesto::Orvane::MainMenuController::Instance()->PanelErrorNet->IsActiveSelf());
}

TEST_F(SettingsScreen, BackKeyAsksToLeaveOnlyWhenNothingIsInFront) {
    Screen().onPrivacyPressed();
    StepSeconds(0.3);
    ASSERT_TRUE(Shown("PrivacyPopUp"));
    Nav().CloseScene();
    StepSeconds(0.3);

    Screen().OnChooseLanuageClicked();
    StepSeconds(0.3);
    ASSERT_NE(Chooser(), nullptr);
    Screen().OnKeyBack();
    StepSeconds(0.3);
    EXPECT_FALSE(Shown("MessageBoxPopup"));
    Chooser()->ClosePopUp();
    StepSeconds(0.3);

    // The loading overlay in front: the key hides it and asks nothing.
    Nav().SetLoadingVisible(true);
    Nav().LastOpenSceneName = "Loading";
    ASSERT_EQ(Ui::ScreenManager::Instance().LoadingShowCount(), 1);
    Screen().OnKeyBack();
    StepSeconds(0.3);
    EXPECT_EQ(Ui::ScreenManager::Instance().LoadingShowCount(), 0);
    EXPECT_FALSE(Shown("MessageBoxPopup"));

    Nav().LastOpenSceneName = "SettingUI";
    Screen().OnKeyBack();
    StepSeconds(0.3);
    EXPECT_TRUE(Shown("MessageBoxPopup"));
}

TEST_F(SettingsScreen, ScreenSlidesInWhenShownAndOutOnAnAnimatedChange) {
    EXPECT_EQ(Screen().LastTrigger(), SettingSceneController::TRIGGER_SHOW);
    EXPECT_NEAR(Screen().content->transform.position.x, 540.0f, 0.5f);
    Engine::Node* content = Screen().content;
    Nav().OpenScene(Scenes::HomeUI, {}, true);
    StepFrames(2);
    EXPECT_EQ(Screen().LastTrigger(), SettingSceneController::TRIGGER_HIDE);
    EXPECT_GT(content->transform.position.x, 540.0f);
}

TEST_F(SettingsScreen, PlayOptionsAndAccessibilityRowsChangeTheStoredChoices) {
    SettingSceneController& screen = Screen();
    EXPECT_TRUE(screen.highContrastLook[0]->IsActiveSelf());
    EXPECT_FALSE(screen.highContrastLook[1]->IsActiveSelf());
    EXPECT_EQ(screen.lbTextSize->Text(), "100%");
    EXPECT_FALSE(screen.btnTextSmaller->IsInteractable());

    Tap(*screen.btnHighContrast);
    EXPECT_TRUE(Ui::Accessibility::HighContrast());
    EXPECT_EQ(world.Settings().GetInt(Ui::Accessibility::HIGH_CONTRAST_SETTING, 0), 1);
    EXPECT_TRUE(screen.highContrastLook[1]->IsActiveSelf());
    Tap(*screen.btnReduceFlashing);
    Tap(*screen.btnReduceFlashing);
    EXPECT_FALSE(Ui::Accessibility::ReduceFlashing());
    EXPECT_EQ(world.Settings().GetInt(Ui::Accessibility::REDUCE_FLASHING_SETTING, -1), 0);

    // Text size in steps of ten, held within 100..150 %.
    for (int i = 0; i < 7; ++i) Tap(*screen.btnTextLarger);
    EXPECT_EQ(Ui::Accessibility::TextScalePercent(), 150);
    EXPECT_EQ(screen.lbTextSize->Text(), "150%");
    EXPECT_FALSE(screen.btnTextLarger->IsInteractable());
    Tap(*screen.btnTextSmaller);
    EXPECT_EQ(world.Settings().GetInt(Ui::Accessibility::TEXT_SCALE_SETTING, 0), 140);

    // Shown again, the screen shows the choices in force.
    Nav().OpenScene(Scenes::HomeUI);
    StepSeconds(0.5);
    Nav().OpenScene(Scenes::SettingUI);
    StepSeconds(0.5);
    EXPECT_TRUE(Screen().highContrastLook[1]->IsActiveSelf());
    EXPECT_EQ(Screen().lbTextSize->Text(), "140%");

    Tap(*Screen().btnPlayOptions);
    StepSeconds(0.3);
    EXPECT_EQ(Ui::ScreenManager::Instance().PopupNames(), std::vector<std::string>{"PlayOptionsPopUp"});
    EXPECT_TRUE(Reported("PlayOptions"));
}

}  // namespace
