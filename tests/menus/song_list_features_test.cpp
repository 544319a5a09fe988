// The song list's search, order and preview, the menu piano, and trying a locked song by video, on a
// running game with a network, house adverts and a recording audio plug-in.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/audio_manager.h"
#include "audio/midi_player.h"
#include "data/game_manager.h"
#include "data/link_switches.h"
#include "data/high_score_manager.h"
#include "data/profile_helper.h"
#include "menus/home_scene_controller.h"
#include "menus/main_menu_controller.h"
#include "menus/own_songs_view.h"
#include "menus/practice_chooser.h"
#include "flow/practice.h"
#include "menus/menu_piano.h"
#include "menus/search_field.h"
#include "menus/song_catalogue.h"
#include "menus/song_list_scene_controller.h"
#include "menus/song_preview.h"
#include "services/adverts.h"
#include "services/house_ads.h"
#include "engine/resources.h"
#include "song/save_binary_song_data_system.h"
#include "songimport/own_songs.h"
#include "tests/settings/settings_test_world.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/recycling_list.h"
#include "ui/scroll_view.h"

namespace {

using Kesto::Orvane::GameManager;
using Kesto::Orvane::Scenes;
using Kesto::Orvane::SongDataModel;
using Kesto::Orvane::SongItemType;
using Kesto::Orvane::SongItemView;
using Kesto::Orvane::SongListSceneController;
using Kesto::Orvane::SongListView;
using Kesto::Orvane::SongSort;

// Builds a catalogue entry in memory. The price is the same 50 for each song, so the tests tell
// songs apart by id, title, author, star threshold and type.
std::shared_ptr<SongDataModel> Song(std::string id, std::string name, std::string author, int stars,
                                    SongItemType type = SongItemType::Normal) {
    auto song = std::make_shared<SongDataModel>();
    song->storeID = std::move(id);
    song->name = std::move(name);
    song->author = std::move(author);
    song->starsToUnlock = stars;
    song->pricePrimary = 50;
    song->type = type;
    return song;
}

class SongListFeatures : public SettingsTest::GameWorld {
protected:
    SongListFeatures() : GameWorld([](Engine::World&) {}) {}

    // Installs a new store whose listAllSongs keeps the order given, which is the catalogue order
    // the sort checks rely on. A Hot or New song goes into its own list as well as the full one.
    // The tests call this before they open a screen.
    void SetCatalogue(std::vector<std::shared_ptr<SongDataModel>> songs) {
        auto store = std::make_shared<Kesto::Orvane::StoreDataModel>();
        for (auto& song : songs) {
            if (song->type == SongItemType::Hot) store->listHotSongs.push_back(song);
            if (song->type == SongItemType::New) store->listNewSongs.push_back(song);
            // The move comes last because it leaves `song` empty; the type checks and copies above
            // still need it.
            store->listAllSongs.push_back(std::move(song));
        }
        GameManager::Instance().storeData = store;
    }
    // Thirty songs s0..s29: titles and authors from small pools, star thresholds 0, 3, 6, ... with
    // s7 for diamonds only; plus a Hot and a New song that the Songs tab leaves to the home screen.
    void SetThirtySongs() {
        const char* titles[] = {"Moon", "River", "Winter", "Candle", "Harbour", "Copper"};
        const char* authors[] = {"Ada Brook", "Lena Holm", "Mozart Trio"};
        std::vector<std::shared_ptr<SongDataModel>> songs;
        // Since 3 divides 6, title and author go in fixed pairs: Moon and Candle are Ada Brook's,
        // River and Harbour Lena Holm's, Winter and Copper Mozart Trio's. For example s23 is
        // "Copper 23" by Mozart Trio with a threshold of 69 stars.
        for (int i = 0; i < 30; ++i)
            songs.push_back(Song("s" + std::to_string(i), std::string(titles[i % 6]) + " " + std::to_string(i),
                                 authors[i % 3], i == 7 ? -1 : 3 * i));
        songs.push_back(Song("hot", "Moon Hot", "Ada Brook", 0, SongItemType::Hot));
        songs.push_back(Song("new", "Moon New", "Ada Brook", 0, SongItemType::New));
        SetCatalogue(std::move(songs));
    }
    // Replaces the whole user data, not just the scores, so lives set earlier are lost and are
    // given again here as 5. RefreshMetric has to follow, so that the high score manager works
    // from the new records. A record holds the score first, the stars second and the song's id
    // last.
    void SetRecords(std::vector<Kesto::Orvane::ScoreItemModel> records) {
        Kesto::Orvane::UserDataModel data;
        data.listHighscore = std::move(records);
        data.life = 5;
        Kesto::Orvane::ProfileHelper::Instance().SetRawUserData(data);
        Kesto::Orvane::HighScoreManager::Instance().RefreshMetric();
    }

