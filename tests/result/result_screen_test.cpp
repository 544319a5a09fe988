// The result screen: what a run stores and in which order, the score counting up, stars or crowns,
// the best score or the new-best effect, the songs a rise of the star total unlocks, and the replay and
// menu buttons.

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <string>
#include <vector>

#include "flow/result_scene_controller.h"
#include "services/ad_helper.h"
#include "tests/result/play_flow_world.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/sprite.h"

namespace {

using Kesto::Orvane::ResultSceneController;
using Kesto::Orvane::ScoreItemModel;
using Kesto::Orvane::ScoreType;
using Kesto::Orvane::SongDataModel;
using ProjectConstants::Scenes;

// Opens the result screen for a made-up run and checks what it stores, shows and opens next. Every
// test starts with three lives, no diamonds and the chosen song "song-a", which has no record
// until SetBest or a run adds one. Time passes only through StepFrames and StepSeconds, so the
// waits in a test add up to the screen's age.
class ResultScreen : public PlayFlow::PlayFlowWorld {
protected:
    ResultScreen() {
        FinishFirstRun();
        SetWallet(3, 0);
        song = std::make_shared<SongDataModel>();
        song->storeID = "song-a";
        song->name = "Song A";
        ChooseSong(song);
    }

    // The run is set before the scene opens because the screen stores it while opening. After two
    // frames the records can be read. The reference belongs to the open scene, so a test calls
    // Show again after leaving it and does not go on using the old one.
    ResultSceneController& Show(int score, int starTotal) {
        SetRun(score, starTotal);
        Nav().OpenScene(Scenes::ResultUI);
        StepFrames(2);
        ResultSceneController* screen = ControllerIn<ResultSceneController>("ResultUI");
        EXPECT_NE(screen, nullptr);
        return *screen;
    }
    // Adds a record to the list directly, without replacing an older one for the same song.
    // RefreshMetric has to follow, so that lookups and star totals take the new record into
    // account.
    void SetBest(const std::string& storeID, int score, int stars, int crowns) {
        Profile().ListHighScore()->push_back(ScoreItemModel{score, stars, crowns, storeID});
        Scores().RefreshMetric();
    }
    // Keeps the order score, stars, crowns, the same as Case::best, so that the two can be
    // compared whole.
    std::vector<int> Best(const std::string& storeID) {
        return {Scores().GetHighScore(storeID, ScoreType::Score), Scores().GetHighScore(storeID, ScoreType::Star),
                Scores().GetHighScore(storeID, ScoreType::Crown)};
    }
    // Which slots of `slots` are lit, judged by their lit and unlit children.
    std::vector<bool> Lit(Engine::NodeId slots) {
        std::vector<bool> lit;
        const auto& children = world.Find(slots)->Children();
        // The children come in pairs, first the lit picture of a slot and then its unlit one. Six
        // children give three values, and a child left over without a partner is skipped.
        for (std::size_t i = 0; i + 1 < children.size(); i += 2) {
            // Exactly one of each pair may be active; both or neither would make the slot's state
            // meaningless.
            EXPECT_NE(children[i]->IsActiveSelf(), children[i + 1]->IsActiveSelf());
            lit.push_back(children[i]->IsActiveSelf());
        }
        return lit;
    }
    // Puts a song into the store's catalogue, where the screen looks for songs that a higher star
    // total unlocks. The order of the calls is the catalogue order.
    std::shared_ptr<SongDataModel> AddCatalogueSong(const std::string& id, int starsToUnlock, int price = 0) {
        auto s = std::make_shared<SongDataModel>();
        s->storeID = id;
        s->starsToUnlock = starsToUnlock;
        s->pricePrimary = price;
        Manager().StoreData().listAllSongs.push_back(s);
        return s;
    }

