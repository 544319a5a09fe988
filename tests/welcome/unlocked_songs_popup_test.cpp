#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "flow/unlocked_songs_routine.h"
#include "menus/unlocked_songs_popup.h"
#include "tests/welcome/welcome_test_world.h"
#include "engine/stored_settings.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/scroll_view.h"
#include "ui/sprite.h"
#include "ui/widget.h"

namespace {

using Kesto::Orvane::Scenes;
using Kesto::Orvane::SongList;
using Kesto::Orvane::UnlockSongItemView;
using Kesto::Orvane::UnlockSongPopupController;
using WelcomeTest::SongDataModel;
using WelcomeTest::SongItemType;

class UnlockedSongsPopup : public WelcomeTest::SongsWorld {
protected:
    UnlockSongPopupController* Popup() { return Find<UnlockSongPopupController>("SongUnlockedPopup"); }
    void OpenWith(Ui::SceneData data) {
        Nav().OpenPopup(Scenes::SongUnlockedPopup, std::move(data));
        StepFrames(2);
    }
    void CloseAll() {
        while (Popup()) {
            Nav().CloseScene();
            StepSeconds(0.2);
        }
    }
    // Titles of the shown rows, in order.
    std::vector<std::string> ShownTitles() {
        std::vector<std::string> titles;
        for (UnlockSongItemView* row : Popup()->listSongItems)
            if (row->GetNode().IsActiveSelf()) titles.push_back(row->lbSongTitle->Text());
        return titles;
    }
    std::shared_ptr<SongDataModel> Song(int id) { return Catalogue()[static_cast<std::size_t>(id - 1)]; }
};

TEST_F(UnlockedSongsPopup, ShowsExactlyTheSongsWhoseStarThresholdWasCrossedAQuarterSecondAfterOpening) {
    struct Case {
        int oldStars, newStars;
        std::vector<std::string> bought;
        std::vector<std::string> titles;
    };
    const std::vector<Case> cases{
        {0, 3, {}, {"Morning Waltz"}},  // reaching a threshold exactly unlocks
        {3, 4, {}, {}},                 // a threshold already passed does not again
        {2, 8, {}, {"Morning Waltz", "River Song", "Night Rain"}},
        {2, 8, {"song3"}, {"Morning Waltz", "Night Rain"}},  // a bought song is not news
        {4, 30, {}, {"River Song", "Night Rain", "Paper Moon"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.oldStars) + " -> " + std::to_string(c.newStars));
        const SongList unlocked = Kesto::Orvane::FindUnlockedSongs(c.oldStars, c.newStars, Catalogue(), c.bought);
        OpenWith(Ui::SceneData(unlocked));
        ASSERT_NE(Popup(), nullptr);
        StepSeconds(0.2);
        EXPECT_TRUE(ShownTitles().empty());
        StepSeconds(0.1);
        EXPECT_EQ(ShownTitles(), c.titles);
        for (std::size_t i = 0; i < c.titles.size(); ++i)
            EXPECT_EQ(Popup()->listSongItems[i]->lbAuthor->Text(), unlocked[i]->author);
        CloseAll();
    }

    // More songs than the popup's rows: every song still gets a row.
    OpenWith(Ui::SceneData(Catalogue()));
    StepSeconds(0.3);
    EXPECT_EQ(ShownTitles().size(), Catalogue().size());
    EXPECT_EQ(ShownTitles().back(), "Bought Only");
}

bool Inside(const Engine::Rect& inner, const Engine::Rect& outer) {
    constexpr float SLACK = 0.5f;
    return inner.x >= outer.x - SLACK && inner.y >= outer.y - SLACK && inner.x + inner.w <= outer.x + outer.w + SLACK &&
           inner.y + inner.h <= outer.y + outer.h + SLACK;
}

Engine::Rect RectOf(const Engine::Node& node) { return node.GetComponent<Ui::Widget>()->WorldRect(); }

TEST_F(UnlockedSongsPopup, RowsFitInsideTheCardWhateverTheirNumber) {
    for (const std::size_t count : {1u, 3u, 6u, 9u}) {
        SCOPED_TRACE(std::to_string(count) + " songs");
        SongList songs;
        for (std::size_t i = 0; i < count; ++i) songs.push_back(Catalogue()[i % Catalogue().size()]);
        OpenWith(Ui::SceneData(songs));
        StepSeconds(0.3);
        ASSERT_EQ(ShownTitles().size(), count);
        const Engine::Rect card = Popup()->card->WorldRect();
        const Engine::Rect list = Popup()->songsView->WorldRect();
        EXPECT_TRUE(Inside(list, card));
        EXPECT_EQ(Popup()->songsView->vertical, count > UnlockSongPopupController::MAX_VISIBLE_ROWS);
        const float visible =
            static_cast<float>(std::min<std::size_t>(count, UnlockSongPopupController::MAX_VISIBLE_ROWS));
        EXPECT_NEAR(list.h, visible * UnlockSongItemView::HEIGHT, 0.5f) << "whole rows only";
        for (std::size_t i = 0; i < count; ++i) {
            const UnlockSongItemView& row = *Popup()->listSongItems[i];
            const Engine::Rect r = RectOf(row.GetNode());
            if (i < UnlockSongPopupController::MAX_VISIBLE_ROWS) {
                EXPECT_TRUE(Inside(r, list))
                    << "row " << i << " at " << r.x << ", " << r.y << " " << r.w << " x " << r.h << " in " << list.x
                    << ", " << list.y << " " << list.w << " x " << list.h;
            } else {
                EXPECT_GE(r.y, list.y + list.h - 0.5f) << "row " << i << " waits below, to scroll to";
            }
            // Texts stop short of the banner and of the Play mark.
            const Engine::Rect title = row.lbSongTitle->WorldRect();
            const Engine::Rect author = row.lbAuthor->WorldRect();
            EXPECT_LE(title.x + title.w, RectOf(*row.bannerHot).x) << "row " << i;
            EXPECT_LE(author.x + author.w, RectOf(*row.GetNode().Find("Play")).x) << "row " << i;
        }
        CloseAll();
    }
}

TEST_F(UnlockedSongsPopup, DataThatIsNoSongListClosesThePopupAndAnEmptyListLeavesItOpen) {
    struct Case {
        const char* what;
        Ui::SceneData data;
        bool staysOpen;
    };
    for (const Case& c :
         {Case{"nothing", Ui::SceneData(), false}, Case{"a number", Ui::SceneData(42), false},
          Case{"one song", Ui::SceneData(Song(2)), false}, Case{"an empty list", Ui::SceneData(SongList{}), true}}) {
        SCOPED_TRACE(c.what);
        OpenWith(c.data);
        StepSeconds(0.5);
        EXPECT_EQ(Popup() != nullptr, c.staysOpen);
        if (Popup()) {
            EXPECT_TRUE(ShownTitles().empty());
        }
        CloseAll();
    }
}

TEST_F(UnlockedSongsPopup, BannersFollowTheSongType) {
    OpenWith(Ui::SceneData(SongList{Song(1)}));
    StepSeconds(0.3);
    UnlockSongItemView& row = *Popup()->listSongItems[0];
    struct Case {
        int type;
        bool hot, fresh;
    };
    // Each case starts from both banners shown, so an unknown type visibly leaves them alone.
    for (const Case c : {Case{2, false, true}, Case{1, true, false}, Case{0, false, false}, Case{7, true, true},
                         Case{-1, true, true}}) {
        SCOPED_TRACE(c.type);
        row.bannerHot->SetActive(true);
        row.bannerNew->SetActive(true);
        auto song = std::make_shared<SongDataModel>(*Song(1));
        song->type = static_cast<SongItemType>(c.type);
        row.SetModel(song);
        EXPECT_EQ(row.bannerHot->IsActiveSelf(), c.hot);
        EXPECT_EQ(row.bannerNew->IsActiveSelf(), c.fresh);
    }

    // A row without banner objects shows its texts all the same.
    row.bannerHot = nullptr;
    row.bannerNew = nullptr;
    row.SetModel(Song(3));
    EXPECT_EQ(row.lbSongTitle->Text(), "River Song");
}

TEST_F(UnlockedSongsPopup, OnlyTheFirstTappedSongStartsAndRefillingKeepsOneHandlerPerRow) {
    const SongList two{Song(2), Song(3)};
    OpenWith(Ui::SceneData(two));
    StepSeconds(0.3);
    ASSERT_NE(Popup(), nullptr);
    // The same rows filled again.
    Popup()->OnSet(Ui::SceneData(two));
    StepSeconds(0.3);
    for (std::size_t i = 0; i < two.size(); ++i)
        EXPECT_EQ(Popup()->listSongItems[i]->OnSongSelected.HandlerCount(), 1u) << "row " << i;

    // A row no song was put in does nothing when tapped.
    UnlockSongItemView& spare = *Popup()->listSongItems[4];
    ASSERT_EQ(spare.Model(), nullptr);
    spare.OnSongItemClicked();
    EXPECT_TRUE(Popup()->ShouldProcessSongItemClick());
    EXPECT_EQ(CurrentSong(), nullptr);

    Tap(*Popup()->listSongItems[0]->button);
    Tap(*Popup()->listSongItems[1]->button);
    EXPECT_EQ(CurrentSong(), Song(2));
    EXPECT_EQ(std::count(reports.begin(), reports.end(), "Play song in UNLOCKED POPUP"), 1);
    StepSeconds(0.5);
    EXPECT_TRUE(Loaded("MainGame"));
    EXPECT_EQ(CurrentSong(), Song(2));
    // The popup leaves the last played song to the play scene.
    EXPECT_EQ(world.Settings().GetString("lastPlaySongID"), "");
}

}  // namespace
