#include <gtest/gtest.h>

#include "engine/files.h"

#include <memory>
#include <string>
#include <vector>

#include "data/high_score_manager.h"
#include "flow/message_box.h"
#include "menus/song_item_view.h"
#include "tests/menus/menu_test_world.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/localization.h"

namespace {

using Kesto::Orvane::IsSongUnlocked;
using Kesto::Orvane::SongDataModel;
using Kesto::Orvane::SongItemType;
using Kesto::Orvane::SongItemView;
namespace SongActions = Kesto::Orvane::SongActions;

std::shared_ptr<SongDataModel> Song(std::string id, int starsToUnlock, int price,
                                    SongItemType type = SongItemType::Normal) {
    auto song = std::make_shared<SongDataModel>();
    song->storeID = std::move(id);
    song->name = "Song " + song->storeID;
    song->author = "Author " + song->storeID;
    song->starsToUnlock = starsToUnlock;
    song->pricePrimary = price;
    song->type = type;
    return song;
}

class SongRowTest : public MenusTest::MenuWorld {
protected:
    // A fresh profile with these best results, diamonds and bought songs.
    void SetRecords(std::vector<Kesto::Orvane::ScoreItemModel> records, int diamonds = 0,
                    std::vector<std::string> bought = {}) {
        Kesto::Orvane::UserDataModel data;
        data.listHighscore = std::move(records);
        data.diamond = diamonds;
        data.listBoughtSongs = std::move(bought);
        Profile().SetRawUserData(data);
        Kesto::Orvane::HighScoreManager::Instance().RefreshMetric();
    }
    SongItemView& Row(std::shared_ptr<SongDataModel> song) {
        SongItemView& row = SongItemView::Build(Scene(), "Row", {540.0f, 900.0f});
        row.SetIndex(7);
        row.SetModel(std::move(song));
        return row;
    }
};

TEST(SongLockRule, StarsOrPurchaseUnlock) {
    const std::vector<std::string> bought{"b1", "B2"};
    struct Case {
        int starsToUnlock;
        int totalStars;
        const char* id;
        bool unlocked;
    };
    for (const Case c :
         {Case{0, 0, "x", true}, Case{15, 12, "x", false}, Case{12, 12, "x", true}, Case{13, 12, "x", false},
          Case{-1, 0, "x", false}, Case{-1, 999, "x", false}, Case{-1, 0, "b1", true}, Case{40, 3, "B2", true},
          Case{40, 3, "b2", false}, Case{40, 3, "b1 ", false}}) {
        SongDataModel song;
        song.storeID = c.id;
        song.starsToUnlock = c.starsToUnlock;
        EXPECT_EQ(IsSongUnlocked(song, c.totalStars, &bought), c.unlocked)
            << c.starsToUnlock << " stars needed, " << c.totalStars << " held, id '" << c.id << "'";
    }
    SongDataModel locked;
    locked.starsToUnlock = 5;
    EXPECT_FALSE(IsSongUnlocked(locked, 0, nullptr));
}

TEST_F(SongRowTest, LockedRowShowsMissingStarsAndPrice) {
    SetRecords({{0, 3, 0, "a"}, {0, 3, 0, "b"}, {0, 3, 0, "c"}, {0, 3, 0, "d"}});  // 12 stars
    SongItemView& row = Row(Song("s15", 15, 60, SongItemType::Hot));
    EXPECT_TRUE(row.IsLocked());
    EXPECT_FALSE(row.unlockedGroup->IsActiveSelf());
    EXPECT_EQ(row.lblDeficientStar->Text(), "3 " + Ui::Localization::Instance().Get("lbBuySongStar"));
    EXPECT_FALSE(row.lblBuyToUnlock->GetNode().IsActiveSelf()) << "stars open this song";
    EXPECT_EQ(row.priceRuby->Text(), "x 60");
    EXPECT_EQ(row.lbIndex->Text(), "7");
    EXPECT_EQ(row.lbSongTitle->Text(), "Song s15");
    EXPECT_EQ(row.lbAuthor->Text(), "Author s15");
    EXPECT_TRUE(row.bannerHot->IsActiveSelf());
    EXPECT_FALSE(row.bannerNew->IsActiveSelf());
    for (const auto& mark : row.starImages) EXPECT_FALSE(mark.node->IsActiveSelf());

    row.SetModel(Song("buyonly", -1, 30, SongItemType::New));
    EXPECT_TRUE(row.IsLocked());
    EXPECT_EQ(row.lblDeficientStar->Text(), "");
    // Only diamonds open it: the lock's line says so, in the missing stars' place.
    ASSERT_TRUE(row.lblBuyToUnlock->GetNode().IsActiveInHierarchy());
    EXPECT_EQ(row.lblBuyToUnlock->Key(), "song_buy_to_unlock");
    EXPECT_EQ(row.lblBuyToUnlock->Text(), Ui::Localization::Instance().Get("song_buy_to_unlock"));
    EXPECT_FLOAT_EQ(row.lblBuyToUnlock->WorldRect().y, row.lblDeficientStar->WorldRect().y);
    EXPECT_FALSE(row.bannerHot->IsActiveSelf());
    EXPECT_TRUE(row.bannerNew->IsActiveSelf());

    row.SetModel(Song("open", 0, 30));
    EXPECT_FALSE(row.IsLocked());
    EXPECT_TRUE(row.unlockedGroup->IsActiveSelf());
    EXPECT_FALSE(row.bannerNew->IsActiveSelf());
}

TEST_F(SongRowTest, ResultsShowCrownsOverStars) {
    SetRecords({{900, 3, 2, "crowned"}, {400, 2, 0, "starred"}});
    SongItemView& row = Row(Song("crowned", 0, 0));
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(row.crownImages[i].node->IsActiveSelf());
        EXPECT_EQ(row.crownImages[i].isOn, i < 2) << i;
        EXPECT_FALSE(row.starImages[i].node->IsActiveSelf());
    }
    row.SetModel(Song("starred", 0, 0));
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(row.starImages[i].node->IsActiveSelf());
        EXPECT_EQ(row.starImages[i].isOn, i < 2) << i;
        EXPECT_FALSE(row.crownImages[i].node->IsActiveSelf());
    }
}