    SongListSceneController& OpenSongList() {
        Nav().OpenScene(Scenes::SongList);
        // Opening a scene takes some frames, so the screen is looked up only after half a second
        // of game time.
        StepSeconds(0.5);
        SongListSceneController* screen = Find<SongListSceneController>("SongList");
        // An EXPECT, because gtest's ASSERT macros return without a value and so do not compile in
        // a function that returns a reference.
        EXPECT_NE(screen, nullptr);
        return *screen;
    }
    static std::vector<std::string> Ids(const Kesto::Orvane::SongList& songs) {
        std::vector<std::string> ids;
        for (const auto& song : songs) ids.push_back(song->storeID);
        return ids;
    }
    // The row of the Songs tab showing `id` (it must be on screen).
    SongItemView* RowOf(SongListView& view, const std::string& id) {
        // The list reuses its rows, so a row is found by the song it shows now and must be active.
        // The pointer returned stands for that song only until the row is initialised again for
        // another index. A song without a visible row gives null.
        for (SongItemView* row : view.rows)
            if (row->GetNode().IsActiveInHierarchy() && row->Model() && row->Model()->storeID == id) return row;
        return nullptr;
    }
    // Collects the keys of the note-on calls recorded so far, in order. The record grows through a
    // test and is not cleared here, so silence after some sound is checked by comparing with an
    // earlier count or list.
    std::vector<int> NotesOn() {
        std::vector<int> keys;
        for (const auto& call : plugin.Named("synth_noteOn")) keys.push_back(call.key);
        return keys;
    }
    // The id of the song a start has put into the session, or an empty string while there is no
    // level or the level has no song. The tests compare with "" to show that nothing was started.
    std::string CurrentSong() {
        const auto& level = GameManager::Instance().SessionData().currentLevel;
        return level && level->songData ? level->songData->storeID : std::string();
    }
    Kesto::Utils::HouseAds& House() { return *Kesto::Utils::Advertisements::Instance().House(); }

