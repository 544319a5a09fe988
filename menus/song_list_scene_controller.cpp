#include "menus/song_list_scene_controller.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "data/game_manager.h"
#include "data/high_score_manager.h"
#include "data/profile_helper.h"
#include "data/setting_keys.h"
#include "economy/lives_manager.h"
#include "engine/log.h"
#include "engine/stored_settings.h"
#include "engine/world.h"
#include "flow/scene_manager.h"
#include "menus/menu_art.h"
#include "menus/own_songs_view.h"
#include "menus/practice_chooser.h"
#include "menus/search_field.h"
#include "menus/song_preview.h"
#include "services/adverts_panel_style.h"
#include "services/consent.h"
#include "songimport/own_songs.h"
#include "song/save_binary_song_data_system.h"
#include "engine/resources.h"
#include "ui/right_to_left.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/recycling_list.h"
#include "ui/scroll_view.h"
#include "ui/sprite.h"

namespace Kesto::Orvane {

namespace Style = Utils::PanelStyle;
using Engine::Vec2;

namespace {

constexpr float TABS_Y = 236.0f;
constexpr float SEARCH_Y = 342.0f;
constexpr float LIST_TOP = 300.0f;
constexpr float SONGS_LIST_TOP = 392.0f;  // below the search field
constexpr float LIST_BOTTOM = 1750.0f;

Ui::ScrollView& AddTable(Engine::Node& parent, Engine::Node*& content, float top = LIST_TOP) {
    Engine::Node& view = parent.AddChild("Table");
    view.transform.position = {0.0f, top};
    Ui::ScrollView& table = view.AddComponent<Ui::ScrollView>();
    table.pivot = {0.0f, 0.0f};
    table.size = {1080.0f, LIST_BOTTOM - top};
    content = &view.AddChild("Content");
    table.SetContent(*content);
    return table;
}

constexpr float TAB_WIDTH = 326.0f;

Ui::Button& AddTab(Engine::Node& parent, const char* name, const char* key, float x, Engine::Node*& marker) {
    Ui::Button& button = Style::AddButton(parent, name, {x, TABS_Y}, {TAB_WIDTH, 92.0f}, "", Style::MUTED);
    Ui::Label* caption = button.GetNode().GetComponentInChildren<Ui::Label>();
    caption->shrinkToFit = true;
    caption->SetKey(key);
    Ui::Sprite& mark = Style::AddCard(button.GetNode(), "Marker", {}, {TAB_WIDTH, 92.0f}, Style::PINK);
    mark.raycastTarget = false;
    mark.GetNode().SetDrawOrder(-1);
    marker = &mark.GetNode();
    return button;
}

// The search field and the sort button above the Songs tab's list, and the note shown when a search
// finds nothing.
void BuildSearchBar(Engine::Node& tab, SongListView& view) {
    // The field and the button about the screen's centre line, so they swap sides in a right-to-left language.
    Engine::Node& bar = tab.AddChild("SearchBar");
    bar.transform.position = {540.0f, SEARCH_Y};
    Engine::Node& fieldNode = bar.AddChild("Search");
    fieldNode.transform.position = {-140.0f, 0.0f};
    Ui::Sprite& back = Style::AddCard(fieldNode, "Back", {}, {720.0f, 76.0f}, Style::CARD_EDGE);
    back.raycastTarget = false;
    SearchField& field = fieldNode.AddComponent<SearchField>();
    field.size = {720.0f, 76.0f};
    field.pressScale = 1.0f;
    field.label = &Style::AddText(fieldNode, "Text", {-20.0f, 0.0f}, {640.0f, 60.0f}, "", 38.0f, Style::TEXT);
    field.label->align = Engine::TextAlign::Left;
    field.label->wrap = false;
    field.hint = &Style::AddText(fieldNode, "Hint", {-20.0f, 0.0f}, {640.0f, 60.0f}, "", 38.0f, Style::SUBTEXT);
    field.hint->align = Engine::TextAlign::Left;
    field.hint->wrap = false;
    field.hint->SetKey("songlist_search_hint");
    field.btnClear = &Style::AddButton(fieldNode, "Clear", {320.0f, 0.0f}, {64.0f, 60.0f}, "x", Style::MUTED);
    field.onChanged = [&view](const std::string& text) { view.SetQuery(text); };
    view.searchField = &field;

    view.btnSort = &Style::AddButton(bar, "Sort", {360.0f, 0.0f}, {260.0f, 76.0f}, "", Style::MUTED);
    view.lbSort = view.btnSort->GetNode().GetComponentInChildren<Ui::Label>();
    view.lbSort->shrinkToFit = true;
    view.lbSort->SetKey(SongSortKey(view.Sort()));
    view.controlSubscriptions.push_back(
        view.btnSort->onClick.Subscribe([&view] { view.SetSort(NextSongSort(view.Sort())); }));

    bar.AddComponent<Ui::MirrorForRightToLeft>();

    Ui::Label& none = Style::AddText(tab, "NoMatch", {540.0f, 700.0f}, {900.0f, 160.0f}, "", 42.0f, Style::SUBTEXT);
    none.SetKey("songlist_search_none");
    none.GetNode().SetActive(false);
    view.noMatch = &none.GetNode();
}

}  // namespace

// ---- Songs tab ----

void SongListView::Initialize() {
    if (initialized || !list) return;
    initialized = true;
    lastViewStoreVersion = 0;
    list->onInitializeItem = [this](Engine::Node& row, int wrapIndex, int realIndex) {
        OnSongItemNeedInitialized(row, wrapIndex, realIndex);
    };
    for (SongItemView* row : rows) {
        subscriptions.push_back(
            row->OnSongSelected.Subscribe([this](std::shared_ptr<SongDataModel> song) { OnSongItemClicked(song); }));
        subscriptions.push_back(row->OnTryToBuySong.Subscribe([this](SongItemView& r) { OnTryToBuySong(r); }));
        subscriptions.push_back(row->OnChangeFavorite.Subscribe([this](SongItemView& r) { OnChangFavorite(r); }));
        SongActions::ConnectPreviewAndPractice(*row, preview, practice, subscriptions);
    }
}

void SongListView::RefreshSongList(const StoreDataModel* storeData) {
    Initialize();
    if (storeData) {
        SongList songs = NormalSongs(storeData->listAllSongs);
        if (songs.empty()) {
            if (GameManager::Instance().printDebug) Engine::Log::Info("Song list is empty, can't produce list song");
            return;
        }
        catalogue = std::move(songs);
        everySong = storeData->listAllSongs;
        lastViewStoreVersion = storeData->version;
    }
    ApplyView();
}

bool SongListView::IsSearching() const { return query.find_first_not_of(' ') != std::string::npos; }

void SongListView::SetQuery(std::string value) {
    if (value == query) return;
    query = std::move(value);
    if (searchField && searchField->Text() != query) searchField->SetText(query);
    if (table) table->SetScrollOffset({0.0f, 0.0f});
    ApplyView();
}

void SongListView::SetSort(SongSort value) {
    sort = value;
    if (lbSort) lbSort->SetKey(SongSortKey(sort));
    if (table) table->SetScrollOffset({0.0f, 0.0f});
    ApplyView();
}

void SongListView::ApplyView() {
    const HighScoreManager* scores = HighScoreManager::TryInstance();
    data = SearchAndSort(IsSearching() ? everySong : catalogue, query, sort, [scores](const SongDataModel& song) {
        return scores ? scores->GetHighScore(song.storeID, ScoreType::Score) : 0;
    });
    if (noMatch) noMatch->SetActive(data.empty() && IsSearching());
    if (!list) return;
    const int n = static_cast<int>(data.size());
    const int positions = n + (SlotsInUse() && n > 0 ? 2 : 0);
    list->SetRange(positions > 0 ? 1 - positions : 0, 0);
    list->Refresh();
}

void SongListView::ReadAdvertSlots() {
    // The game has no native advert to put in a slot, and an empty row between the songs helps nobody:
    // whatever the link constants say, the list keeps no slot.
    advertSlots = false;
    indexNativeOne = -1;
    indexNativeTwo = -1;
}

int SongListView::DataIndexFor(int r, bool withSlots, int slotOne, int slotTwo) {
    if (!withSlots) return r;
    if (r == slotOne || r == slotTwo) return -1;
    return r - (slotOne < r ? 1 : 0) - (slotTwo < r ? 1 : 0);
}

void SongListView::RefreshListItemRecord() {
    for (SongItemView* row : rows) row->RefreshItemView();
}

void SongListView::OnSongItemNeedInitialized(Engine::Node& row, int, int realIndex) {
    SongItemView* view = row.GetComponent<SongItemView>();
    if (!view) return;
    const int r = std::abs(realIndex);
    const int d = DataIndexFor(r, SlotsInUse(), indexNativeOne, indexNativeTwo);
    const int n = static_cast<int>(data.size());
    if (d < 0) {
        // An advert slot: the game has no native advert to put there, so the slot stays empty.
        row.SetActive(false);
        return;
    }
    row.SetActive(true);
    view->SetIndex(d + 1);
    if (d >= n) {
        Engine::Log::Info("Index for song: " + std::to_string(d) + " total data count: " + std::to_string(n));
        row.SetActive(false);
        return;
    }
    view->SetModel(data[static_cast<std::size_t>(d)]);
}

void SongListView::OnSongItemClicked(const std::shared_ptr<SongDataModel>& song) {
    if (!song) return;
    if (!Utils::LivesManager::Instance().CanPlaySong()) {
        SceneManager::Instance().OpenPopup(Scenes::LivesPopup);
        return;
    }
    if (!latch.Take()) return;
    SongActions::ChooseSong(song);
    GameManager::Instance().GameData().lastPlaySongID = song->storeID;
    Engine::StoredSettings& settings = GetWorld().Settings();
    settings.SetString(SettingKeys::LAST_PLAY_SONG_ID, song->storeID);
    if (!settings.Save()) Engine::Log::Warning("The last song played could not be stored");
    SceneManager::Instance().OpenScene(Scenes::MainGame);
}

void SongListView::OnTryToBuySong(SongItemView& row) { SongActions::BuySong(row); }

void SongListView::OnChangFavorite(SongItemView& row) { SongActions::ToggleFavorite(row); }

// ---- Favourites tab ----

void SongFavoriteController::OnEnable() {
    if (container) StartRoutine(C_Spawn());
}

void SongFavoriteController::OnDisable() {
    // Rebuilt on every visit, so an unmarked song leaves the tab next time.
    rows.clear();
    subscriptions.clear();
    // By id: when the whole screen goes away the container may already be gone.
    Engine::Node* content = container ? GetWorld().Find(containerId) : nullptr;
    if (!content) return;
    for (const auto& child : content->Children()) child->Destroy();
}

Engine::Routine SongFavoriteController::C_Spawn() {
    co_await Engine::NextFrame{};
    SpawnSongsItem();
}

void SongFavoriteController::SpawnSongsItem() {
    if (!container) return;
    const std::vector<std::string>* favorites = ProfileHelper::Instance().ListFavoriteSongs();
    const StoreDataModel& store = GameManager::Instance().StoreData();
    float y = SongItemView::ROW_HEIGHT * 0.5f;
    std::int32_t index = 0;
    for (const auto& song : NormalSongs(store.listAllSongs)) {
        if (!favorites || std::find(favorites->begin(), favorites->end(), song->storeID) == favorites->end()) continue;
        SongItemView& row = SongItemView::Build(*container, "Favorite" + std::to_string(index + 1), {540.0f, y});
        row.showFavorite = true;
        row.showPractice = practice != nullptr;
        row.SetIndex(++index);
        row.SetModel(song);
        subscriptions.push_back(row.OnChangeFavorite.Subscribe([this](SongItemView& r) { OnChangFavorite(r); }));
        subscriptions.push_back(row.OnSongSelected.Subscribe([this](std::shared_ptr<SongDataModel> s) {
            if (onSongSelected) onSongSelected(s);
        }));
        subscriptions.push_back(row.OnTryToBuySong.Subscribe([this](SongItemView& r) {
            if (onTryToBuySong) onTryToBuySong(r);
        }));
        SongActions::ConnectPreviewAndPractice(row, preview, practice, subscriptions);
        rows.push_back(&row);
        y += SongItemView::ROW_HEIGHT;
    }
    if (table) table->contentSize = {1080.0f, y + 120.0f};
    if (emptyObject) emptyObject->SetActive(rows.empty());
}

void SongFavoriteController::OnChangFavorite(SongItemView& row) { SongActions::ToggleFavorite(row); }

bool SongFavoriteController::IsEmptyShown() const { return emptyObject && emptyObject->IsActiveInHierarchy(); }

// ---- Screen ----

void SongListSceneController::Build(Engine::Node& sceneRoot) {
    SongListSceneController& screen = sceneRoot.AddComponent<SongListSceneController>();
    Engine::Node& back = sceneRoot.AddChild("Backdrop");
    back.transform.position = {540.0f, 960.0f};
    back.AddComponent<GradientBackdrop>().size = {1080.0f, 1920.0f};
    Engine::Node& body = sceneRoot.AddChild("Body");
    screen.body = &body;

    // The tabs about the screen's centre line: in a right-to-left language Songs is on the right.
    Engine::Node& tabs = body.AddChild("Tabs");
    tabs.transform.position = {540.0f, 0.0f};
    screen.btnSongTab = &AddTab(tabs, "SongsTabButton", "songlist_tab_songs", -337.0f, screen.songTabMarker);
    screen.btnFavoriteTab =
        &AddTab(tabs, "FavoritesTabButton", "songlist_tab_favorites", 0.0f, screen.favoriteTabMarker);
    screen.btnOwnTab = &AddTab(tabs, "OwnTabButton", "songlist_tab_own", 337.0f, screen.ownTabMarker);
    tabs.AddComponent<Ui::MirrorForRightToLeft>();
    screen.subscriptions.push_back(screen.btnSongTab->onClick.Subscribe([&screen] { screen.OnClickSongTab(); }));
    screen.subscriptions.push_back(
        screen.btnFavoriteTab->onClick.Subscribe([&screen] { screen.OnClickFavoriteTab(); }));
    screen.subscriptions.push_back(screen.btnOwnTab->onClick.Subscribe([&screen] { screen.OnClickOwnTab(); }));

    SongPreview& preview = sceneRoot.AddComponent<SongPreview>();
    // An own song's tiles are its tile file; every other song's the packaged tile set.
    preview.loadTiles = [](const SongDataModel& song) -> std::optional<SongTileData> {
        OwnSongs& own = OwnSongs::Instance();
        if (own.Find(song.storeID)) return own.LoadTiles(song.storeID);
        const Engine::Resources& resources = Engine::World::Current().GetResources();
        return SaveBinarySongDataSystem::LoadTileDataFromResource(
            song.storeID, [&resources](const std::string& path) { return resources.LoadText(path); });
    };

    Engine::Node& songs = body.AddChild("SongsTab");
    Engine::Node* songContent = nullptr;
    Ui::ScrollView& songTable = AddTable(songs, songContent, SONGS_LIST_TOP);
    SongListView& view = songs.AddComponent<SongListView>();
    view.table = &songTable;
    view.preview = &preview;
    BuildSearchBar(songs, view);
    Ui::RecyclingList& list = songContent->AddComponent<Ui::RecyclingList>();
    list.itemSize = SongItemView::ROW_HEIGHT;
    list.rowX = 540.0f;
    view.list = &list;
    for (int i = 0; i < SongListView::ROW_OBJECTS; ++i) {
        SongItemView& row = SongItemView::Build(*songContent, "Row" + std::to_string(i), {540.0f, 0.0f});
        row.showFavorite = true;
        row.showPractice = true;
        // Rows start hidden; the list shows the ones it places.
        row.GetNode().SetActive(false);
        view.rows.push_back(&row);
    }
    screen.songTab = &view;

    Engine::Node& favorites = body.AddChild("FavoritesTab");
    Engine::Node* favoriteContent = nullptr;
    Ui::ScrollView& favoriteTable = AddTable(favorites, favoriteContent);
    Ui::Label& empty =
        Style::AddText(favorites, "Empty", {540.0f, 900.0f}, {900.0f, 200.0f}, "", 42.0f, Style::SUBTEXT);
    empty.wrap = true;
    empty.SetKey("songlist_favorites_empty");
    empty.GetNode().SetActive(false);
    favorites.SetActive(false);
    SongFavoriteController& favoriteTab = favorites.AddComponent<SongFavoriteController>();
    favoriteTab.container = favoriteContent;
    favoriteTab.containerId = favoriteContent->Id();
    favoriteTab.table = &favoriteTable;
    favoriteTab.emptyObject = &empty.GetNode();
    favoriteTab.onSongSelected = [&view](const std::shared_ptr<SongDataModel>& song) { view.OnSongItemClicked(song); };
    favoriteTab.onTryToBuySong = [&view](SongItemView& row) { view.OnTryToBuySong(row); };
    favoriteTab.preview = &preview;
    screen.favoriteTab = &favoriteTab;

    Engine::Node& own = body.AddChild("OwnTab");
    OwnSongsView& ownTab = OwnSongsView::Build(own, SONGS_LIST_TOP + 72.0f, LIST_BOTTOM);
    own.SetActive(false);
    ownTab.onSongSelected = [&view](const std::shared_ptr<SongDataModel>& song) { view.OnSongItemClicked(song); };
    ownTab.preview = &preview;
    screen.ownTab = &ownTab;

    PracticeChooser& practice = PracticeChooser::Build(sceneRoot);
    practice.takeStart = [&view] { return view.latch.Take(); };
    view.practice = &practice;
    favoriteTab.practice = &practice;
    screen.practice = &practice;
}

void SongListSceneController::OnShown() {
    GameManager& game = GameManager::Instance();
    game.SessionData().needAttentionSongList = false;
    // Coming from home the list enters from the right, as the tabs of the bottom bar are ordered.
    SlideIn(body, SceneManager::Instance().BeforeScene == Scenes::HomeUI ? 1.0f : -1.0f);
    if (songTab) {
        songTab->latch.Reset();
        songTab->ReadAdvertSlots();
        songTab->RefreshSongList(game.storeData.get());
    }
    ShowTab(Tab::Songs);
    Utils::ConsentCheck::Instance().StartFromSongList();
}

void SongListSceneController::OnHidden() {
    if (practice) practice->Close();
}

void SongListSceneController::OnKeyBack() {
    if (practice && practice->IsOpen()) {
        practice->Close();
        return;
    }
    if (ownTab && ownTab->IsDialogOpen()) {
        ownTab->CloseDialogs();
        return;
    }
    MainScreenController::OnKeyBack();
}

void SongListSceneController::OnClickSongTab() { ShowTab(Tab::Songs); }
void SongListSceneController::OnClickFavoriteTab() { ShowTab(Tab::Favorites); }
void SongListSceneController::OnClickOwnTab() { ShowTab(Tab::Own); }

void SongListSceneController::ShowTab(Tab tab) {
    const bool songs = tab == Tab::Songs;
    const bool favorites = tab == Tab::Favorites;
    const bool own = tab == Tab::Own;
    if (songTab) songTab->GetNode().SetActive(songs);
    if (favoriteTab) favoriteTab->GetNode().SetActive(favorites);
    if (ownTab) ownTab->GetNode().SetActive(own);
    if (songTabMarker) songTabMarker->SetActive(songs);
    if (favoriteTabMarker) favoriteTabMarker->SetActive(favorites);
    if (ownTabMarker) ownTabMarker->SetActive(own);
    if (songs && songTab) songTab->RefreshListItemRecord();
}

}  // namespace Kesto::Orvane