TEST_F(SongRowTest, BuyingTakesThePriceOnlyWhenItIsThere) {
    struct Case {
        int diamonds;
        bool bought;
        int left;
    };
    for (const Case c : {Case{50, true, 0}, Case{49, false, 49}, Case{80, true, 30}, Case{0, false, 0}}) {
        SetRecords({}, c.diamonds);
        SongItemView& row = Row(Song("paid", -1, 50));
        ASSERT_TRUE(row.IsLocked());
        EXPECT_EQ(SongActions::BuySong(row), c.bought) << c.diamonds;
        EXPECT_EQ(Profile().CurrentDiamond(), c.left) << c.diamonds;
        EXPECT_EQ(row.IsLocked(), !c.bought) << c.diamonds;
        const std::vector<std::string> expected =
            c.bought ? std::vector<std::string>{"paid"} : std::vector<std::string>{};
        EXPECT_EQ(*Profile().ListBoughtSongs(), expected) << c.diamonds;
        row.GetNode().Destroy();
        StepFrames(1);
    }
}

TEST_F(SongRowTest, ASongWithoutAPriceOpensByStarsAloneAndIsNeverSoldForNothing) {
    for (const int price : {0, -5}) {
        SetRecords({}, 10);
        SongItemView& row = Row(Song("stars_only", 15, price));
        ASSERT_TRUE(row.IsLocked());
        EXPECT_FALSE(row.btnBuy->GetNode().IsActiveSelf()) << price;
        EXPECT_TRUE(row.btnTry->GetNode().IsActiveSelf()) << price;
        EXPECT_FALSE(SongActions::BuySong(row)) << price;
        EXPECT_EQ(Profile().CurrentDiamond(), 10) << price;
        EXPECT_TRUE(Profile().ListBoughtSongs()->empty()) << price;
        EXPECT_TRUE(row.IsLocked()) << price;
        row.SetModel(Song("paid", 15, 40));
        EXPECT_TRUE(row.btnBuy->GetNode().IsActiveSelf()) << price;
        row.GetNode().Destroy();
        StepFrames(1);
    }
}