    // Puts finger 0 down and runs one frame so that the touch is handled. The finger stays down
    // until Lift, so time stepped in between counts as holding. Press, MoveTo and Lift share
    // finger id 0, which makes them one gesture.
    void Press(Engine::Vec2 at) {
        world.GetInput().QueueTouch(0, Engine::TouchPhase::Began, at, world.GetTime().RealtimeSinceStartup());
        world.Step();
    }
    void MoveTo(Engine::Vec2 at) {
        world.GetInput().QueueTouch(0, Engine::TouchPhase::Moved, at, world.GetTime().RealtimeSinceStartup());
        world.Step();
    }
    void Lift(Engine::Vec2 at) {
        world.GetInput().QueueTouch(0, Engine::TouchPhase::Ended, at, world.GetTime().RealtimeSinceStartup());
        world.Step();
    }
    static Engine::Vec2 FaceOf(const SongItemView& row) {
        // Left of the title, clear of every button of the row.
        const Engine::Rect r = row.holdArea->WorldRect();
        return {r.x + 30.0f, r.y + r.h * 0.5f};
    }
};

// The query is cut into words at blanks, and each word must occur somewhere in the title or the
// author. "beet elise" matches with one word from each, while "elise mozart" fails because mozart
// is in neither. A query without words matches. Folding changes case and keeps accents, so "FÜR"
// matches and "fur" does not.
TEST(SongSearch, WordsMatchTitleOrAuthorWhateverTheirCase) {
    const auto song = Song("x", "Für Elise", "Ludwig van Beethoven", 0);
    struct Case {
        const char* query;
        bool matches;
    };
    for (const Case c :
         {Case{"", true}, Case{"   ", true}, Case{"elise", true}, Case{"FÜR", true}, Case{"beet elise", true},
          Case{"  LUDWIG  ", true}, Case{"elise mozart", false}, Case{"fur", false}, Case{"Elisa", false}}) {
        EXPECT_EQ(Kesto::Orvane::MatchesQuery(*song, c.query), c.matches) << "'" << c.query << "'";
    }
    // The multiplication sign sits among the Latin-1 capitals but has no small form; the usual
    // shift of 0x20 would turn it into a division sign, so it must stay as it is. The sharp s is
    // already a small letter.
    EXPECT_EQ(Kesto::Orvane::FoldCase("ÀÉÎ×Þ Straße"), "àéî×þ straße");
}

TEST_F(SongListFeatures, SongsTabListsTheNormalSongsAndSearchesAndSortsThem) {
    SetThirtySongs();
    // s4 is recorded before s1 with the same 900, so finding s1 first further down shows that a
    // tie follows the catalogue and not the order of the records.
    SetRecords({{900, 3, 0, "s4"}, {400, 2, 0, "s10"}, {900, 3, 0, "s1"}, {50, 1, 0, "s29"}});
    SongListView& view = *OpenSongList().songTab;
    ASSERT_EQ(view.Data().size(), 30u) << "Hot and New songs are the home screen's";
    EXPECT_EQ(view.Data().front()->storeID, "s0");
    // List indices run downwards from 0, one per song: 30 songs give 0 to -29, and the five
    // results below give 0 to -4.
    EXPECT_EQ(view.list->MinIndex(), -29);

    // Typing into the field searches as the letters come.
    Tap(*view.searchField);
    // The text arrives in two parts with a frame after each, so the second part has to be added to
    // the first rather than replace it.
    world.GetInput().QueueText("MOZ");
    StepFrames(1);
    world.GetInput().QueueText("art 2");
    StepFrames(1);
    EXPECT_EQ(view.Query(), "MOZart 2");
    // The bar at the end is the caret, drawn while the field is being edited. It belongs to the
    // label and not to the query, and it is gone once the typing has ended.
    EXPECT_EQ(view.searchField->label->Text(), "MOZart 2|");
    // Mozart Trio has the songs whose number leaves 2 when divided by 3. Of those, the word "2"
    // keeps the ones with that digit anywhere in the title: 2, 20, 23, 26 and 29.
    EXPECT_EQ(Ids(view.Data()), (std::vector<std::string>{"s2", "s20", "s23", "s26", "s29"}));
    EXPECT_EQ(view.list->MinIndex(), -4);
    // Rows are numbered by their place in the results: s2 is third in the catalogue but first
    // here.
    EXPECT_EQ(RowOf(view, "s2")->lbIndex->Text(), "1");

    struct Case {
        SongSort sort;
        std::vector<std::string> ids;
    };
    const Case cases[] = {
        {SongSort::Catalogue, {"s2", "s20", "s23", "s26", "s29"}},
        {SongSort::Title, {"s23", "s29", "s2", "s20", "s26"}},  // Copper 23, Copper 29, Winter 2, 20, 26
        {SongSort::Difficulty, {"s2", "s20", "s23", "s26", "s29"}},
        {SongSort::BestScore, {"s29", "s2", "s20", "s23", "s26"}},
    };
    for (const Case& c : cases) {
        view.SetSort(c.sort);
        EXPECT_EQ(Ids(view.Data()), c.ids) << static_cast<int>(c.sort);
        EXPECT_EQ(view.lbSort->Text(), Ui::Localization::Instance().Get(Kesto::Orvane::SongSortKey(c.sort)));
    }

    // A touch elsewhere ends the typing.
    Tap(*view.btnSort);
    Tap(*view.btnSort);
    Tap(*view.btnSort);
    Tap(*view.btnSort);
    EXPECT_FALSE(view.searchField->IsEditing());
    // With the field no longer edited, typed text must not reach the query.
    world.GetInput().QueueText("zzz");
    StepFrames(1);
    EXPECT_EQ(view.Query(), "MOZart 2");
    EXPECT_EQ(view.searchField->label->Text(), "MOZart 2");

    // The sort button steps through the orders; the whole catalogue sorts with the search cleared.
    Tap(*view.searchField->btnClear);
    EXPECT_EQ(view.Query(), "");
    EXPECT_EQ(view.Sort(), SongSort::BestScore);
    EXPECT_EQ(Ids(view.Data()).front(), "s1");  // 900 before 900 in catalogue order: s1, then s4
    EXPECT_EQ(Ids(view.Data())[1], "s4");
    Tap(*view.btnSort);
    EXPECT_EQ(view.Sort(), SongSort::Catalogue);
    // Two taps from Catalogue pass over Title and reach Difficulty.
    Tap(*view.btnSort);
    Tap(*view.btnSort);
    ASSERT_EQ(view.Sort(), SongSort::Difficulty);
    // The threshold of s7 is -1, which would sort before 0 if taken as a plain number, so the
    // order has to treat it as a case of its own.
    EXPECT_EQ(view.Data().back()->storeID, "s7") << "a diamonds-only song comes last";
    EXPECT_EQ(view.Data().front()->storeID, "s0");

    // A search finds the home screen's Hot and New songs too, without hearts (the Favourites tab keeps
    // only the other songs).
    view.SetSort(SongSort::Catalogue);
    view.SetQuery("moon");
    EXPECT_EQ(Ids(view.Data()), (std::vector<std::string>{"s0", "s6", "s12", "s18", "s24", "hot", "new"}));
    view.SetQuery("moon hot");
    ASSERT_EQ(Ids(view.Data()), std::vector<std::string>{"hot"});
    SongItemView* hot = RowOf(view, "hot");
    ASSERT_NE(hot, nullptr);
    EXPECT_TRUE(hot->bannerHot->IsActiveSelf());
    EXPECT_FALSE(hot->favoriteImagesContainer->IsActiveSelf());

    // A search that finds nothing says so.
    view.SetQuery("zzz");
    EXPECT_TRUE(view.Data().empty());
    EXPECT_TRUE(view.noMatch->IsActiveInHierarchy());
    view.SetQuery("");
    EXPECT_FALSE(view.noMatch->IsActiveInHierarchy());
}

TEST_F(SongListFeatures, SearchingScrollsToTheTop) {
    SetThirtySongs();
    Kesto::Orvane::LinkSwitches::Instance().moreGameAndroidActive = true;
    GameManager::Instance().configs->indexNativeAds = {7, 14};
    SongListView& view = *OpenSongList().songTab;
    EXPECT_EQ(view.list->MinIndex(), -29);
    // Scrolls well down the long list first. Five results would not fill that distance, so a new
    // query has to bring the offset back to 0.
    view.table->SetScrollOffset({0.0f, 1500.0f});
    view.SetQuery("river");
    // River is the title of the songs whose number leaves 1 when divided by 6: s1, s7, s13, s19
    // and s25.
    EXPECT_EQ(view.Data().size(), 5u);
    EXPECT_EQ(view.list->MinIndex(), -4) << "no advert slots among search results";
    EXPECT_EQ(view.table->ScrollOffset().y, 0.0f);
    Engine::Node& row = view.rows[0]->GetNode();
    // Calls the list's row callback directly. The last argument is the downward index, so -1 means
    // the second result, which is s7.
    view.OnSongItemNeedInitialized(row, 0, -1);
    EXPECT_EQ(view.rows[0]->Model()->storeID, "s7");
    view.SetQuery("");
    EXPECT_EQ(view.list->MinIndex(), -29);
}

// Taps the try button in three situations: with no video loaded, with a video closed early, and
// with one that counts as watched to the end. Only the last may start the locked song.
TEST_F(SongListFeatures, TryingALockedSongPlaysItOnceAfterAVideoWatchedToTheEnd) {
    SetCatalogue({Song("open", "Open Song", "A", 0), Song("locked", "Locked Song", "B", 40)});
    Kesto::Orvane::ProfileHelper::Instance().SetCurrentLife(5);
    SongListView& view = *OpenSongList().songTab;
    SongItemView* row = RowOf(view, "locked");
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->IsLocked());

