#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/game_manager.h"
#include "data/link_switches.h"
#include "data/setting_keys.h"
#include "engine/stored_settings.h"
#include "menus/home_scene_controller.h"
#include "menus/song_list_scene_controller.h"
#include "tests/menus/menu_test_world.h"
#include "ui/label.h"
#include "ui/sprite.h"
#include "menus/main_menu_controller.h"
#include "ui/button.h"
#include "ui/recycling_list.h"

namespace {

using Kesto::Orvane::GameManager;
using Kesto::Orvane::HomeSceneController;
using Kesto::Orvane::Scenes;
using Kesto::Orvane::SongDataModel;
using Kesto::Orvane::SongItemType;
using Kesto::Orvane::SongItemView;
using Kesto::Orvane::SongListSceneController;

class SongScreensTest : public MenusTest::MenuWorld {
protected:
    // A catalogue of `normal` songs n0.., then `hot` songs h0.. and `fresh` songs w0...
    void SetCatalogue(int normal, int hot, int fresh) {
        auto store = std::make_shared<Kesto::Orvane::StoreDataModel>();
        const auto add = [&store](const std::string& prefix, int count, SongItemType type) {
            for (int i = 0; i < count; ++i) {
                auto song = std::make_shared<SongDataModel>();
                song->storeID = prefix + std::to_string(i);
                song->name = "Song " + song->storeID;
                song->type = type;
                store->listAllSongs.push_back(song);
                if (type == SongItemType::Hot) store->listHotSongs.push_back(song);
                if (type == SongItemType::New) store->listNewSongs.push_back(song);
            }
        };
        add("n", normal, SongItemType::Normal);
        add("h", hot, SongItemType::Hot);
        add("w", fresh, SongItemType::New);
        store->version = 4;
        GameManager::Instance().storeData = store;
    }
    void SetLives(int lives) {
        Profile().SetCurrentLife(lives);
        StepFrames(1);
    }
    template <typename T>
    T& Screen(const char* name) {
        Engine::Node* root = world.SceneRoot(name);
        EXPECT_NE(root, nullptr) << name;
        return *root->GetComponent<T>();
    }
    std::string CurrentSong() {
        const auto& level = GameManager::Instance().SessionData().currentLevel;
        return level && level->songData ? level->songData->storeID : std::string();
    }
};

TEST_F(SongScreensTest, HomeListsHotThenNewSongsNumberedInOrder) {
    SetCatalogue(4, 3, 2);
    Open(Scenes::HomeUI);
    HomeSceneController& home = Screen<HomeSceneController>("HomeUI");
    ASSERT_TRUE(home.RowsBuilt());
    const std::vector<std::pair<std::string, std::string>> expected{
        {"h0", "1"}, {"h1", "2"}, {"h2", "3"}, {"w0", "4"}, {"w1", "5"}};
    ASSERT_EQ(home.SongItems().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(home.SongItems()[i]->Model()->storeID, expected[i].first);
        EXPECT_EQ(home.SongItems()[i]->lbIndex->Text(), expected[i].second);
        EXPECT_FALSE(home.SongItems()[i]->favoriteImagesContainer->IsActiveSelf()) << "no hearts at home";
    }
}

TEST_F(SongScreensTest, LastPlayedPrefersTheLastRunThenTheStoredIdThenTheFirstSong) {
    SetCatalogue(3, 1, 0);
    Open(Scenes::HomeUI);
    EXPECT_EQ(Screen<HomeSceneController>("HomeUI").lastPlayItem.lbSongTitle->Text(), "Song n0");

    GameManager::Instance().GameData().lastPlaySongID = "n2";
    Open(Scenes::SettingUI);
    Open(Scenes::HomeUI);
    EXPECT_EQ(Screen<HomeSceneController>("HomeUI").lastPlayItem.lbSongTitle->Text(), "Song n2");

    // A Hot song (the welcome panel's) stored as the last one, after a restart: that song, and Replay
    // starts it.
    GameManager::Instance().GameData().lastPlaySongID = "h0";
    Open(Scenes::SettingUI);
    Open(Scenes::HomeUI);
    EXPECT_EQ(Screen<HomeSceneController>("HomeUI").lastPlayItem.lbSongTitle->Text(), "Song h0");
    SetLives(5);
    Screen<HomeSceneController>("HomeUI").ReplayLastSong();
    EXPECT_EQ(CurrentSong(), "h0");

    auto level = std::make_shared<Kesto::Orvane::LevelDataModel>();
    level->songData = GameManager::Instance().storeData->listHotSongs[0];
    GameManager::Instance().SessionData().lastLevel = level;
    Open(Scenes::SettingUI);
    Open(Scenes::HomeUI);
    HomeSceneController& home = Screen<HomeSceneController>("HomeUI");
    EXPECT_EQ(home.lastPlayItem.lbSongTitle->Text(), "Song h0");
    SetLives(5);
    home.ReplayLastSong();
    EXPECT_EQ(GameManager::Instance().SessionData().currentLevel, level);
}

TEST_F(SongScreensTest, HomeStartsOneSongPerVisitAndAsksForLivesWhenOut) {
    SetCatalogue(0, 3, 0);
    Open(Scenes::HomeUI);
    HomeSceneController& home = Screen<HomeSceneController>("HomeUI");

    SetLives(0);
    home.SongItems()[0]->OnSongItemClicked();
    StepSeconds(0.5);
    EXPECT_EQ(CurrentSong(), "");
    EXPECT_EQ(Package().PopupNames(), std::vector<std::string>{"LivesPopup"});
    Nav().CloseScene();
    StepSeconds(0.2);

    SetLives(5);
    home.SongItems()[1]->OnSongItemClicked();
    home.SongItems()[2]->OnSongItemClicked();
    EXPECT_EQ(CurrentSong(), "h1") << "the second tap is ignored";
    StepSeconds(0.5);
    EXPECT_EQ(Package().CurrentScreen(), "MainGame");
}

TEST_F(SongScreensTest, SongsTabMapsPositionsToSongsAndKeepsTheChoice) {
    SetCatalogue(30, 0, 0);
    Open(Scenes::SongList);
    SongListSceneController& screen = Screen<SongListSceneController>("SongList");
    Kesto::Orvane::SongListView& view = *screen.songTab;
    EXPECT_EQ(view.list->MinIndex(), -29);
    EXPECT_EQ(view.list->MaxIndex(), 0);
    EXPECT_EQ(view.lastViewStoreVersion, 4);

    struct Case {
        int realIndex;
        const char* id;
        const char* number;
    };
    Engine::Node& row = view.rows[0]->GetNode();
    for (const Case c : {Case{0, "n0", "1"}, Case{-14, "n14", "15"}, Case{-29, "n29", "30"}}) {
        view.OnSongItemNeedInitialized(row, 0, c.realIndex);
        EXPECT_EQ(view.rows[0]->Model()->storeID, c.id);
        EXPECT_EQ(view.rows[0]->lbIndex->Text(), c.number);
        EXPECT_TRUE(row.IsActiveSelf());
        EXPECT_TRUE(view.rows[0]->favoriteImagesContainer->IsActiveSelf()) << "the song list shows hearts";
    }
    view.OnSongItemNeedInitialized(row, 0, -30);
    EXPECT_FALSE(row.IsActiveSelf()) << "a position past the data hides its row";

    SetLives(3);
    view.rows[1]->OnSongItemClicked();
    view.rows[2]->OnSongItemClicked();
    EXPECT_EQ(CurrentSong(), view.rows[1]->Model()->storeID);
    EXPECT_EQ(GameManager::Instance().GameData().lastPlaySongID, view.rows[1]->Model()->storeID);
    EXPECT_EQ(world.Settings().GetString(Kesto::Orvane::SettingKeys::LAST_PLAY_SONG_ID, ""),
              view.rows[1]->Model()->storeID);
}

TEST_F(SongScreensTest, WithoutLivesTheSongsTabOpensTheLivesPopup) {
    SetCatalogue(3, 0, 0);
    Open(Scenes::SongList);
    Kesto::Orvane::SongListView& view = *Screen<SongListSceneController>("SongList").songTab;
    SetLives(0);
    view.rows[0]->OnSongItemClicked();
    StepSeconds(0.3);
    EXPECT_EQ(CurrentSong(), "");
    EXPECT_EQ(Package().PopupNames(), std::vector<std::string>{"LivesPopup"});
    EXPECT_EQ(Package().CurrentScreen(), "SongList");
}

TEST_F(SongScreensTest, TheSpinButtonOfflineOpensTheWheel) {
    SetCatalogue(0, 1, 0);
    Open(Scenes::HomeUI);
    Tap(*Screen<HomeSceneController>("HomeUI").btnSpin);
    StepFrames(3);
    EXPECT_FALSE(Menu().PanelErrorNet->IsActiveSelf());
    EXPECT_EQ(Package().PopupNames(), std::vector<std::string>{"SpinWheel"});
}

// The shown, working buttons outside `skip`.
void ButtonsOf(const Engine::Node& node, const Engine::Node& skip, std::vector<const Ui::Button*>& out) {
    if (&node == &skip || !node.IsActiveSelf()) return;
    if (const auto* button = node.GetComponent<Ui::Button>(); button && button->IsInteractable()) out.push_back(button);
    for (const auto& child : node.Children()) ButtonsOf(*child, skip, out);
}

TEST_F(SongScreensTest, ANoticeCoversNoButtonOfTheScreenShown) {
    SetCatalogue(12, 3, 0);
    for (const Scenes scene : {Scenes::HomeUI, Scenes::SongList}) {
        Open(scene);
        Menu().ShowPanelNoVideo();
        const Engine::Node& notice = *Menu().PanelNoVideo;
        const Engine::Rect spot = notice.GetComponent<Ui::Sprite>()->WorldRect();
        std::vector<const Ui::Button*> buttons;
        ButtonsOf(world.Root(), notice, buttons);
        ASSERT_GT(buttons.size(), 4u);
        for (const Ui::Button* button : buttons)
            EXPECT_FALSE(spot.Overlaps(button->WorldRect()))
                << button->GetNode().Name() << " on " << static_cast<int>(scene) << " under the notice at y " << spot.y;
        Menu().ClosePanelNoVideo();
    }
}

TEST(NoticePlace, TheNearestClearPlaceOrTheLeastCovered) {
    using Kesto::Orvane::MainMenuController;
    const Engine::Vec2 size{760.0f, 170.0f}, preferred{540.0f, 1560.0f};
    struct Case {
        const char* name;
        std::vector<Engine::Rect> buttons;
        Engine::Vec2 at;
    };
    const Case cases[] = {
        {"nothing in the way", {}, {540.0f, 1560.0f}},
        {"a button beside the notice's span does not count", {{930.0f, 1500.0f, 100.0f, 100.0f}}, {540.0f, 1560.0f}},
        {"a button under its left end: centred clear of it", {{100.0f, 1500.0f, 200.0f, 100.0f}}, {540.0f, 1690.0f}},
        {"a column of buttons at the left: against the right edge",
         {{100.0f, 0.0f, 200.0f, 1920.0f}},
         {690.0f, 1560.0f}},
        {"a bar of buttons across: the nearest height clear of it",
         {{0.0f, 1500.0f, 1080.0f, 100.0f}},
         {540.0f, 1690.0f}},
        {"buttons everywhere but a gap: the least covered",
         {{0.0f, 0.0f, 1080.0f, 1500.0f}, {0.0f, 1600.0f, 1080.0f, 320.0f}},
         {540.0f, 1560.0f}},
        {"kept inside the screen", {{0.0f, 1000.0f, 1080.0f, 920.0f}}, {540.0f, 910.0f}},
    };
    for (const Case& c : cases) {
        const Engine::Vec2 at = MainMenuController::ClearSpot(size, preferred, c.buttons);
        EXPECT_FLOAT_EQ(at.x, c.at.x) << c.name;
        EXPECT_FLOAT_EQ(at.y, c.at.y) << c.name;
    }
}

TEST_F(SongScreensTest, TheAdvertSwitchLeavesNoEmptyRowsAmongTheSongs) {
    SetCatalogue(30, 0, 0);
    Kesto::Orvane::LinkSwitches::Instance().moreGameAndroidActive = true;
    GameManager::Instance().configs->indexNativeAds = {7, 14};
    Open(Scenes::SongList);
    Kesto::Orvane::SongListView& view = *Screen<SongListSceneController>("SongList").songTab;
    EXPECT_EQ(view.list->MinIndex(), -29) << "30 songs and no slot";
    struct Case {
        int position;
        const char* id;
        const char* number;
    };
    Engine::Node& row = view.rows[0]->GetNode();
    for (const Case c : {Case{6, "n6", "7"}, Case{7, "n7", "8"}, Case{14, "n14", "15"}, Case{29, "n29", "30"}}) {
        view.OnSongItemNeedInitialized(row, 0, -c.position);
        EXPECT_TRUE(row.IsActiveSelf()) << c.position;
        EXPECT_EQ(view.rows[0]->Model()->storeID, c.id) << c.position;
        EXPECT_EQ(view.rows[0]->lbIndex->Text(), c.number) << c.position;
    }
}

TEST_F(SongScreensTest, AnEmptyCatalogueKeepsTheListItHad) {
    SetCatalogue(5, 0, 0);
    Open(Scenes::SongList);
    Kesto::Orvane::SongListView& view = *Screen<SongListSceneController>("SongList").songTab;
    ASSERT_EQ(view.Data().size(), 5u);
    Kesto::Orvane::StoreDataModel empty;
    view.RefreshSongList(&empty);
    EXPECT_EQ(view.Data().size(), 5u);
    EXPECT_EQ(view.list->MinIndex(), -4);
}

TEST_F(SongScreensTest, FavouritesListInCatalogueOrderAndShowTheEmptyNote) {
    SetCatalogue(6, 0, 0);
    Open(Scenes::SongList);
    SongListSceneController& screen = Screen<SongListSceneController>("SongList");
    screen.OnClickFavoriteTab();
    StepFrames(3);
    EXPECT_TRUE(screen.favoriteTab->IsEmptyShown());
    EXPECT_TRUE(screen.favoriteTab->rows.empty());
    EXPECT_TRUE(screen.favoriteTabMarker->IsActiveSelf());
    EXPECT_FALSE(screen.songTabMarker->IsActiveSelf());

    screen.OnClickSongTab();
    StepFrames(2);
    Kesto::Orvane::SongListView& view = *screen.songTab;
    // Mark n4, then n1: the tab lists them in catalogue order.
    for (int position : {-4, -1}) {
        view.OnSongItemNeedInitialized(view.rows[0]->GetNode(), 0, position);
        view.OnChangFavorite(*view.rows[0]);
        EXPECT_TRUE(view.rows[0]->IsFavoriteShown());
    }
    EXPECT_EQ(*Profile().ListFavoriteSongs(), (std::vector<std::string>{"n4", "n1"}));
    screen.OnClickFavoriteTab();
    StepFrames(3);
    ASSERT_EQ(screen.favoriteTab->rows.size(), 2u);
    EXPECT_EQ(screen.favoriteTab->rows[0]->Model()->storeID, "n1");
    EXPECT_EQ(screen.favoriteTab->rows[1]->Model()->storeID, "n4");
    EXPECT_FALSE(screen.favoriteTab->IsEmptyShown());

    // Unmarking flips the hearts at once; the tab drops the song on its next visit.
    screen.favoriteTab->OnChangFavorite(*screen.favoriteTab->rows[0]);
    EXPECT_FALSE(screen.favoriteTab->rows[0]->IsFavoriteShown());
    screen.OnClickSongTab();
    StepFrames(2);
    screen.OnClickFavoriteTab();
    StepFrames(3);
    ASSERT_EQ(screen.favoriteTab->rows.size(), 1u);
    EXPECT_EQ(screen.favoriteTab->rows[0]->Model()->storeID, "n4");
}

}  // namespace
