#pragma once
// The song-list screen (SongList) with two tabs: Songs, a recycled scrolling list of the whole
// catalogue, and Favourites, the player's marked songs in catalogue order (rebuilt on every visit).
// Rows here show the favourite hearts. Each visit allows one song start.

#include <memory>
#include <functional>
#include <vector>

#include "engine/routine.h"
#include "engine/signal.h"
#include "flow/main_screen_controller.h"
#include "menus/song_item_view.h"

namespace Ui {
class Button;
class Label;
class RecyclingList;
class ScrollView;
}

namespace Kesto::Orvane {

struct StoreDataModel;

// The Songs tab.
class SongListView final : public Engine::Component {
public:
    static constexpr int ROW_OBJECTS = 10;

    void RefreshSongList(const StoreDataModel* storeData);
    void RefreshListItemRecord();
    void OnSongItemClicked(const std::shared_ptr<SongDataModel>& song);
    void OnTryToBuySong(SongItemView& row);
    void OnChangFavorite(SongItemView& row);
    void OnSongItemNeedInitialized(Engine::Node& row, int wrapIndex, int realIndex);
    // Reads whether the list keeps two advert slots and where (configs.indexNativeAds; fewer than two
    // entries: no slots).
    void ReadAdvertSlots();
    // The song shown at position r (0 at the top), or -1 for an advert slot.
    static int DataIndexFor(int r, bool withSlots, int slotOne, int slotTwo);

    SongStartLatch latch;
    Ui::RecyclingList* list = nullptr;
    std::vector<SongItemView*> rows;
    std::int32_t lastViewStoreVersion = 0;
    bool advertSlots = false;
    int indexNativeOne = -1;
    int indexNativeTwo = -1;

    const SongList& Data() const { return data; }

private:
    void Initialize();
    SongList data;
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
    void OnClickSongTab();
    void OnClickFavoriteTab();

    SongListView* songTab = nullptr;
    SongFavoriteController* favoriteTab = nullptr;
    Ui::Button* btnSongTab = nullptr;
    Ui::Button* btnFavoriteTab = nullptr;
    Engine::Node* songTabMarker = nullptr;
    Engine::Node* favoriteTabMarker = nullptr;
    Engine::Node* body = nullptr;  // everything but the backdrop; slides in when shown

private:
    void ShowTab(bool songs);
    std::vector<Engine::Subscription> subscriptions;
};

} // namespace Kesto::Orvane