    // No video loaded yet: the no-video notice, for three seconds.
    Tap(*row->btnTry);
    Kesto::Orvane::MainMenuController& menu = *Kesto::Orvane::MainMenuController::Instance();
    EXPECT_TRUE(menu.PanelNoVideo->IsActiveSelf());
    // Just past the three seconds, so the notice must have gone by itself.
    StepSeconds(3.1);
    EXPECT_FALSE(menu.PanelNoVideo->IsActiveSelf());

    // The adverts are started only now, which is why the first tap found no video. The half second
    // after it gives them time to have one ready.
    Kesto::Utils::Advertisements::Instance().Initialize();
    StepSeconds(0.5);
    Tap(*row->btnTry);
    StepFrames(2);
    ASSERT_TRUE(House().IsVideoOnScreen());
    House().ClosePanel();  // closed before its end
    StepSeconds(0.5);
    EXPECT_EQ(CurrentSong(), "");
    EXPECT_EQ(Ui::ScreenManager::Instance().CurrentScreen(), "SongList");

    // From here a video counts as complete at once, so the same ClosePanel call that gave nothing
    // above now earns the song.
    House().script.completeVideosAtOnce = true;
    StepSeconds(0.5);
    Tap(*row->btnTry);
    StepFrames(2);
    // Meanwhile the recycled row comes to stand for the other song: the song tried still starts.
    view.OnSongItemNeedInitialized(row->GetNode(), 0, 0);
    ASSERT_EQ(row->Model()->storeID, "open");
    House().ClosePanel();
    StepFrames(2);
    EXPECT_EQ(CurrentSong(), "locked");
    EXPECT_TRUE(Kesto::Orvane::ProfileHelper::Instance().ListBoughtSongs()->empty()) << "tried, not bought";
    StepSeconds(0.5);
    EXPECT_EQ(Ui::ScreenManager::Instance().CurrentScreen(), "MainGame");
}

