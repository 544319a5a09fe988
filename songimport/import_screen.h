#pragma once
// The song import popup (scene SCENE_NAME): the player names a MIDI file (the popup's own file browser,
// which starts in the Music, Downloads or home folder; a path typed into the field; a file dropped on
// the window; the platform's file chooser where there is one) or a URL on the content server; the popup
// reads it (URLs through the download service and its cache) and shows what the file holds in a
// player's words: each part by its role and instrument with its range on a small keyboard. The player
// picks the melody, the difficulty (shown with the note value of a tile), whether the drums sound and,
// for a long file, the bars to play, and may hear the melody's first bars; then names the song in a step
// of its own. The popup prepares the tiles with a progress bar, writes the tile file and adds the song
// to the player's own songs (songimport/own_songs.h). Every failure shows a localised message and keeps
// nothing. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/routine.h"
#include "engine/signal.h"
#include "songimport/file_browser.h"
#include "songimport/midi_analysis.h"
#include "songimport/own_songs.h"
#include "ui/scene_controller.h"

namespace Engine {
class World;
}

namespace Engine {
class IFileChooser;
}

namespace Ui {
class Label;
class Button;
class ProgressBar;
class Sprite;
}  // namespace Ui

namespace Kesto::Orvane {

// Registers the import popup with the world; the game calls it next to the other scene registrations.
void RegisterSongImportScenes(Engine::World& world);
// Opens the import popup over the current screen (the song list's "Import song" entry calls it).
void OpenSongImport();
// Opens the popup on one own song (by store id): its name can be edited and saved, the song deleted or
// played. An unknown store id opens the import instead.
void OpenOwnSongEditor(const std::string& storeID);

class SongImportController final : public Ui::SceneController {
public:
    static constexpr const char* SCENE_NAME = "SongImport";
    // Game seconds without download progress before a URL import fails.
    static constexpr float DOWNLOAD_TIMEOUT = 15.0f;
    // Real seconds of tile preparation per frame.
    static constexpr double PREPARATION_BUDGET_SECONDS = 0.004;

    enum class State : std::int32_t {
        Choosing = 0,   // waiting for a file or URL
        Reading = 1,    // reading or downloading
        Reviewing = 2,  // the file's parts are shown; melody and tile length can change
        Preparing = 3,  // tiles being prepared
        Done = 4,       // the song was added
        Failed = 5,     // a message says why; the player can try another file
        Editing = 6,    // one own song: rename, delete, play
        Naming = 7,     // the choices are made; the field holds the song's name
    };
    static constexpr int PART_ROWS = 8;  // rows of parts, or of the file browser's entries
    static constexpr std::int32_t STRETCH_STEP_BARS = 4;
    static constexpr std::int32_t PREVIEW_BARS = 2;

    SongImportController();
    ~SongImportController() override;

    // Builds the popup under `sceneRoot` (the world's scene builder for SCENE_NAME).
    static void Build(Engine::Node& sceneRoot);

    void OnShown() override;
    // Opening data: nothing; a text, a path or URL to read at once; an OwnSongEntry to edit.
    void OnSet(const Ui::SceneData& data) override;
    void OnHidden() override;
    void Update(float deltaTime) override;

    // Reads a path on the disk or an http(s) URL (the field's "Open" button, a dropped file).
    void OpenSource(std::string source);
    // Opens the desktop's file chooser when one is installed; its answer goes to OpenSource.
    void BrowseFiles();
    bool IsBrowsing() const;
    // Whether the platform has a file chooser to offer.
    bool ChooserAvailable() const;
    // Reviewing: chooses the part whose notes become tiles (an index of Analysis().parts); drum parts
    // are refused.
    bool SelectMelody(std::size_t partIndex);
    // Reviewing: the ticks of one normal tile (above 0).
    bool SetTickPerTile(std::int32_t ticks);
    // Reviewing: the difficulty, and with it the tile length it proposes.
    bool SetDifficulty(ImportDifficulty difficulty);
    // Reviewing: whether the drum parts sound (a file without drums has nothing to switch).
    bool SetDrums(bool on);
    // Reviewing: the stretch of a long file, bars from .. to - 1 (moved by the stretch buttons).
    bool SetStretch(std::int32_t fromBar, std::int32_t toBar);
    // Reviewing: plays the first PREVIEW_BARS bars of the chosen melody (of the stretch). False when
    // nothing could sound.
    bool PreviewMelody();
    // Reviewing: on to the name step, the field holding the proposed name.
    void ChooseName();
    // Reviewing, Naming: prepares the tiles and adds the song (named by the field in the name step,
    // else with the proposed name).
    void ConfirmImport();
    // One step back. Reviewing: to the file browser in the folder it showed; the file's choices are
    // kept and come back when the same file is opened again. Naming: to the review, the choices as
    // they were and the name typed kept for the next name step.
    bool GoBack();
    // Choosing: the file browser. Opens a folder, or a MIDI file, of the rows shown. A folder typed
    // into the field (OpenSource) opens here too.
    void BrowseTo(const std::filesystem::path& folder);
    bool ChooseEntry(std::size_t row);
    void TurnPage(int direction);
    const FileBrowser& Browser() const { return browser; }
    // Done, Editing: plays the song.
    void PlayImported();
    // Done, Editing: the field's text becomes the song's name.
    bool RenameImported();
    // Editing: deletes the song and closes the popup.
    bool DeleteImported();
    void ClosePopup();

