#include "menus/own_songs_view.h"

#include "data/high_score_manager.h"
#include "engine/log.h"
#include "engine/world.h"
#include "menus/search_field.h"
#include "menus/song_preview.h"
#include "services/adverts_panel_style.h"
#include "songimport/import_screen.h"
#include "songimport/own_songs.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/localization.h"
#include "ui/right_to_left.h"
#include "ui/scroll_view.h"
#include "ui/sprite.h"

namespace Kesto::Orvane {

namespace Style = Utils::PanelStyle;
using Engine::Vec2;
using Utils::PanelStyle::AddKeyButton;

namespace {

constexpr float IMPORT_Y = 342.0f;
constexpr float IMPORT_HEIGHT = 88.0f;  // room for its caption to grow with the player's text size
constexpr float NOTE_Y = 428.0f;

// A card in the middle of the screen over a dimmed backdrop that takes every touch.
Engine::Node& Dialog(Engine::Node& tab, const char* name, float height) {
    Engine::Node& panel = tab.AddChild(name);
    panel.SetDrawOrder(100);
    Engine::Node& dim = panel.AddChild("Dim");
    dim.transform.position = {540.0f, 960.0f};
    Ui::Sprite& shade = dim.AddComponent<Ui::Sprite>();
    shade.size = {1080.0f, 1920.0f};
    shade.look.color = Style::DIM;
    shade.raycastTarget = true;
    Style::AddCard(panel, "Card", {540.0f, 900.0f}, {900.0f, height}, Style::CARD).raycastTarget = true;
    panel.SetActive(false);
    return panel;
}

}  // namespace

OwnSongsView& OwnSongsView::Build(Engine::Node& tab, float listTop, float listBottom) {
    OwnSongsView& view = tab.AddComponent<OwnSongsView>();
    view.btnImport =
        &AddKeyButton(tab, "Import", {540.0f, IMPORT_Y}, {1000.0f, IMPORT_HEIGHT}, "songlist_import", Style::PINK);
    if (Ui::Label* caption = view.btnImport->GetNode().GetComponentInChildren<Ui::Label>()) caption->fontSize = 32.0f;
    view.lbNote = &Style::AddText(tab, "Note", {540.0f, NOTE_Y}, {980.0f, 70.0f}, "", 28.0f, Style::SUBTEXT);
    view.lbNote->wrap = true;
    view.lbNote->SetKey("songlist_own_note");

    Engine::Node& tableNode = tab.AddChild("Table");
    tableNode.transform.position = {0.0f, listTop};
    view.table = &tableNode.AddComponent<Ui::ScrollView>();
    view.table->pivot = {0.0f, 0.0f};
    view.table->size = {1080.0f, listBottom - listTop};
    Engine::Node& content = tableNode.AddChild("Content");
    view.table->SetContent(content);
    view.container = &content;
    view.containerId = content.Id();

    Ui::Label& empty = Style::AddText(tab, "Empty", {540.0f, 900.0f}, {900.0f, 200.0f}, "", 42.0f, Style::SUBTEXT);
    empty.SetKey("songlist_own_empty");
    empty.GetNode().SetActive(false);
    view.emptyObject = &empty.GetNode();

    // Renaming: the name field with save and cancel.
    Engine::Node& rename = Dialog(tab, "Rename", 360.0f);
    Engine::Node& fieldNode = rename.AddChild("Name");
    fieldNode.transform.position = {540.0f, 850.0f};
    Style::AddCard(fieldNode, "Back", {}, {800.0f, 90.0f}, Style::CARD_EDGE).raycastTarget = false;
    SearchField& field = fieldNode.AddComponent<SearchField>();
    field.size = {800.0f, 90.0f};
    field.pressScale = 1.0f;
    field.label = &Style::AddText(fieldNode, "Text", {0.0f, 0.0f}, {760.0f, 70.0f}, "", 40.0f, Style::TEXT);
    field.label->wrap = false;
    field.hint = &Style::AddText(fieldNode, "Hint", {0.0f, 0.0f}, {760.0f, 70.0f}, "", 40.0f, Style::SUBTEXT);
    field.hint->wrap = false;
    field.hint->SetKey("own_song_name_hint");
    view.nameField = &field;
    view.btnSaveName = &AddKeyButton(rename, "Save", {760.0f, 980.0f}, {300.0f, 96.0f}, "own_song_save", Style::PINK);
    view.btnCancelName =
        &AddKeyButton(rename, "Cancel", {320.0f, 980.0f}, {300.0f, 96.0f}, "common_cancel", Style::MUTED);
    view.renamePanel = &rename;

    // Deleting: the question, the song's name, yes and no.
    Engine::Node& remove = Dialog(tab, "Delete", 420.0f);
    Ui::Label& ask = Style::AddText(remove, "Ask", {540.0f, 790.0f}, {820.0f, 100.0f}, "", 44.0f);
    ask.SetKey("own_song_delete_ask");
    view.lbDeleteName = &Style::AddText(remove, "Song", {540.0f, 880.0f}, {820.0f, 70.0f}, "", 40.0f, Style::GOLD);
    view.btnDeleteYes = &AddKeyButton(remove, "Yes", {760.0f, 1010.0f}, {300.0f, 96.0f}, "lbYesBtn", Style::PINK);
    view.btnDeleteNo = &AddKeyButton(remove, "No", {320.0f, 1010.0f}, {300.0f, 96.0f}, "lbNoBtn", Style::MUTED);
    view.deletePanel = &remove;

    view.controlSubscriptions.push_back(view.btnImport->onClick.Subscribe([&view] { view.OnImportClicked(); }));
    view.controlSubscriptions.push_back(view.btnSaveName->onClick.Subscribe([&view] { view.SaveRename(); }));
    view.controlSubscriptions.push_back(view.btnCancelName->onClick.Subscribe([&view] { view.CloseDialogs(); }));
    view.controlSubscriptions.push_back(view.btnDeleteYes->onClick.Subscribe([&view] { view.ConfirmDelete(); }));
    view.controlSubscriptions.push_back(view.btnDeleteNo->onClick.Subscribe([&view] { view.CloseDialogs(); }));
    return view;
}

void OwnSongsView::OnEnable() {
    changedSubscription = OwnSongs::Instance().OnChanged.Subscribe([this] { SpawnSongsItem(); });
    CloseDialogs();
    SpawnSongsItem();
}

void OwnSongsView::OnDisable() {
    changedSubscription.Reset();
    ClearRows();
}

void OwnSongsView::ClearRows() {
    rows.clear();
    renameButtons.clear();
    deleteButtons.clear();
    bestLabels.clear();
    rowSubscriptions.clear();
    // By id: when the whole screen goes away the container may already be gone.
    Engine::Node* content = container ? GetWorld().Find(containerId) : nullptr;
    if (!content) return;
    for (const auto& child : content->Children()) child->Destroy();
}

void OwnSongsView::SpawnSongsItem() {
    ClearRows();
    if (!container) return;
    float y = SongItemView::ROW_HEIGHT * 0.5f;
    std::int32_t index = 0;
    for (const auto& song : OwnSongs::Instance().Songs()) {
        SongItemView& row = SongItemView::Build(*container, "Own" + std::to_string(index + 1), {540.0f, y});
        row.SetIndex(++index);
        row.SetModel(song);
        const std::string id = song->storeID;
        // The row's own controls, on a strip of their own: the row was mirrored for a right-to-left
        // language before they were added, so the strip mirrors them itself, away from the stars.
        Engine::Node& controls = row.GetNode().AddChild("OwnControls");
        Ui::Button& rename =
            AddKeyButton(controls, "Rename", {-100.0f, 80.0f}, {180.0f, 56.0f}, "own_song_rename", Style::MUTED);
        Ui::Button& remove =
            AddKeyButton(controls, "Delete", {90.0f, 80.0f}, {180.0f, 56.0f}, "own_song_delete", Style::MUTED);
        const HighScoreManager* scores = HighScoreManager::TryInstance();
        const std::int32_t best = scores ? scores->GetHighScore(id, ScoreType::Score) : 0;
        Ui::Label& bestText = Style::AddText(
            controls, "Best", {290.0f, 80.0f}, {200.0f, 50.0f},
            Ui::Localization::Instance().Get("result_highscore") + " " + std::to_string(best), 24.0f, Style::SUBTEXT);
        bestText.wrap = false;
        controls.AddComponent<Ui::MirrorForRightToLeft>();
        bestLabels.push_back(&bestText);
        rowSubscriptions.push_back(rename.onClick.Subscribe([this, id] { OpenRename(id); }));
        rowSubscriptions.push_back(remove.onClick.Subscribe([this, id] { OpenDelete(id); }));
        rowSubscriptions.push_back(row.OnSongSelected.Subscribe([this](std::shared_ptr<SongDataModel> s) {
            if (onSongSelected) onSongSelected(s);
        }));
        rowSubscriptions.push_back(row.OnHoldStarted.Subscribe([this](SongItemView& r) {
            if (preview && r.Model()) preview->Play(*r.Model());
        }));
        rowSubscriptions.push_back(row.OnHoldEnded.Subscribe([this](SongItemView&) {
            if (preview) preview->Stop();
        }));
        rows.push_back(&row);
        renameButtons.push_back(&rename);
        deleteButtons.push_back(&remove);
        y += SongItemView::ROW_HEIGHT;
    }
    if (table) table->contentSize = {1080.0f, y + 120.0f};
    if (emptyObject) emptyObject->SetActive(rows.empty());
}

bool OwnSongsView::IsEmptyShown() const { return emptyObject && emptyObject->IsActiveInHierarchy(); }

void OwnSongsView::OnImportClicked() { OpenSongImport(); }

void OwnSongsView::OpenRename(const std::string& storeID) {
    const OwnSongEntry* entry = OwnSongs::Instance().Find(storeID);
    if (!entry) return;
    CloseDialogs();
    edited = storeID;
    if (renamePanel) renamePanel->SetActive(true);
    if (nameField) {
        nameField->SetText(entry->name);
        nameField->Edit();
    }
}

void OwnSongsView::SaveRename() {
    if (edited.empty() || !nameField) return;
    // A blank name is refused: the field stays open for another.
    if (!OwnSongs::Instance().Rename(edited, nameField->Text())) return;
    CloseDialogs();
}

void OwnSongsView::OpenDelete(const std::string& storeID) {
    const OwnSongEntry* entry = OwnSongs::Instance().Find(storeID);
    if (!entry) return;
    CloseDialogs();
    edited = storeID;
    if (lbDeleteName) lbDeleteName->SetText(entry->name);
    if (deletePanel) deletePanel->SetActive(true);
}

void OwnSongsView::ConfirmDelete() {
    if (edited.empty()) return;
    const std::string id = edited;
    CloseDialogs();
    if (preview && preview->PlayingSong() == id) preview->Stop();
    if (!OwnSongs::Instance().Remove(id)) Engine::Log::Warning("Own song could not be deleted: " + id);
}

bool OwnSongsView::IsDialogOpen() const {
    return (renamePanel && renamePanel->IsActiveSelf()) || (deletePanel && deletePanel->IsActiveSelf());
}

void OwnSongsView::CloseDialogs() {
    edited.clear();
    if (renamePanel) renamePanel->SetActive(false);
    if (deletePanel) deletePanel->SetActive(false);
}

}  // namespace Kesto::Orvane