// A hold starts the preview somewhere between 0.2 and 0.5 seconds after the touch. It ends in one
// of three ways: the finger lifts, the preview's time runs out, or the touch turns into a drag.
TEST_F(SongListFeatures, HoldingARowPlaysTheSongsOpeningUntilTheFingerLifts) {
    SetCatalogue({Song("twinkle", "Twinkle", "Traditional", 0), Song("lullaby", "Lullaby", "Brahms", 0)});
    SongListSceneController& screen = OpenSongList();
    SongListView& view = *screen.songTab;
    SongItemView* row = RowOf(view, "twinkle");
    ASSERT_NE(row, nullptr);
    Kesto::Orvane::SongPreview& preview = *view.preview;

    const Engine::Vec2 at = FaceOf(*row);
    Press(at);
    StepSeconds(0.2);
    EXPECT_TRUE(NotesOn().empty()) << "a short touch is no hold";
    StepSeconds(0.3);
    EXPECT_TRUE(preview.IsPlaying());
    EXPECT_EQ(preview.PlayingSong(), "twinkle");
    StepSeconds(1.5);
    // Kept as a mark: the count must be the same three seconds after the lift, so notes of the
    // opening still to come have to be dropped as well.
    const std::size_t heard = NotesOn().size();
    EXPECT_GE(heard, 2u) << "the opening bars sound";
    Lift(at);
    EXPECT_FALSE(preview.IsPlaying());
    StepSeconds(3.0);
    EXPECT_EQ(NotesOn().size(), heard) << "nothing sounds after the finger lifts";
    EXPECT_EQ(CurrentSong(), "") << "a hold is no tap on play";

    // Held on, the preview ends by itself after its few seconds.
    Press(at);
    StepSeconds(0.5);
    ASSERT_TRUE(preview.IsPlaying());
    // The preview already began during the half second before, so its full length plus 0.2 surely
    // passes its end while the finger is still down.
    StepSeconds(Kesto::Orvane::SongPreview::PREVIEW_SECONDS + 0.2);
    EXPECT_FALSE(preview.IsPlaying());
    Lift(at);

    // A drag scrolls the list and stops the preview.
    Press(at);
    StepSeconds(0.5);
    ASSERT_TRUE(preview.IsPlaying());
    // The finger moves 60 and then 140 units from where it touched, one frame each. The preview is
    // checked after both moves, so the test does not fix the exact distance at which a touch
    // becomes a drag.
    MoveTo({at.x, at.y + 60.0f});
    MoveTo({at.x, at.y + 140.0f});
    EXPECT_FALSE(preview.IsPlaying());
    Lift({at.x, at.y + 140.0f});

    // Muted menu sound: no preview.
    Kesto::Utils::AudioManager::Instance().SetMuteSFX(true);
    // Play is called directly, without a touch. It reports by its result that it did not start.
    EXPECT_FALSE(preview.Play(*row->Model()));
    EXPECT_FALSE(preview.IsPlaying());
}

TEST_F(SongListFeatures, OpeningNotesAreTheFirstSecondsTimedFromTheFirstNote) {
    Kesto::Orvane::SongTileData tiles;
    tiles.titledata = std::make_shared<Kesto::Orvane::TileList>();
    // Makes one tile from pairs of time and key. A tile can hold several notes, at the same time
    // or at different ones.
    const auto tile = [](std::vector<std::pair<float, int>> notes) {
        Kesto::Orvane::TileData data;
        for (const auto& [time, key] : notes) {
            NoteData note;
            note.timeAppear = time;
            note.nodeID = key;
            data.notes.push_back(note);
        }
        return data;
    };
    tiles.titledata->push_back(tile({{1.0f, 60}, {1.0f, 64}}));
    tiles.titledata->push_back(tile({{1.5f, 62}}));
    tiles.titledata->push_back(tile({{4.9f, 65}, {5.0f, 67}}));
    // The window of 4 seconds counts from the first note at 1.0, so it ends at 5.0. Times are
    // shifted by that first note: 1.5 becomes 0.5 and 4.9 becomes 3.9. The note at exactly 5.0 is
    // left out although it shares a tile with the one at 4.9, so the cut is made note by note and
    // the end is exclusive.
    const NoteList notes = Kesto::Orvane::SongPreview::OpeningNotes(tiles, 4.0f);
    std::vector<std::pair<float, int>> got;
    for (const auto& note : notes) got.emplace_back(note.timeAppear, note.nodeID);
    EXPECT_EQ(got, (std::vector<std::pair<float, int>>{{0.0f, 60}, {0.0f, 64}, {0.5f, 62}, {3.9f, 65}}));
    // Tiles without any notes give an empty list rather than a failure.
    EXPECT_TRUE(Kesto::Orvane::SongPreview::OpeningNotes({}, 4.0f).empty());
}