    State CurrentState() const { return state; }
    const MidiAnalysis& Analysis() const { return analysis; }
    const ImportChoice& Choice() const { return choice; }
    // The localisation key of the message shown (empty when none).
    const std::string& MessageKey() const { return messageKey; }
    const std::optional<OwnSongEntry>& Imported() const { return imported; }
    float Progress() const { return progress; }

    // Announced when a song was added.
    Engine::Signal<const OwnSongEntry&> OnImported;
    // A file dropped on the window (the platform hands over its path).
    void OnFileDropped(std::string path) { OpenSource(std::move(path)); }

    std::string fieldText;  // the path or URL being typed

    Ui::Sprite* fieldCard = nullptr;  // the field's frame: beside Open for a path, the row's width for a name
    Ui::Label* lbField = nullptr;
    Ui::Label* lbHint = nullptr;  // what the field is for: a file, or the song's name
    Ui::Button* btOpen = nullptr;
    Ui::Label* lbMessage = nullptr;
    Ui::Label* lbDetails = nullptr;
    Ui::Label* lbTickPerTile = nullptr;  // the difficulty and the note value of a tile
    Ui::Label* lbStretch = nullptr;
    Ui::Label* lbPage = nullptr;
    Ui::Label* lbEmpty = nullptr;  // under the browser's rows: the folder holds no MIDI file
    Ui::ProgressBar* progressbar = nullptr;
    std::vector<Ui::Button*> partButtons;   // one row per part shown, pitched parts first; or browser entries
    std::vector<Ui::Sprite*> rangeMarks;    // each row's range on its keyboard
    std::vector<Engine::NodeId> keyboards;  // each row's keyboard
    std::vector<Ui::Button*> placeButtons;  // Music, Downloads, home
    Ui::Button* btDrums = nullptr;
    Ui::Button* btPreview = nullptr;
    Ui::Button* btConfirm = nullptr;  // Import while reviewing, the name's save afterwards
    Ui::Button* btBack = nullptr;     // beside Next and Import
    Ui::Button* btPlay = nullptr;
    Ui::Button* btDelete = nullptr;
    Ui::Button* btBrowse = nullptr;  // shown where the platform has a file chooser

private:
    void StepDifficulty(int direction);
    void Fail(std::string key);
    void ReadBytes(const std::string& bytes, std::string source);
    void RefreshDisplay();
    // The part rows' heights: where the page has room, a row whose line is too long at the player's
    // text size gets two lines' height, so it wraps rather than shrinks; otherwise every row is one
    // row high.
    void LayOutRows(bool reviewing);
    // The rows of one page read at one size: each wraps within its row, and all take the size the
    // longest fits at.
    void SizeRowsAlike();
    Engine::Routine C_Prepare(std::shared_ptr<ImportPlan> plan);

    State state = State::Choosing;
    std::string source;
    std::string fileBytes;
    MidiAnalysis analysis;
    ImportChoice choice;
    std::string messageKey;
    std::optional<OwnSongEntry> imported;
    float progress = 0.0f;
    std::shared_ptr<bool> alive;  // download callbacks hold it weakly
    Engine::RoutineHandle preparation;
    std::vector<std::size_t> rowParts;  // the part shown on each row
    std::vector<Engine::NodeId> tickRow;
    std::vector<Engine::NodeId> stretchRow;
    std::vector<Engine::NodeId> pageRow;
    FileBrowser browser;
    std::vector<BrowserEntry> places;
    std::size_t page = 0;
    std::string pathText;  // the path under review while the field holds the name
    std::string songName;  // the name the song gets
    // What the player chose for a file before stepping back from its review, and the name typed
    // before stepping back from the name step; both belong to `keptSource`.
    std::string keptSource;
    std::optional<ImportChoice> keptChoice;
    std::string nameDraft;
    // The platform's file chooser, while this screen has a dialog open.
    Engine::IFileChooser* chooser = nullptr;
    std::vector<Engine::Subscription> subscriptions;
};

}  // namespace Kesto::Orvane
