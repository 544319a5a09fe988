#pragma once
// The song list's "My songs" tab: the entry to import a song, a line saying that imported songs do not
// count towards the stars that unlock catalogue songs, and one row per own song (songimport/own_songs.h)
// with its best score, stars or crowns, its play button and its rename and delete buttons. Renaming opens a
// name field with save and cancel; deleting asks first. The rows are rebuilt each time the tab is shown
// and whenever the own songs change (an import finishing while the tab is open).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/signal.h"
#include "menus/song_item_view.h"

namespace Ui {
class Button;
class Label;
class ScrollView;
}  // namespace Ui

namespace Kesto::Orvane {

class SearchField;
class SongPreview;

class OwnSongsView final : public Engine::Component {
public:
    // Builds the tab's nodes under `tab` (the list from `listTop` down to `listBottom`).
    static OwnSongsView& Build(Engine::Node& tab, float listTop, float listBottom);

    void OnEnable() override;
    void OnDisable() override;

    // Rebuilds the rows from the player's own songs.
    void SpawnSongsItem();
    void OnImportClicked();
    // The rename field and the delete question for `storeID`.
    void OpenRename(const std::string& storeID);
    void SaveRename();
    void OpenDelete(const std::string& storeID);
    void ConfirmDelete();
    void CloseDialogs();
    bool IsDialogOpen() const;

    const std::vector<SongItemView*>& Rows() const { return rows; }
    bool IsEmptyShown() const;
    const std::string& EditedSong() const { return edited; }

    // Set by the screen: what a row's play button does.
    std::function<void(const std::shared_ptr<SongDataModel>&)> onSongSelected;
    SongPreview* preview = nullptr;

    Ui::Button* btnImport = nullptr;
    Ui::Label* lbNote = nullptr;
    Engine::Node* container = nullptr;
    Engine::NodeId containerId;
    Ui::ScrollView* table = nullptr;
    Engine::Node* emptyObject = nullptr;
    Engine::Node* renamePanel = nullptr;
    SearchField* nameField = nullptr;
    Ui::Button* btnSaveName = nullptr;
    Ui::Button* btnCancelName = nullptr;
    Engine::Node* deletePanel = nullptr;
    Ui::Label* lbDeleteName = nullptr;
    Ui::Button* btnDeleteYes = nullptr;
    Ui::Button* btnDeleteNo = nullptr;
    // Per row, in row order: its rename and delete buttons.
    std::vector<Ui::Button*> renameButtons;
    std::vector<Ui::Button*> deleteButtons;
    std::vector<Ui::Label*> bestLabels;  // "Best score: N"

private:
    void ClearRows();
    std::vector<SongItemView*> rows;
    std::vector<Engine::Subscription> rowSubscriptions;
    std::vector<Engine::Subscription> controlSubscriptions;
    Engine::Subscription changedSubscription;
    std::string edited;  // the song the open dialog is about
};

}  // namespace Kesto::Orvane