TEST_F(SongListFeatures, MenuPianoPlaysTheBackgroundSongChordByChordUnlessMuted) {
    SetCatalogue({Song("open", "Open Song", "A", 0, SongItemType::Hot)});
    Kesto::Utils::MidiPlayer& player = Kesto::Utils::MidiPlayer::Instance();
    const std::string file = SettingsTest::ReadSourceFile("assets/songs/menu_piano.mid");
    ASSERT_FALSE(file.empty());
    // LoadBgSong works from these bytes, so they have to be in place before it is called.
    player.bgMidiFile = std::make_shared<const std::vector<std::uint8_t>>(file.begin(), file.end());
    player.LoadBgSong();
    ASSERT_GE(player.queueNoteData.size(), 2u);
    // Each queue entry holds the keys of one chord. The first two are laid out flat to compare
    // with the recorded notes, and are read before the piano is touched so that the taps cannot
    // affect them.
    std::vector<int> expected;
    for (std::size_t i = 0; i < 2; ++i)
        for (const auto key : player.queueNoteData[i]) expected.push_back(static_cast<int>(key));

    Nav().OpenScene(Scenes::HomeUI);
    StepSeconds(0.5);
    Kesto::Orvane::HomeSceneController& home = *Find<Kesto::Orvane::HomeSceneController>("HomeUI");
    ASSERT_NE(home.piano, nullptr);
    Tap(*home.piano);
    EXPECT_GE(home.piano->LitKey(), 0);
    Tap(*home.piano);
    EXPECT_EQ(NotesOn(), expected) << "two taps, the song's first two chords";
    StepSeconds(0.3);
    // The key lit by the tap goes dark again within 0.3 seconds; -1 means that no key is lit.
    EXPECT_EQ(home.piano->LitKey(), -1);

    Kesto::Utils::AudioManager::Instance().SetMuteSFX(true);
    Tap(*home.piano);
    // The recorded notes still hold just the two earlier chords, so the muted tap added none.
    EXPECT_EQ(NotesOn(), expected) << "muted";
}

TEST_F(SongListFeatures, ReplayWaitsForALifeLikeEveryOtherStart) {
    SetCatalogue({Song("n0", "First", "A", 0), Song("h0", "Hot", "B", 0, SongItemType::Hot)});
    Nav().OpenScene(Scenes::HomeUI);
    StepSeconds(0.5);
    Kesto::Orvane::HomeSceneController& home = *Find<Kesto::Orvane::HomeSceneController>("HomeUI");
    EXPECT_EQ(home.lastPlayItem.lbSongTitle->Text(), "First") << "the first normal song when none was played";

    Kesto::Orvane::ProfileHelper::Instance().SetCurrentLife(0);
    // Without a life the replay must open the lives popup instead of starting, and must not take
    // the count below 0.
    home.ReplayLastSong();
    StepSeconds(0.5);
    EXPECT_EQ(CurrentSong(), "");
    EXPECT_EQ(Ui::ScreenManager::Instance().PopupNames(), std::vector<std::string>{"LivesPopup"});
    EXPECT_EQ(Kesto::Orvane::ProfileHelper::Instance().CurrentLife(), 0);
    // Closes the lives popup, so that the next replay begins from the plain home screen.
    Nav().CloseScene();
    StepSeconds(0.3);

    Kesto::Orvane::ProfileHelper::Instance().SetCurrentLife(2);
    // Two replays with no frame between them: the second comes while the first is still starting
    // and must not disturb it.
    home.ReplayLastSong();
    home.ReplayLastSong();
    EXPECT_EQ(CurrentSong(), "n0");
    StepSeconds(0.5);
    EXPECT_EQ(Ui::ScreenManager::Instance().CurrentScreen(), "MainGame");
}

TEST_F(SongListFeatures, AReplayTapWhileAChosenSongLoadsLeavesThatSong) {
    SetCatalogue({Song("n0", "First", "A", 0), Song("h0", "Hot", "B", 0, SongItemType::Hot)});
    Kesto::Orvane::ProfileHelper::Instance().SetCurrentLife(5);
    Nav().OpenScene(Scenes::HomeUI);
    StepSeconds(0.5);
    Kesto::Orvane::HomeSceneController& home = *Find<Kesto::Orvane::HomeSceneController>("HomeUI");
    ASSERT_EQ(home.SongItems().size(), 1u);
    // The hot song is chosen and the replay, which would start n0, follows within the same frame.
    // The first start has to win.
    home.SongItems()[0]->OnSongItemClicked();
    home.ReplayLastSong();
    EXPECT_EQ(CurrentSong(), "h0");
}

