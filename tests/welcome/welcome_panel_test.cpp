#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/midi_player.h"
#include "data/setting_keys.h"
#include "engine/stored_settings.h"
#include "menus/welcome_panel.h"
#include "tests/welcome/welcome_test_world.h"
#include "ui/button.h"
#include "ui/label.h"

namespace {

using Kesto::Orvane::GameManager;
using Kesto::Orvane::Scenes;

class WelcomePanelTest : public WelcomeTest::SongsWorld {
protected:
    WelcomePanelTest() { Kesto::Utils::MidiPlayer::Instance().queueNoteData = {{60, 64}, {62}, {65}}; }

    WelcomPanel* Panel() { return Find<WelcomPanel>("WelcomPanel"); }
    // Opens the panel and steps until it is shown; answers the time it was shown.
    double OpenPanel() {
        Nav().OpenScene(Scenes::WelcomPanel);
        for (int i = 0; i < 30 && !(Panel() && Panel()->IsShown()); ++i) StepFrames(1);
        EXPECT_NE(Panel(), nullptr);
        return Now();
    }
    double Now() { return world.GetTime().GameTime(); }
    void StepTo(double start, double seconds) {
        while (Now() - start < seconds - 1e-6) StepFrames(1);
    }
    std::vector<Kesto::Utils::PluginCall> NotesOn() { return plugin.Named("synth_noteOn"); }
};

TEST_F(WelcomePanelTest, IntroRunsItsStepsOnTimeWithTheMusicFromHalfASecond) {
    const double start = OpenPanel();
    WelcomPanel& panel = *Panel();
    EXPECT_EQ(panel.lbNameSong->Text(), "Morning Waltz");  // idsongfirst 2 by default
    EXPECT_FLOAT_EQ(panel.diskCover->alpha, 0.0f);
    // Before the music, the greeting is already coming into view: the panel is never blank.
    StepTo(start, 0.25);
    EXPECT_GT(panel.hello->alpha, 0.1f);
    EXPECT_EQ(panel.IntroStep(), 0);

    struct Case {
        double at;
        int step;
        bool card;
        bool music;
    };
    // Just before and just after each step.
    for (const Case c :
         {Case{0.45, 0, false, false}, Case{0.55, 1, false, true}, Case{2.45, 1, false, true},
          Case{2.55, 2, false, true}, Case{2.65, 3, true, true}, Case{3.05, 3, true, true}, Case{3.15, 4, true, true},
          Case{4.65, 5, true, true}, Case{5.85, 6, true, true}, Case{8.75, 6, true, true}, Case{8.85, 7, true, true},
          Case{10.75, 7, true, true}, Case{10.85, 8, true, true}}) {
        SCOPED_TRACE(c.at);
        StepTo(start, c.at);
        EXPECT_EQ(panel.IntroStep(), c.step);
        EXPECT_EQ(panel.wellcomeAnm->IsActiveSelf(), c.card);
        EXPECT_EQ(!NotesOn().empty(), c.music);
        EXPECT_EQ(panel.WellcomeState(), c.step >= 4 ? WelcomPanel::SHOW_STATE : "");
    }
    // What the steps moved: the greeting came up to full strength, the message and decorations are in,
    // the tap hint came and went again.
    StepTo(start, 12.0);
    EXPECT_FLOAT_EQ(panel.hello->alpha, 1.0f);
    EXPECT_FLOAT_EQ(panel.hello->transform.scale.x, 1.0f);
    EXPECT_NEAR(panel.hello->transform.position.y, 400.0f, 0.5f);
    EXPECT_FLOAT_EQ(panel.wcElement->alpha, 1.0f);
    EXPECT_FLOAT_EQ(panel.decor->alpha, 1.0f);
    EXPECT_FLOAT_EQ(panel.diskCover->alpha, 1.0f);
    EXPECT_FLOAT_EQ(panel.pcElement->alpha, 0.0f);
    // The music cycles through the background song's chords.
    std::vector<int> keys;
    for (const auto& call : NotesOn()) keys.push_back(call.key);
    ASSERT_GE(keys.size(), 6u);
    EXPECT_EQ(std::vector<int>(keys.begin(), keys.begin() + 6), (std::vector<int>{60, 64, 62, 65, 60, 64}));
}

TEST_F(WelcomePanelTest, PlayFadesTheMusicForASecondThenStartsTheFirstSongOnce) {
    const double start = OpenPanel();
    StepTo(start, 4.0);  // the card is up, the intro still running
    WelcomPanel& panel = *Panel();
    Tap(*panel.btnPlay);
    const double tapped = Now();
    Tap(*panel.btnPlay);  // ignored during the fade
    EXPECT_FALSE(panel.CanPlay());

    const std::size_t before = NotesOn().size();
    StepTo(tapped, 0.95);
    EXPECT_FALSE(Loaded("MainGame"));
    EXPECT_EQ(CurrentSong(), nullptr);
    // Chords sounded during the fade get quieter.
    const auto notes = NotesOn();
    ASSERT_GT(notes.size(), before + 1);
    EXPECT_LT(notes.back().velocity, notes[before].velocity);

    StepTo(tapped, 1.1);
    ASSERT_NE(CurrentSong(), nullptr);
    EXPECT_EQ(CurrentSong()->ID, 2);
    EXPECT_EQ(GameManager::Instance().GameData().lastPlaySongID, "song2");
    Engine::StoredSettings reread(world.DataFolder());
    EXPECT_EQ(reread.GetString(Kesto::Orvane::SettingKeys::LAST_PLAY_SONG_ID), "song2");
    const std::size_t afterFade = NotesOn().size();
    StepTo(tapped, 1.6);
    EXPECT_TRUE(Loaded("MainGame"));
    EXPECT_EQ(NotesOn().size(), afterFade);  // silent once faded
}

TEST_F(WelcomePanelTest, AFirstSongMissingFromTheCatalogueFallsBackToTheFirstOne) {
    GameManager::Instance().configs->idsongfirst = 99;
    OpenPanel();
    EXPECT_EQ(Panel()->lbNameSong->Text(), "Little Star");
    EXPECT_TRUE(Panel()->btnPlay->GetNode().IsActiveSelf());
    Nav().OpenScene(Scenes::HomeUI);
    StepSeconds(0.5);

    GameManager::Instance().StoreData().listAllSongs.clear();
    OpenPanel();
    EXPECT_EQ(Panel()->lbNameSong->Text(), "");
    EXPECT_FALSE(Panel()->btnPlay->GetNode().IsActiveSelf());
    Panel()->PlaySong();
    StepSeconds(1.5);
    EXPECT_FALSE(Loaded("MainGame"));
}

}  // namespace