    std::shared_ptr<SongDataModel> song;
};

// Separates what is stored from what is shown: the record changes only with a higher score, while
// the stars or crowns on screen always belong to the run just played.
TEST_F(ResultScreen, StoresStarsAndCrownsOnlyWithANewBestScore) {
    struct Case {
        const char* name;
        bool stored;  // a record exists before the run
        int storedScore, storedStars, storedCrowns;
        int score, starTotal;
        std::vector<int> best;  // score, stars, crowns afterwards
        // The row that stays hidden in a case is left empty here, since it is not compared.
        std::vector<bool> starsLit, crownsLit;
        bool crownsShown;
        std::string highScoreText;
    };
    // Totals up to three count as stars, and what goes beyond them as crowns: 5 gives 3 stars and
    // 2 crowns, 6 gives 3 and 3. In the third case 300 does not beat 500, so the record keeps its
    // single star although three crowns are lit.
    const Case cases[] = {
        {"first score is a new best", false, 0, 0, 0, 120, 5, {120, 3, 2}, {}, {true, true, false}, true, ""},
        {"beaten score stores more stars", true, 100, 1, 0, 150, 2, {150, 2, 0}, {true, true, false}, {}, false, ""},
        {"lower score keeps the stored stars",
         true,
         500,
         1,
         0,
         300,
         6,
         {500, 1, 0},
         {},
         {true, true, true},
         true,
         "Best 500"},
        {"equal score is no new best", true, 300, 2, 1, 300, 3, {300, 2, 1}, {true, true, true}, {}, false, "Best 300"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a song ID of its own, so the record stored by one case cannot decide
        // whether the next is a new best.
        const std::string id = std::string("song-") + c.name;
        song->storeID = id;
        if (c.stored) SetBest(id, c.storedScore, c.storedStars, c.storedCrowns);
        ResultSceneController& screen = Show(c.score, c.starTotal);
        EXPECT_EQ(Best(id), c.best);
        EXPECT_EQ(Active(screen.crownImages), c.crownsShown);
        EXPECT_EQ(Active(screen.starImages), !c.crownsShown);
        if (c.crownsShown)
            EXPECT_EQ(Lit(screen.crownImages), c.crownsLit);
        else
            EXPECT_EQ(Lit(screen.starImages), c.starsLit);
        EXPECT_EQ(screen.lbHighScore->Text(), c.highScoreText);
        EXPECT_EQ(Manager().GameData().lastPlaySongID, id);
        // Leaves the result screen and lets the change finish, so that the next case opens a new
        // one.
        Nav().OpenScene(Scenes::SongList);
        StepSeconds(0.5);
    }
}

// Follows one new best along the time line: nothing counted at 0.45 seconds, about half at 0.95,
// all of it at 1.55 and the effect by 2.05.
TEST_F(ResultScreen, ScoreCountsUpFromHalfASecondToOneAndAHalfAndTheNewBestEffectFollows) {
    ResultSceneController& screen = Show(900, 1);
    EXPECT_EQ(screen.lbScore->Text(), "0");
    StepSeconds(0.45);
    EXPECT_EQ(screen.lbScore->Text(), "0");
    StepSeconds(0.5);  // about half-way
    // At 0.95 seconds 0.45 of the count's one second has passed; an even count would show about
    // 405 of 900. The wide bounds leave room for a few frames more or less.
    const int middle = std::stoi(screen.lbScore->Text());
    EXPECT_GT(middle, 300);
    EXPECT_LT(middle, 600);
    StepSeconds(0.6);
    EXPECT_EQ(screen.lbScore->Text(), "900");
    // The count is complete, but the effect has to wait for its own moment.
    EXPECT_FALSE(Active(screen.imgNewBest));
    StepSeconds(0.5);  // 2.05 s
    EXPECT_TRUE(Active(screen.imgNewBest));
    EXPECT_EQ(screen.lbHighScore->Text(), "");
}

TEST_F(ResultScreen, NothingScoredGivesTheLifeBackAndShowsNoNewBestEffect) {
    ResultSceneController& screen = Show(0, 0);
    // The wallet starts at three lives, and opening the screen with a score of zero adds one.
    EXPECT_EQ(Profile().CurrentLife(), 4);
    StepSeconds(2.5);
    EXPECT_FALSE(Active(screen.imgNewBest));
    EXPECT_EQ(Best("song-a")[0], 0);

    Nav().OpenScene(Scenes::SongList);
    StepSeconds(0.5);
    // The same screen with a score of 10 must leave the four lives alone; one more would show that
    // the refund does not look at the score.
    Show(10, 1);
    EXPECT_EQ(Profile().CurrentLife(), 4);  // a run that scored keeps its cost
}

// The buttons come 0.25 seconds after the two or three the name speaks of: at 2.25 without a new
// best and at 3.25 with one. Each moment is bracketed, by 2.1 and 2.4 seconds and by 3.1 and 3.4.
TEST_F(ResultScreen, ButtonsSlideInAfterTwoSecondsOrThreeAfterANewBest) {
    SetBest("song-a", 1000, 3, 0);
    ResultSceneController& plain = Show(10, 1);
    StepSeconds(0.1);
    // Until they slide in, no sliver of them shows at the bottom of the window.
    EXPECT_GE(plain.homeBtn->WorldRect().y, 1920.0f);
    StepSeconds(2.0);
    EXPECT_FALSE(plain.buttonsShown);
    StepSeconds(0.3);  // 2.4 s: 2.0 + 0.25
    EXPECT_TRUE(plain.buttonsShown);
    StepSeconds(0.7);
    // By now the slide is over. BarPosition takes the distance from the centre and the height
    // above the bottom edge, so the buttons stand 150 to either side at a height of 350.
    EXPECT_EQ(plain.homeBtn->GetNode().transform.position, ResultSceneController::BarPosition(-150.0f, 350.0f));
    EXPECT_EQ(plain.RetryBtn->GetNode().transform.position, ResultSceneController::BarPosition(150.0f, 350.0f));
    EXPECT_TRUE(plain.RetryBtn->GetNode().IsActiveSelf());
    EXPECT_FALSE(plain.RetryBtnVideo->GetNode().IsActiveSelf());

    Nav().OpenScene(Scenes::SongList);
    StepSeconds(0.5);
    // 2000 beats the stored 1000, which turns the same song into a new best and brings the longer
    // wait.
    ResultSceneController& best = Show(2000, 1);
    StepSeconds(3.1);
    EXPECT_FALSE(best.buttonsShown);
    StepSeconds(0.3);
    EXPECT_TRUE(best.buttonsShown);
}

TEST_F(ResultScreen, OnlyAPricedSongStillLockedNeedsAVideoForItsReplay) {
    struct Case {
        const char* name;
        int price;
        bool bought;
        int starsToUnlock;
        bool plainReplay;
    };
    // One reason is enough for the plain replay: no price, already bought, or enough stars. A
    // requirement of -1 means that stars cannot unlock the song; simply comparing it with the
    // total would wrongly let it through, since any total is above -1.
    const Case cases[] = {
        {"free", 0, false, 99, true},
        {"bought", 50, true, 99, true},
        {"priced but unlocked by the stars", 50, false, 1, true},
        {"priced and locked", 50, false, 99, false},
        {"priced and only for sale", 50, false, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        song->pricePrimary = c.price;
        song->starsToUnlock = c.starsToUnlock;
        // The profile is shared by the cases, so a purchase from an earlier one is removed first.
        Profile().ListBoughtSongs()->clear();
        if (c.bought) Profile().ListBoughtSongs()->push_back(song->storeID);
        ResultSceneController& screen = Show(10, 1);  // its star is the one that unlocks at 1
        StepSeconds(3.5);
        EXPECT_EQ(screen.RetryBtn->GetNode().IsActiveSelf(), c.plainReplay);
        EXPECT_EQ(screen.RetryBtnVideo->GetNode().IsActiveSelf(), !c.plainReplay);
        Nav().OpenScene(Scenes::SongList);
        StepSeconds(0.5);
    }
}

TEST_F(ResultScreen, SongsUnlockedByTheNewStarTotalAreAnnouncedAndTheButtonsWaitForThePopup) {
    // Twelve stars before the run, from four other songs.
    for (const char* id : {"x1", "x2", "x3", "x4"}) SetBest(id, 100, 3, 0);
    // The run lifts the total from 12 to 15. The song for 10 was open before, those for 13 and 15
    // are new because reaching the number is enough, and the one for 16 stays locked.
    AddCatalogueSong("need10", 10);
    AddCatalogueSong("need13", 13);
    AddCatalogueSong("need15", 15);
    AddCatalogueSong("need16", 16);
    ResultSceneController& screen = Show(500, 3);
    // Despite its name the setting holds a star total, the 12 from before this run, against which
    // the new total is compared.
    EXPECT_EQ(world.Settings().GetInt(ResultSceneController::OLD_SCORE_SETTING, -1), 12);
    EXPECT_EQ(Profile().TotalStars(), 15);
    EXPECT_TRUE(screen.hasNewSongsUnlocked);
    EXPECT_TRUE(Manager().SessionData().needAttentionSongList);
    // The popup is expected between 2.4 and 2.6 seconds; the flags checked above are set as soon
    // as the screen opens.
    StepSeconds(2.4);
    EXPECT_EQ(world.SceneRoot("SongUnlockedPopup"), nullptr);
    StepSeconds(0.2);
    ASSERT_NE(world.SceneRoot("SongUnlockedPopup"), nullptr);

    // The popup was opened with the two songs in catalogue order.
    StepSeconds(5.0);
    EXPECT_FALSE(screen.buttonsShown);  // the popup is still open
    // Closing the popup starts the wait for the buttons: they are still missing after 0.9 seconds
    // and there after 1.3.
    Nav().CloseScene();
    StepSeconds(0.9);
    EXPECT_FALSE(screen.buttonsShown);
    StepSeconds(0.4);
    EXPECT_TRUE(screen.buttonsShown);
}

TEST_F(ResultScreen, LeavingBeforeTheAnnouncementCancelsIt) {
    for (const char* id : {"x1", "x2", "x3", "x4"}) SetBest(id, 100, 3, 0);
    AddCatalogueSong("need13", 13);
    ResultSceneController& screen = Show(500, 3);
    // Makes sure that an announcement is pending; otherwise its absence at the end would prove
    // nothing.
    ASSERT_TRUE(screen.hasNewSongsUnlocked);
    StepSeconds(2.0);
    // Leaves at two seconds, about half a second before the popup is due. The following second
    // runs past that moment.
    screen.Menu();
    StepSeconds(1.0);
    EXPECT_EQ(world.SceneRoot("SongUnlockedPopup"), nullptr);
    EXPECT_EQ(Package().CurrentScreen(), "SongList");
}

// Taps replay twice on the same screen, first with no life left and then with two, to show that a
// refusal leaves the button usable.
TEST_F(ResultScreen, ReplayOpensThePlayScreenWithTheReplayCommandUnlessLivesRunOut) {
    // The play screen really opens here, so the song needs packaged tiles. Price zero gives it the
    // plain replay button.
    ChoosePackagedSong("fur_elise")->pricePrimary = 0;
    ResultSceneController& screen = Show(10, 1);
    StepSeconds(3.5);
    ASSERT_TRUE(screen.buttonsShown);
    SetWallet(0, 0);
    Tap(*screen.RetryBtn);
    StepFrames(2);
    // The tap is logged even though the replay is refused.
    EXPECT_TRUE(Clicked("Try replay song in RESULT"));
    EXPECT_NE(world.SceneRoot("LivesPopup"), nullptr);
    EXPECT_FALSE(screen.isNavigatingAway);
    Nav().CloseScene();
    StepFrames(2);

    SetWallet(2, 0);
    Tap(*screen.RetryBtn);
    // The flag is set during the tap itself, while the change of screen takes some frames more.
    EXPECT_TRUE(screen.isNavigatingAway);
    StepSeconds(0.5);
    EXPECT_EQ(Package().CurrentScreen(), "MainGame");
    StepSeconds(1.0);
    EXPECT_EQ(Profile().CurrentLife(), 1);  // the replayed run took its life
}

// The song list's button and the first star come first in reading order: on the left, and on the right
// in a right-to-left language; the screen shown in English again puts them back.
TEST_F(ResultScreen, MenuGoesToTheSongListAndSaysSo) {
    Ui::Localization& texts = Ui::Localization::Instance();
    // The third column provides the right-to-left language. Its caption differs from the English
    // one, so a button left in the old language is noticed.
    texts.LoadCsv("Key,English,Arabic\nmenu_songs,Songs,Songs-ar\n");
    struct Case {
        const char* language;
        const char* caption;
        float homeX;
    };
    for (const Case c :
         {Case{"English", "Songs", -150.0f}, Case{"Arabic", "Songs-ar", 150.0f}, Case{"English", "Songs", -150.0f}}) {
        SCOPED_TRACE(c.language);
        // The language is set before the screen opens, because the places of buttons and stars
        // depend on it.
        ASSERT_TRUE(texts.SetLanguage(c.language));
        ResultSceneController& screen = Show(10, 1);
        StepSeconds(3.5);
        ASSERT_TRUE(screen.buttonsShown);
        StepSeconds(1.0);  // slid in
        const auto* caption = screen.homeBtn->GetNode().GetComponentInChildren<Ui::Label>();
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->Text(), c.caption) << "the button is named after the screen it opens";
        EXPECT_EQ(screen.homeBtn->GetNode().transform.position, ResultSceneController::BarPosition(c.homeX, 350.0f));
        EXPECT_EQ(screen.RetryBtn->GetNode().transform.position, ResultSceneController::BarPosition(-c.homeX, 350.0f));
        // The lit and unlit pictures of the first slot must move together, and the crowns too,
        // although their row is hidden for this run.
        for (const char* first : {"StarImages/Star1On", "StarImages/Star1Off", "CrownImages/Crown1On"}) {
            const Engine::Node* slot = screen.GetNode().Find(first);
            ASSERT_NE(slot, nullptr) << first;
            // homeX / 150 is -1 or 1 and gives the side; the slot therefore belongs at -200 in
            // English and at 200 in Arabic.
            EXPECT_FLOAT_EQ(slot->transform.position.x, c.homeX / 150.0f * 200.0f) << first;
        }
        Tap(*screen.homeBtn);
        StepSeconds(0.5);
        EXPECT_EQ(Package().CurrentScreen(), "SongList");
    }
}

TEST_F(ResultScreen, TheBannerNeverCoversTheButtonsAndGoesWithTheScreen) {
    // The adverts have to be started before the screen opens, or there would be no banner to wait
    // for.
    Kesto::Utils::Advertisements::Instance().Initialize();
    StepSeconds(0.5);
    House().loadSeconds = 3.0f;     // a banner that comes only after the buttons
    SetBest("song-a", 1000, 3, 0);  // no new best: the buttons come after 2.25 s
    // Gives the upper edge of the banner's strip. Without a banner it returns a height far below
    // the window, so that any button counts as clear of it.
    const auto bannerTop = [&] {
        Engine::Node* banner = world.Find(House().BannerNode());
        return banner ? banner->Find("Strip")->GetComponent<Ui::Sprite>()->WorldRect().y : 1e9f;
    };
    // With y growing downwards, y + h is a button's lower edge, and the larger of the two belongs
    // to the button nearest the banner.
    const auto lowestButton = [](const ResultSceneController& screen) {
        const Engine::Rect home = screen.homeBtn->WorldRect(), retry = screen.RetryBtn->WorldRect();
        return std::max(home.y + home.h, retry.y + retry.h);
    };

    ResultSceneController& screen = Show(10, 1);
    StepSeconds(2.6);
    ASSERT_TRUE(screen.buttonsShown);
    EXPECT_FALSE(House().IsBannerShown());
    StepSeconds(1.5);  // the banner comes, the buttons make way
    ASSERT_TRUE(House().IsBannerShown());
    EXPECT_LT(lowestButton(screen), bannerTop());
    EXPECT_EQ(
        screen.homeBtn->GetNode().transform.position,
        ResultSceneController::BarPosition(ResultSceneController::HOME_X, ResultSceneController::BUTTON_Y_WITH_BANNER));

    // Left by any way, the screen takes its banner along.
    Nav().OpenScene(Scenes::SongList);
    StepSeconds(0.5);
    EXPECT_FALSE(House().IsBannerShown());

    // Also one still loading when the player leaves: it never comes over the next screen.
    ResultSceneController& again = Show(10, 1);
    StepSeconds(2.6);
    ASSERT_FALSE(House().IsBannerShown());
    Tap(*again.homeBtn);
    // Four seconds are longer than the three the banner needs to load, so one that was not
    // cancelled would have appeared by now.
    StepSeconds(4.0);
    EXPECT_EQ(Package().CurrentScreen(), "SongList");
    EXPECT_FALSE(House().IsBannerShown());
}

TEST_F(ResultScreen, ReplayByVideoNeedsAVideoWatchedToTheEndAndTheHouseOnesPlayOffline) {
    // A price together with more stars than the run can bring keeps the song locked, so its replay
    // asks for a video.
    song->pricePrimary = 50;
    song->starsToUnlock = 99;
    ChooseSong(song);
    ResultSceneController& screen = Show(10, 1);
    StepSeconds(3.5);
    ASSERT_TRUE(screen.RetryBtnVideo->GetNode().IsActiveSelf());
    Tap(*screen.RetryBtnVideo);  // the adverts have not started: no video to show
    EXPECT_TRUE(Active(screen.noVideoPanel));
    // The two notices stand for different reasons: here a video is missing, not the network.
    EXPECT_FALSE(Active(screen.noInternetPanel));
    // The notice leaves the buttons in sight and within reach.
    const Engine::Rect notice = world.Find(screen.noVideoPanel)->GetComponent<Ui::Sprite>()->WorldRect();
    for (const Ui::Button* button : {screen.homeBtn, screen.RetryBtnVideo, screen.videoRewardBtn})
        EXPECT_FALSE(notice.Overlaps(button->WorldRect())) << button->GetNode().Name();
    StepSeconds(3.1);
    EXPECT_FALSE(Active(screen.noVideoPanel));

    Kesto::Utils::Advertisements::Instance().Initialize();
    StepSeconds(0.5);
    // The network goes away after the adverts have started, so the video that follows plays
    // offline.
    network.online = false;
    Tap(*screen.RetryBtnVideo);
    StepFrames(2);
    ASSERT_TRUE(House().IsVideoOnScreen()) << "the house adverts need no network";
    House().ClosePanel();  // closed early
    // Waits long enough for a replay granted by mistake to show itself.
    StepSeconds(0.6);
    EXPECT_FALSE(screen.isNavigatingAway);
    // From here a video counts as watched to its end at once, so the same ClosePanel call now
    // earns the replay.
    House().script.completeVideosAtOnce = true;
    Tap(*screen.RetryBtnVideo);
    StepFrames(2);
    House().ClosePanel();
    StepSeconds(0.2);
    EXPECT_TRUE(screen.isNavigatingAway);
    EXPECT_TRUE(Clicked("Try replay song in RESULT"));
}

}  // namespace

namespace {

TEST_F(ResultScreen, TheFreeDiamondVideoPaysItsReward) {
    ChooseSong(song);
    ResultSceneController& screen = Show(10, 1);
    StepSeconds(3.5);
    // The button is already there before the adverts start; what changes afterwards is its
    // caption.
    ASSERT_NE(screen.videoRewardBtn, nullptr);
    ASSERT_TRUE(screen.videoRewardBtn->GetNode().IsActiveInHierarchy());

    // Once a video can play, the button names this game's reward.
    Kesto::Utils::Advertisements::Instance().Initialize();
    StepSeconds(0.5);
    // Looks for the reward's number alone, so the test does not depend on the wording around it.
    const auto* caption = screen.videoRewardBtn->GetNode().GetComponentInChildren<Ui::Label>();
    ASSERT_NE(caption, nullptr);
    EXPECT_NE(caption->Text().find(std::to_string(Kesto::Utils::AdHelper::Instance().diamondsReward)),
              std::string::npos)
        << caption->Text();
    House().script.completeVideosAtOnce = true;
    // The balance is read before the tap, so the check below measures exactly what this one video
    // pays.
    const int diamonds = Profile().CurrentDiamond();
    Tap(*screen.videoRewardBtn);
    StepFrames(2);
    House().ClosePanel();
    StepSeconds(0.2);
    EXPECT_TRUE(Clicked("Video reward in RESULT"));
    EXPECT_EQ(Profile().CurrentDiamond(), diamonds + Kesto::Utils::AdHelper::Instance().diamondsReward);
    EXPECT_FALSE(screen.isNavigatingAway);  // the screen stays
}

}  // namespace