TEST_F(SongListFeatures, MySongsListsImportedSongsAndRenamesAndDeletesThem) {
    SetCatalogue({Song("open", "Open Song", "A", 0)});
    Kesto::Orvane::ProfileHelper::Instance().SetCurrentLife(5);
    SongListSceneController& screen = OpenSongList();
    Tap(*screen.btnOwnTab);
    Kesto::Orvane::OwnSongsView& own = *screen.ownTab;
    EXPECT_TRUE(screen.ownTabMarker->IsActiveSelf());
    EXPECT_FALSE(screen.songTab->GetNode().IsActiveSelf());
    EXPECT_TRUE(own.IsEmptyShown());
    EXPECT_EQ(own.lbNote->Text(), Ui::Localization::Instance().Get("songlist_own_note"));

    // Songs added while the tab is open appear at once, in the order added.
    Engine::Resources& resources = world.GetResources();
    // Loads the tiles of a bundled song through a callback that reads text from the game's
    // resources. Both own songs are made from these tiles; they differ in name and path.
    auto tiles = Kesto::Orvane::SaveBinarySongDataSystem::LoadTileDataFromResource(
        "twinkle", [&resources](const std::string& path) { return resources.LoadText(path); });
    ASSERT_TRUE(tiles);
    Kesto::Orvane::OwnSongs& songs = Kesto::Orvane::OwnSongs::Instance();
    const auto first = songs.Add(*tiles, "Garden Tune", "Me", "/music/garden.mid");
    const auto second = songs.Add(*tiles, "Night Tune", "Me", "/music/night.mid");
    ASSERT_TRUE(first && second);
    Kesto::Orvane::UserDataModel records;
    records.life = 5;
    // The record needs the id that Add gave the song, so it can be built only after the song was
    // added. It stands for 1234 points and 2 stars.
    records.listHighscore = {{1234, 2, 0, first->storeID}};
    Kesto::Orvane::ProfileHelper::Instance().SetRawUserData(records);
    Kesto::Orvane::HighScoreManager::Instance().RefreshMetric();
    songs.Rename(second->storeID, "Night Tune");  // a change rebuilds the rows with the results
    StepFrames(2);
    ASSERT_EQ(own.Rows().size(), 2u);
    EXPECT_EQ(own.Rows()[0]->lbSongTitle->Text(), "Garden Tune");
    EXPECT_EQ(own.Rows()[1]->lbIndex->Text(), "2");
    EXPECT_FALSE(own.IsEmptyShown());
    EXPECT_FALSE(own.Rows()[0]->IsLocked());
    EXPECT_EQ(own.bestLabels[0]->Text(), Ui::Localization::Instance().Get("result_highscore") + " 1234");
    // Two stars light the images 0 and 1, so image 1 is on and image 2 is off.
    EXPECT_TRUE(own.Rows()[0]->starImages[1].isOn);
    EXPECT_FALSE(own.Rows()[0]->starImages[2].isOn);
    // A song without a record shows a best score of 0.
    EXPECT_EQ(own.bestLabels[1]->Text(), Ui::Localization::Instance().Get("result_highscore") + " 0");

    // Renaming: a blank name is refused and the field stays; a name is kept.
    Tap(*own.renameButtons[0]);
    ASSERT_TRUE(own.renamePanel->IsActiveSelf());
    EXPECT_EQ(own.nameField->Text(), "Garden Tune");
    EXPECT_TRUE(own.nameField->IsEditing());
    own.nameField->SetText("   ");
    Tap(*own.btnSaveName);
    EXPECT_TRUE(own.renamePanel->IsActiveSelf());
    EXPECT_EQ(songs.Find(first->storeID)->name, "Garden Tune");
    own.nameField->SetText("Rose Garden");
    Tap(*own.btnSaveName);
    StepFrames(2);
    EXPECT_FALSE(own.renamePanel->IsActiveSelf());
    EXPECT_EQ(songs.Find(first->storeID)->name, "Rose Garden");
    EXPECT_EQ(own.Rows()[0]->lbSongTitle->Text(), "Rose Garden");

    // Deleting asks first; no keeps the song.
    Tap(*own.deleteButtons[1]);
    ASSERT_TRUE(own.deletePanel->IsActiveSelf());
    EXPECT_EQ(own.lbDeleteName->Text(), "Night Tune");
    Tap(*own.btnDeleteNo);
    EXPECT_NE(songs.Find(second->storeID), nullptr);
    Tap(*own.deleteButtons[1]);
    // The back key must be used up by the open question: the panel closes, no popup appears and
    // the song stays.
    screen.OnKeyBack();
    StepSeconds(0.3);
    EXPECT_FALSE(own.deletePanel->IsActiveSelf()) << "the back key answers no";
    EXPECT_TRUE(Ui::ScreenManager::Instance().PopupNames().empty());
    EXPECT_NE(songs.Find(second->storeID), nullptr);
    Tap(*own.deleteButtons[1]);
    Tap(*own.btnDeleteYes);
    StepFrames(2);
    EXPECT_EQ(songs.Find(second->storeID), nullptr);
    ASSERT_EQ(own.Rows().size(), 1u);

    // Holding an own song's row previews it from its tile file.
    const Engine::Vec2 face = FaceOf(*own.Rows()[0]);
    Press(face);
    StepSeconds(0.5);
    // The preview names the song by its id, which the rename above left unchanged.
    EXPECT_EQ(own.preview->PlayingSong(), first->storeID);
    EXPECT_FALSE(NotesOn().empty());
    Lift(face);
    EXPECT_FALSE(own.preview->IsPlaying());

    // Import opens the import popup; play starts the own song as any song.
    Tap(*own.btnImport);
    StepSeconds(0.3);
    EXPECT_EQ(Ui::ScreenManager::Instance().PopupNames(), std::vector<std::string>{"SongImport"});
    // The import popup has to be closed before the row behind it can be tapped.
    Nav().CloseScene();
    StepSeconds(0.3);
    Tap(*own.Rows()[0]->btnPlay);
    EXPECT_EQ(CurrentSong(), first->storeID);
    StepSeconds(0.5);
    EXPECT_EQ(Ui::ScreenManager::Instance().CurrentScreen(), "MainGame");
}