TEST_F(SongRowTest, TheBuyButtonRaisesThePurchaseForItsOwner) {
    SetRecords({}, 100);
    SongItemView& row = Row(Song("paid", -1, 40));
    auto buy = row.OnTryToBuySong.Subscribe([](SongItemView& r) { SongActions::BuySong(r); });
    StepFrames(2);
    Tap(*row.btnBuy);
    EXPECT_EQ(Profile().CurrentDiamond(), 60);
    EXPECT_FALSE(row.IsLocked());
    StepFrames(3);
    EXPECT_EQ(Menu().diamond.label->Text(), "60");

    // Too few diamonds for the next one: nothing is taken, and the player is told how to get more.
    SongItemView& dear = Row(Song("dear", -1, 90));
    auto buyDear = dear.OnTryToBuySong.Subscribe([](SongItemView& r) { SongActions::BuySong(r); });
    StepFrames(2);
    Tap(*dear.btnBuy);
    StepFrames(2);
    EXPECT_EQ(Profile().CurrentDiamond(), 60);
    EXPECT_TRUE(dear.IsLocked());
    auto* box = world.SceneRoot("MessageBoxPopup");
    ASSERT_NE(box, nullptr) << "no word of the missing diamonds";
    auto* controller = box->GetComponentInChildren<Kesto::Orvane::MessageBoxController>();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->lbTitle->Text(), Ui::Localization::Instance().Get("common_not_enough_diamonds"));
    EXPECT_EQ(controller->lbMessage->Text(), Ui::Localization::Instance().Get("diamonds_ways"));
}

TEST_F(SongRowTest, FavouriteToggleFollowsTheHearts) {
    SongItemView& row = SongItemView::Build(Scene(), "Row", {540.0f, 900.0f});
    row.showFavorite = true;
    row.SetModel(Song("fav", 0, 0));
    ASSERT_TRUE(row.favoriteImages[0]->IsActiveSelf());
    SongActions::ToggleFavorite(row);
    EXPECT_EQ(*Profile().ListFavoriteSongs(), std::vector<std::string>{"fav"});
    EXPECT_TRUE(row.IsFavoriteShown());
    StepFrames(1);  // the favourite is on the disk at the end of the frame
    const std::optional<Kesto::Orvane::UserDataModel> stored = Kesto::Orvane::ProfileHelper::ParseUserDataModel(
        Engine::Files::Read(world.DataFolder() / Kesto::Orvane::GameManager::USER_DATA_FILE).value_or(""));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->listFavoriteSongs, std::vector<std::string>{"fav"});
    ASSERT_EQ(Kesto::Orvane::GameManager::Instance().StoreData().listFavoriteSong.size(), 1u);
    SongActions::ToggleFavorite(row);
    EXPECT_TRUE(Profile().ListFavoriteSongs()->empty());
    EXPECT_FALSE(row.IsFavoriteShown());
    EXPECT_TRUE(Kesto::Orvane::GameManager::Instance().StoreData().listFavoriteSong.empty());

    row.showFavorite = false;
    row.RefreshItemView();
    EXPECT_FALSE(row.favoriteImagesContainer->IsActiveSelf());
}

