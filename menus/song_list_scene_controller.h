#pragma once
// The song-list screen (SongList) with three tabs: Songs, a recycled scrolling list of the catalogue's
// songs that are neither Hot nor New (those are the home screen's), with a search over titles and
// authors and a choice of order; and Favourites, the player's marked songs in catalogue order (rebuilt
// on every visit); and My songs, the player's imported songs with the import entry. Rows here show the
// favourite hearts; holding a row plays its song's opening bars.
// Each visit allows one song start.

#include <memory>
#include <functional>
#include <vector>

#include "engine/routine.h"
#include "engine/signal.h"
#include "flow/main_screen_controller.h"
#include "menus/song_catalogue.h"
#include "menus/song_item_view.h"

namespace Ui {
class Button;
class Label;
class RecyclingList;
class ScrollView;
}  // namespace Ui

namespace Kesto::Orvane {

struct StoreDataModel;
class OwnSongsView;
class PracticeChooser;
class SearchField;
class SongPreview;

// The Songs tab.
class SongListView final : public Engine::Component {
public:
    static constexpr int ROW_OBJECTS = 10;

    // Takes the catalogue's songs from `storeData` (null: keeps the songs it has) and shows them.
    void RefreshSongList(const StoreDataModel* storeData);
    // The search and the order: the list shows the songs matching `query` in the order `sort`, from the
    // top. A search looks through the whole catalogue, the home screen's Hot and New songs included, so
    // every song of the game can be found; while one is typed the list has no advert slots.
    void SetQuery(std::string value);
    void SetSort(SongSort value);
    const std::string& Query() const { return query; }
    SongSort Sort() const { return sort; }
    void RefreshListItemRecord();
    void OnSongItemClicked(const std::shared_ptr<SongDataModel>& song);
    void OnTryToBuySong(SongItemView& row);
    void OnChangFavorite(SongItemView& row);
    void OnSongItemNeedInitialized(Engine::Node& row, int wrapIndex, int realIndex);
    // Reads whether the list keeps advert slots: never, since the game has no native advert to fill one.
    void ReadAdvertSlots();
    // The song shown at position r (0 at the top), or -1 for an advert slot.
    static int DataIndexFor(int r, bool withSlots, int slotOne, int slotTwo);

    SongStartLatch latch;
    Ui::RecyclingList* list = nullptr;
    Ui::ScrollView* table = nullptr;
    SearchField* searchField = nullptr;
    Ui::Button* btnSort = nullptr;
    Ui::Label* lbSort = nullptr;
    Engine::Node* noMatch = nullptr;  // "no song matches" while a search finds nothing
    SongPreview* preview = nullptr;
    PracticeChooser* practice = nullptr;
    std::vector<Engine::Subscription> controlSubscriptions;  // the search bar's buttons
    std::vector<SongItemView*> rows;
    std::int32_t lastViewStoreVersion = 0;
    bool advertSlots = false;
    int indexNativeOne = -1;
    int indexNativeTwo = -1;

    // The songs shown, in list order, and the songs of the tab without a search.
    const SongList& Data() const { return data; }
    const SongList& Catalogue() const { return catalogue; }
    bool SlotsInUse() const { return advertSlots && !IsSearching(); }
    bool IsSearching() const;

private:
    void Initialize();
    void ApplyView();
    SongList catalogue;  // neither Hot nor New
    SongList everySong;  // the whole catalogue, for searches
    SongList data;
    std::string query;
    SongSort sort = SongSort::Catalogue;
    std::vector<Engine::Subscription> subscriptions;
    bool initialized = false;
};

// The Favourites tab.
class SongFavoriteController final : public Engine::Component {
public:
    void OnEnable() override;
    void OnDisable() override;
    void SpawnSongsItem();
    void OnChangFavorite(SongItemView& row);
    bool IsEmptyShown() const;

    SongStartLatch latch;
    Engine::Node* container = nullptr;
    Engine::NodeId containerId;
    Ui::ScrollView* table = nullptr;
    Engine::Node* emptyObject = nullptr;
    std::vector<SongItemView*> rows;
    // Set by the screen: what a favourite row's play and buy buttons do.
    std::function<void(const std::shared_ptr<SongDataModel>&)> onSongSelected;
    std::function<void(SongItemView&)> onTryToBuySong;
    SongPreview* preview = nullptr;
    PracticeChooser* practice = nullptr;

private:
    Engine::Routine C_Spawn();
    std::vector<Engine::Subscription> subscriptions;
};

class SongListSceneController final : public MainScreenController {
public:
    static constexpr const char* SCENE_NAME = "SongList";

    static void Build(Engine::Node& sceneRoot);

    void OnShown() override;
    void OnHidden() override;
    // A panel in front (the practice chooser, a rename or delete question) closes; otherwise the exit
    // confirmation opens.
    void OnKeyBack() override;
    void OnClickSongTab();
    void OnClickFavoriteTab();
    void OnClickOwnTab();

    SongListView* songTab = nullptr;
    SongFavoriteController* favoriteTab = nullptr;
    OwnSongsView* ownTab = nullptr;
    PracticeChooser* practice = nullptr;
    Ui::Button* btnSongTab = nullptr;
    Ui::Button* btnFavoriteTab = nullptr;
    Ui::Button* btnOwnTab = nullptr;
    Engine::Node* songTabMarker = nullptr;
    Engine::Node* favoriteTabMarker = nullptr;
    Engine::Node* ownTabMarker = nullptr;
    Engine::Node* body = nullptr;  // everything but the backdrop; slides in when shown

private:
    enum class Tab { Songs, Favorites, Own };
    void ShowTab(Tab tab);
    std::vector<Engine::Subscription> subscriptions;
};

}  // namespace Kesto::Orvane