TEST_F(SongListFeatures, PracticeChooserStartsAPracticeRunAtTheChosenSpeedWithoutALife) {
    SetCatalogue({Song("open", "Open Song", "A", 0), Song("locked", "Locked Song", "B", 40)});
    // With no lives an ordinary start would be held back, so the start further down shows that
    // practice does not ask for one.
    Kesto::Orvane::ProfileHelper::Instance().SetCurrentLife(0);
    SongListSceneController& screen = OpenSongList();
    SongListView& view = *screen.songTab;
    SongItemView* open = RowOf(view, "open");
    SongItemView* locked = RowOf(view, "locked");
    ASSERT_TRUE(open && locked);
    EXPECT_TRUE(open->btnPractice->GetNode().IsActiveInHierarchy());
    EXPECT_FALSE(locked->btnPractice->GetNode().IsActiveInHierarchy()) << "a locked song has no practice";

    Kesto::Orvane::PracticeChooser& chooser = *screen.practice;
    Tap(*open->btnPractice);
    ASSERT_TRUE(chooser.IsOpen());
    EXPECT_EQ(chooser.lbSong->Text(), "Open Song");
    EXPECT_EQ(chooser.lbSpeed->Text(), "100%");
    // Full speed is the top of the range, so the faster button is disabled there.
    EXPECT_FALSE(chooser.btnFaster->IsInteractable());
    // One tap takes off 10 percent, so five taps go from 100 to 50 and the other two must change
    // nothing.
    for (int i = 0; i < 7; ++i) Tap(*chooser.btnSlower);
    EXPECT_EQ(chooser.lbSpeed->Text(), "50%") << "never below half speed";
    // Leaves the chooser at 60 percent with the ramp off, since the ramp starts out on. These are
    // the choices that must not survive closing it.
    Tap(*chooser.btnFaster);
    Tap(*chooser.btnRamp);
    EXPECT_TRUE(chooser.rampLook[0]->IsActiveSelf());
    EXPECT_FALSE(chooser.Options().speedRamp);

    // The back key closes the chooser and asks nothing; cancel does the same.
    screen.OnKeyBack();
    StepSeconds(0.3);
    EXPECT_FALSE(chooser.IsOpen());
    EXPECT_TRUE(Ui::ScreenManager::Instance().PopupNames().empty());
    Tap(*open->btnPractice);
    Tap(*chooser.btnCancel);
    EXPECT_FALSE(chooser.IsOpen());
    EXPECT_EQ(CurrentSong(), "");
    Tap(*open->btnPractice);
    // Opening the chooser again resets it to 100 percent. The ramp is on again too: one tap on it
    // below ends with the ramp off in the armed options.
    EXPECT_EQ(chooser.Options().speedPercent, 100);
    Tap(*chooser.btnSlower);
    Tap(*chooser.btnRamp);
    Tap(*chooser.btnStart);
    EXPECT_FALSE(chooser.IsOpen());
    EXPECT_EQ(CurrentSong(), "open") << "practice needs no life";
    // Keeps the level object itself, because a second start of the same song would show the same
    // id but not the same object.
    const auto level = GameManager::Instance().SessionData().currentLevel;
    // Lives are given so that a lack of them cannot be the reason why the ordinary start after
    // this changes nothing.
    Kesto::Orvane::ProfileHelper::Instance().SetCurrentLife(3);
    open->OnSongItemClicked();
    EXPECT_EQ(GameManager::Instance().SessionData().currentLevel, level) << "the visit's one start is taken";
    StepSeconds(0.5);
    EXPECT_EQ(Ui::ScreenManager::Instance().CurrentScreen(), "MainGame");
    // The chosen options travel to the game through PracticeMode and not through the level. They
    // still have to be there once the game screen is open: 90 percent after one slower tap, with
    // the ramp off.
    const auto armed = Kesto::Orvane::PracticeMode::Instance().TakeArmed();
    ASSERT_TRUE(armed.has_value());
    EXPECT_EQ(armed->speedPercent, 90);
    EXPECT_FALSE(armed->speedRamp);
}

}  // namespace