TEST_F(SongRowTest, TryingWithoutAVideoShowsTheNoVideoNotice) {
    SongItemView& row = Row(Song("locked", 99, 10));
    int selected = 0;
    auto play = row.OnSongSelected.Subscribe([&selected](std::shared_ptr<SongDataModel>) { ++selected; });
    row.OnTrySongClicked();  // offline, with the house adverts not started
    EXPECT_TRUE(Menu().PanelNoVideo->IsActiveSelf());
    EXPECT_FALSE(Menu().PanelErrorNet->IsActiveSelf()) << "the house adverts need no network";
    EXPECT_EQ(selected, 0);
    StepSeconds(3.2);
    EXPECT_FALSE(Menu().PanelNoVideo->IsActiveSelf());
}

}  // namespace

// In a right-to-left language a row reads from the right (number, title, then the buttons), whether it
// was built before the change or after, and stays so as it is handed another song; back in English every
// part returns exactly where it was.
TEST_F(SongRowTest, RowsReadFromTheRightInARightToLeftLanguageAndReturnInEnglish) {
    const auto centre = [](const Ui::Widget& widget) {
        const Engine::Rect r = widget.WorldRect();
        return r.x + r.w * 0.5f;
    };
    ASSERT_TRUE(Ui::Localization::Instance().LoadCsv("KEY,English,Arabic\ncommon_play,Play,Play-ar\n"));
    SetRecords({}, 0);
    SongItemView& row = Row(Song("open", 0, 0));
    const float englishIndex = centre(*row.lbIndex), englishTitle = centre(*row.lbSongTitle),
                englishPlay = centre(*row.btnPlay);
    EXPECT_LT(englishIndex, englishTitle);
    EXPECT_LT(englishTitle, englishPlay);
    EXPECT_EQ(row.lbSongTitle->align, Engine::TextAlign::Left);

    ASSERT_TRUE(Ui::Localization::Instance().SetLanguage("Arabic"));
    SongItemView& built = Row(Song("later", 0, 0));
    for (SongItemView* view : {&row, &built}) {
        EXPECT_GT(centre(*view->lbIndex), centre(*view->lbSongTitle));
        EXPECT_GT(centre(*view->lbSongTitle), centre(*view->btnPlay));
        EXPECT_EQ(view->lbSongTitle->align, Engine::TextAlign::Right);
    }
    // Reused for a locked song: the lock stands before its line, on the right, and Try on the left.
    row.SetModel(Song("locked", 50, 30));
    ASSERT_TRUE(row.IsLocked());
    const Ui::Widget& lock = *row.lockedGroup->Find("Lock")->GetComponent<Ui::Widget>();
    EXPECT_GT(centre(lock), centre(*row.lblDeficientStar));
    EXPECT_EQ(row.lblDeficientStar->align, Engine::TextAlign::Right);
    EXPECT_LT(centre(*row.btnTry), centre(*row.lbSongTitle));
    EXPECT_LT(row.lblDeficientStar->WorldRect().x + row.lblDeficientStar->WorldRect().w, lock.WorldRect().x)
        << "the line ends before the lock";
    row.SetModel(Song("buyonly", -1, 30));
    ASSERT_TRUE(row.lblBuyToUnlock->GetNode().IsActiveInHierarchy());
    EXPECT_EQ(row.lblBuyToUnlock->align, Engine::TextAlign::Right);
    EXPECT_LT(row.lblBuyToUnlock->WorldRect().x + row.lblBuyToUnlock->WorldRect().w, lock.WorldRect().x)
        << "the buy line ends before the lock";

    ASSERT_TRUE(Ui::Localization::Instance().SetLanguage("English"));
    row.SetModel(Song("open", 0, 0));
    EXPECT_FLOAT_EQ(centre(*row.lbIndex), englishIndex);
    EXPECT_FLOAT_EQ(centre(*row.lbSongTitle), englishTitle);
    EXPECT_FLOAT_EQ(centre(*row.btnPlay), englishPlay);
    EXPECT_EQ(row.lbSongTitle->align, Engine::TextAlign::Left);
    EXPECT_EQ(built.lbSongTitle->align, Engine::TextAlign::Left);
}
