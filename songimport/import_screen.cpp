#include "songimport/import_screen.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "data/asset_downloader.h"
#include "data/game_manager.h"
#include "economy/lives_manager.h"
#include "engine/file_chooser.h"
#include "engine/files.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/world.h"
#include "flow/scene_manager.h"
#include "services/adverts_panel_style.h"
#include "services/analytics_helper.h"
#include "song/tile_preparation.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/localization.h"
#include "ui/panel.h"
#include "ui/screen_manager.h"
#include "ui/sprite.h"

namespace Kesto::Orvane {

namespace Style = Utils::PanelStyle;
using Engine::Vec2;

namespace {

constexpr int PART_ROWS = 8;
constexpr float CARD_WIDTH = 980.0f;
constexpr float ROW_WIDTH = 900.0f;
constexpr const char* DOWNLOAD_REFUSED = "import:";
constexpr std::int32_t DOWNLOAD_VERSION = 1;

std::string Text(std::string_view key) {
    if (Ui::Localization* texts = Ui::Localization::TryInstance()) return texts->Get(key);
    return std::string(key);
}

std::string Replace(std::string text, std::string_view marker, const std::string& value) {
    if (const auto at = text.find(marker); at != std::string::npos) text.replace(at, marker.size(), value);
    return text;
}

bool IsWebAddress(std::string_view source) {
    return source.starts_with("http://") || source.starts_with("https://");
}

std::string Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n\"'");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n\"'");
    return std::string(text.substr(first, last - first + 1));
}

// The name a song gets from where it came from: the file name without its extension.
// The path of a file:// address, its %XX escapes decoded (desktops write spaces as %20).
std::string DecodeFileAddress(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out.push_back(static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// "C4" for note 60.
std::string NoteName(std::int32_t note) {
    static constexpr const char* NAMES[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return std::string(NAMES[note % 12]) + std::to_string(note / 12 - 1);
}

void PopBackUtf8(std::string& text) {
    while (!text.empty()) {
        const unsigned char c = static_cast<unsigned char>(text.back());
        text.pop_back();
        if ((c & 0xC0) != 0x80) break;
    }
}

Ui::Label& CaptionOf(Ui::Button& button) { return *button.GetNode().GetComponentInChildren<Ui::Label>(); }

// A house-style button's face colour (its resting and pressed tints follow it).
void SetFace(Ui::Button& button, Engine::Color face) {
    button.normalColor = face;
    button.pressedColor = {face.r * 0.8f, face.g * 0.8f, face.b * 0.8f, face.a};
    if (Ui::Sprite* sprite = button.GetNode().GetComponent<Ui::Sprite>()) sprite->look.color = face;
}

} // namespace

void RegisterSongImportScenes(Engine::World& world) {
    world.RegisterScene(SongImportController::SCENE_NAME, &SongImportController::Build);
}

void OpenSongImport() {
    if (Utils::AnalyticsHelper* analytics = Utils::AnalyticsHelper::TryInstance())
        analytics->LogOpenScene(SongImportController::SCENE_NAME);
    Ui::ScreenManager::Instance().PushPopup(SongImportController::SCENE_NAME);
}

void OpenOwnSongEditor(const std::string& storeID) {
    const OwnSongEntry* entry = OwnSongs::Instance().Find(storeID);
    if (!entry) {
        Engine::Log::Warning("Own song not found: " + storeID);
        OpenSongImport();
        return;
    }
    Ui::ScreenManager::Instance().PushPopup(SongImportController::SCENE_NAME, Ui::SceneData(*entry));
}

// ---- building ----

SongImportController::SongImportController() = default;
SongImportController::~SongImportController() = default;

void SongImportController::Build(Engine::Node& sceneRoot) {
    SongImportController& popup = sceneRoot.AddComponent<SongImportController>();
    Style::AddDim(sceneRoot);
    Ui::Sprite& card = Style::AddCard(sceneRoot, "Card", {540.0f, 960.0f}, {CARD_WIDTH, 1700.0f});
    Engine::Node& body = card.GetNode();
    Style::AddText(body, "Title", {0.0f, -770.0f}, {800.0f, 80.0f}, "", 56.0f).SetKey("import_title");
    Ui::Label& hint = Style::AddText(body, "Hint", {-120.0f, -690.0f}, {660.0f, 70.0f}, "", 30.0f, Style::SUBTEXT);
    hint.SetKey("import_hint");
    hint.wrap = true;
    hint.shrinkToFit = true;

    Ui::Button& close = Style::AddButton(body, "Close", {430.0f, -790.0f}, {80.0f, 80.0f}, "X", Style::MUTED);
    popup.subscriptions.push_back(close.onClick.Subscribe([&popup] { popup.ClosePopup(); }));

    Ui::Button& browse = Style::AddButton(body, "Browse", {340.0f, -690.0f}, {240.0f, 70.0f}, "", Style::MUTED);
    CaptionOf(browse).SetKey("import_browse");
    popup.subscriptions.push_back(browse.onClick.Subscribe([&popup] { popup.BrowseFiles(); }));
    popup.btBrowse = &browse;

    Ui::Sprite& field = Style::AddCard(body, "Field", {-90.0f, -590.0f}, {720.0f, 90.0f}, Style::CARD_EDGE);
    popup.lbField = &Style::AddText(field.GetNode(), "Text", {}, {690.0f, 80.0f}, "", 32.0f);
    popup.lbField->align = Engine::TextAlign::Left;
    popup.lbField->shrinkToFit = true;
    Ui::Button& open = Style::AddButton(body, "Open", {370.0f, -590.0f}, {200.0f, 90.0f}, "");
    CaptionOf(open).SetKey("import_open");
    popup.subscriptions.push_back(open.onClick.Subscribe([&popup] { popup.OpenSource(popup.fieldText); }));

    popup.lbDetails = &Style::AddText(body, "Details", {0.0f, -480.0f}, {ROW_WIDTH, 100.0f}, "", 30.0f);
    popup.lbDetails->wrap = true;
    popup.lbDetails->shrinkToFit = true;
    for (int i = 0; i < PART_ROWS; ++i) {
        Ui::Button& row = Style::AddButton(body, "Part" + std::to_string(i), {0.0f, -360.0f + 100.0f * static_cast<float>(i)},
                                           {ROW_WIDTH, 88.0f}, "", Style::MUTED);
        CaptionOf(row).shrinkToFit = true;
        const std::size_t index = static_cast<std::size_t>(i);
        popup.subscriptions.push_back(row.onClick.Subscribe([&popup, index] {
            if (index < popup.rowParts.size()) popup.SelectMelody(popup.rowParts[index]);
        }));
        row.GetNode().SetActive(false);
        popup.partButtons.push_back(&row);
    }

    Ui::Button& shorter = Style::AddButton(body, "Shorter", {-360.0f, 470.0f}, {110.0f, 90.0f}, "-", Style::MUTED);
    popup.lbTickPerTile = &Style::AddText(body, "TickPerTile", {0.0f, 470.0f}, {560.0f, 80.0f}, "", 34.0f);
    popup.lbTickPerTile->shrinkToFit = true;
    Ui::Button& longer = Style::AddButton(body, "Longer", {360.0f, 470.0f}, {110.0f, 90.0f}, "+", Style::MUTED);
    popup.subscriptions.push_back(shorter.onClick.Subscribe([&popup] { popup.StepDifficulty(-1); }));
    popup.subscriptions.push_back(longer.onClick.Subscribe([&popup] { popup.StepDifficulty(1); }));
    popup.tickRow = {shorter.GetNode().Id(), popup.lbTickPerTile->GetNode().Id(), longer.GetNode().Id()};

    Engine::Node& barNode = body.AddChild("Progress");
    barNode.transform.position = {0.0f, 570.0f};
    popup.progressbar = &barNode.AddComponent<Ui::ProgressBar>();
    popup.progressbar->size = {ROW_WIDTH, 30.0f};
    popup.progressbar->foreground.color = Style::PINK;

    popup.lbMessage = &Style::AddText(body, "Message", {0.0f, 650.0f}, {ROW_WIDTH, 90.0f}, "", 34.0f, Style::GOLD);
    popup.lbMessage->wrap = true;
    popup.lbMessage->shrinkToFit = true;

    Ui::Button& confirm = Style::AddButton(body, "Confirm", {-230.0f, 760.0f}, {380.0f, 100.0f}, "");
    CaptionOf(confirm).SetKey("import_confirm");
    popup.subscriptions.push_back(confirm.onClick.Subscribe([&popup] {
        if (popup.state == State::Done || popup.state == State::Editing) popup.RenameImported();
        else popup.ConfirmImport();
    }));
    popup.btConfirm = &confirm;
    Ui::Button& play = Style::AddButton(body, "Play", {230.0f, 760.0f}, {380.0f, 100.0f}, "");
    CaptionOf(play).SetKey("import_play");
    popup.subscriptions.push_back(play.onClick.Subscribe([&popup] { popup.PlayImported(); }));
    popup.btPlay = &play;
    Ui::Button& remove = Style::AddButton(body, "Delete", {0.0f, 470.0f}, {380.0f, 90.0f}, "", Style::MUTED);
    CaptionOf(remove).SetKey("import_delete");
    popup.subscriptions.push_back(remove.onClick.Subscribe([&popup] { popup.DeleteImported(); }));
    popup.btDelete = &remove;
}

// ---- showing ----

void SongImportController::OnShown() {
    alive = std::make_shared<bool>(true);
    state = State::Choosing;
    fieldText.clear();
    source.clear();
    analysis = {};
    choice = {};
    imported.reset();
    messageKey.clear();
    progress = 0.0f;
    GetWorld().GetInput().SetTextInputActive(true);  // the path field types while the popup is open
    RefreshDisplay();
}

void SongImportController::OnSet(const Ui::SceneData& data) {
    if (const auto* entry = std::any_cast<OwnSongEntry>(&data)) {
        imported = *entry;
        fieldText = entry->name;
        state = State::Editing;
        RefreshDisplay();
    } else if (const auto* text = std::any_cast<std::string>(&data)) {
        OpenSource(*text);
    }
}

void SongImportController::OnHidden() {
    GetWorld().GetInput().SetTextInputActive(false);
    alive.reset();
    if (chooser) chooser->Close();
    chooser = nullptr;
    if (preparation.IsValid()) StopRoutine(preparation);
    preparation = {};
}

void SongImportController::Update(float /*deltaTime*/) {
    if (state == State::Reading || state == State::Preparing) return;
    if (IsBrowsing()) {
        if (std::optional<std::string> chosen = chooser->Poll()) {
            if (!chosen->empty()) OpenSource(std::move(*chosen));
        }
        return;
    }
    Engine::Input& input = GetWorld().GetInput();
    if (!input.DroppedFiles().empty() && state != State::Editing) {
        OnFileDropped(input.DroppedFiles().back());
        return;
    }
    bool changed = false;
    if (!input.TextEntered().empty()) {
        fieldText += input.TextEntered();
        changed = true;
    }
    if (input.KeyDown(Engine::Key::Backspace) && !fieldText.empty()) {
        PopBackUtf8(fieldText);
        changed = true;
    }
    if (changed && lbField) lbField->SetText(fieldText + "|");
    if (input.KeyDown(Engine::Key::Enter)) {
        if (state == State::Done || state == State::Editing) RenameImported();
        else if (state == State::Reviewing && fieldText == source) ConfirmImport();
        else OpenSource(fieldText);  // a new path typed over the one under review reads that file
    }
}

// ---- reading ----

void SongImportController::BrowseFiles() {
    if (IsBrowsing() || state == State::Reading || state == State::Preparing || state == State::Editing) return;
    Engine::IFileChooser* platformChooser = GetWorld().Services().Find<Engine::IFileChooser>();
    if (!platformChooser || !platformChooser->Available()) return;
    chooser = platformChooser;
    chooser->Open(Text("import_title"), {"*.mid", "*.midi", "*.MID", "*.MIDI"});
}

bool SongImportController::IsBrowsing() const { return chooser && chooser->IsOpen(); }

bool SongImportController::ChooserAvailable() const {
    const Engine::IFileChooser* platformChooser = GetWorld().Services().Find<Engine::IFileChooser>();
    return platformChooser && platformChooser->Available();
}

void SongImportController::OpenSource(std::string text) {
    if (state == State::Reading || state == State::Preparing) return;
    std::string where = Trimmed(text);
    if (where.starts_with("file://")) where = DecodeFileAddress(where.substr(7));
    if (where.empty()) return;
    fieldText = where;
    source = where;
    imported.reset();
    progress = 0.0f;
    state = State::Reading;
    messageKey = "import_reading";
    RefreshDisplay();

    if (IsWebAddress(where)) {
        std::weak_ptr<bool> living = alive;
        DownloadCheck check = [](const std::string& bytes) -> std::optional<std::string> {
            ImportProblem problem;
            const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
            if (AnalyseMidi(std::span<const std::uint8_t>(data, bytes.size()), problem)) return std::nullopt;
            return std::string(DOWNLOAD_REFUSED) + std::string(ImportProblemKey(problem));
        };
        DownloadProgress onProgress = [this, living](float fraction) {
            if (living.expired()) return;
            progress = fraction;
            if (progressbar) progressbar->SetValue(fraction);
        };
        DownloadFail onFail = [this, living](const std::string& error) {
            if (living.expired()) return;
            if (error.starts_with(DOWNLOAD_REFUSED)) Fail(error.substr(std::string_view(DOWNLOAD_REFUSED).size()));
            else if (error == AssetDownloader::TIMED_OUT) Fail("import_error_stalled");
            else Fail("import_error_download");
        };
        DownloadFinished onFinished = [this, living](const DownloadResult& result) {
            if (living.expired()) return;
            ReadBytes(result.bytes, source);
        };
        AssetDownloader::Instance().DownloadAndCacheAsset(where, DOWNLOAD_VERSION, std::move(onProgress),
                                                          std::move(onFail), std::move(onFinished), true,
                                                          DOWNLOAD_TIMEOUT, std::move(check));
        return;
    }

    std::filesystem::path path(where);
    if (where.starts_with("~/")) {
        if (const char* home = std::getenv("HOME")) path = std::filesystem::path(home) / where.substr(2);
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        Engine::Log::Warning("Song import: no such file: " + path.string());
        Fail("import_error_read");
        return;
    }
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        Fail("import_error_read");
        return;
    }
    if (size > MAX_MIDI_FILE_BYTES) {
        Fail(std::string(ImportProblemKey(ImportProblem::TooLarge)));
        return;
    }
    std::optional<std::string> bytes = Engine::Files::Read(path);
    if (!bytes) {
        Fail("import_error_read");
        return;
    }
    ReadBytes(*bytes, where);
}

void SongImportController::ReadBytes(const std::string& bytes, std::string from) {
    ImportProblem problem;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    std::optional<MidiAnalysis> read = AnalyseMidi(std::span<const std::uint8_t>(data, bytes.size()), problem);
    if (!read) {
        Fail(std::string(ImportProblemKey(problem)));
        return;
    }
    source = std::move(from);
    analysis = std::move(*read);
    choice = DefaultChoice(analysis);
    state = State::Reviewing;
    messageKey = analysis.gameLayout ? "import_review_layout" : "import_review";
    RefreshDisplay();
}

// ---- review ----

bool SongImportController::SelectMelody(std::size_t partIndex) {
    if (state != State::Reviewing || partIndex >= analysis.parts.size() || analysis.parts[partIndex].drums ||
        analysis.parts[partIndex].notes.empty())
        return false;
    // Any part may carry the tiles, also in a file laid out as the game's own songs.
    choice.melody = static_cast<std::int32_t>(partIndex);
    choice.layout = false;
    choice.tickPerTile = TickPerTileFor(analysis, choice.difficulty);
    messageKey = "import_review";
    RefreshDisplay();
    return true;
}

bool SongImportController::SetTickPerTile(std::int32_t ticks) {
    if (state != State::Reviewing || ticks <= 0) return false;
    choice.tickPerTile = ticks;
    RefreshDisplay();
    return true;
}

bool SongImportController::SetDifficulty(ImportDifficulty difficulty) {
    if (state != State::Reviewing) return false;
    choice.difficulty = difficulty;
    if (choice.layout) choice.tickPerTile = DefaultChoice(analysis).tickPerTile;
    else choice.tickPerTile = TickPerTileFor(analysis, difficulty);
    RefreshDisplay();
    return true;
}

void SongImportController::StepDifficulty(int direction) {
    const int next = std::clamp(static_cast<int>(choice.difficulty) + direction, 0, 2);
    SetDifficulty(static_cast<ImportDifficulty>(next));
}

bool SongImportController::SetDrums(bool on) {
    if (state != State::Reviewing || analysis.DrumNoteCount() == 0) return false;
    choice.drums = on;
    RefreshDisplay();
    return true;
}

void SongImportController::ConfirmImport() {
    if (state != State::Reviewing) return;
    ImportProblem problem;
    std::optional<ImportPlan> plan = MakePlan(analysis, choice, problem);
    if (!plan) {
        messageKey = std::string(ImportProblemKey(problem));
        RefreshDisplay();
        return;
    }
    state = State::Preparing;
    messageKey = "import_preparing";
    progress = 0.0f;
    RefreshDisplay();
    preparation = StartRoutine(C_Prepare(std::make_shared<ImportPlan>(std::move(*plan))));
}

Engine::Routine SongImportController::C_Prepare(std::shared_ptr<ImportPlan> plan) {
    TileList tiles;
    tiles.reserve(std::max<std::size_t>(1000, plan->tileNotes.size()));
    TilePreparation work(plan->tileNotes, plan->playbackNotes, plan->window, tiles);
    const Engine::Time& time = GetWorld().GetTime();
    const std::function<double()> now = [&time] { return time.RealtimeSinceStartup(); };
    while (!work.PrepareFor(PREPARATION_BUDGET_SECONDS, now)) {
        progress = static_cast<float>(work.Position()) / static_cast<float>(std::max<std::size_t>(1, work.NoteCount()));
        if (progressbar) progressbar->SetValue(progress);
        const Engine::NextFrame frame;
        co_await frame;
    }
    progress = 1.0f;
    if (progressbar) progressbar->SetValue(progress);
    if (tiles.empty()) {
        // The player can try another melody or tile length.
        state = State::Reviewing;
        messageKey = std::string(ImportProblemKey(ImportProblem::NoTiles));
        RefreshDisplay();
        co_return;
    }
    SongTileData set = TileSetOf(*plan, std::move(tiles));
    set.songDataModel = std::make_shared<SongDataModel>();
    set.songDataModel->tickPerTile = plan->tickPerTile;
    set.songDataModel->maxBPM = plan->maxBPM;
    std::string name = SongName(analysis.title, source);
    std::optional<OwnSongEntry> added = OwnSongs::Instance().Add(set, std::move(name), analysis.copyright, source);
    if (!added) {
        Fail("import_error_save");
        co_return;
    }
    imported = *added;
    fieldText = added->name;
    state = State::Done;
    messageKey = "import_done";
    RefreshDisplay();
    OnImported.Emit(*added);
}

// ---- done and editing ----

void SongImportController::PlayImported() {
    if ((state != State::Done && state != State::Editing) || !imported) return;
    const OwnSongEntry* entry = OwnSongs::Instance().Find(imported->storeID);
    if (!entry) return;
    // A run costs a life, as for any song: without one the lives popup comes instead.
    if (!Utils::LivesManager::Instance().CanPlaySong()) {
        SceneManager::Instance().OpenPopup(Scenes::LivesPopup);
        return;
    }
    auto level = std::make_shared<LevelDataModel>();
    level->songData = OwnSongs::SongData(*entry);
    GameManager::Instance().SessionData().currentLevel = std::move(level);
    state = State::Choosing;
    ClosePopup();
    SceneManager::Instance().OpenScene(Scenes::MainGame);
}

bool SongImportController::RenameImported() {
    if ((state != State::Done && state != State::Editing) || !imported) return false;
    if (!OwnSongs::Instance().Rename(imported->storeID, fieldText)) {
        messageKey = "import_error_name";
        RefreshDisplay();
        return false;
    }
    if (const OwnSongEntry* entry = OwnSongs::Instance().Find(imported->storeID)) imported = *entry;
    fieldText = imported->name;
    messageKey = "import_renamed";
    RefreshDisplay();
    return true;
}

bool SongImportController::DeleteImported() {
    if (state != State::Editing || !imported) return false;
    if (!OwnSongs::Instance().Remove(imported->storeID)) return false;
    imported.reset();
    ClosePopup();
    return true;
}

void SongImportController::ClosePopup() { Close(); }

// ---- display ----

void SongImportController::Fail(std::string key) {
    state = State::Failed;
    messageKey = std::move(key);
    RefreshDisplay();
}

void SongImportController::RefreshDisplay() {
    const bool reviewing = state == State::Reviewing;
    const bool finished = state == State::Done || state == State::Editing;
    if (lbField) lbField->SetText(fieldText + (state == State::Reading || state == State::Preparing ? "" : "|"));
    if (lbMessage) lbMessage->SetText(messageKey.empty() ? std::string() : Text(messageKey));
    if (progressbar) {
        progressbar->GetNode().SetActive(state == State::Reading || state == State::Preparing);
        progressbar->SetValue(progress);
    }

    std::string details;
    if (reviewing || state == State::Preparing) {
        details = Replace(Text("import_summary"), "{0}", std::to_string(static_cast<int>(analysis.BPM)));
        details = Replace(std::move(details), "{1}", std::to_string(analysis.trackCount));
        details = Replace(std::move(details), "{2}", std::to_string(analysis.emptyTracks));
        if (analysis.tempoMap.size() > 1)
            details += "\n" + Replace(Text("import_tempo_steady"), "{0}", std::to_string(analysis.tempoMap.size()));
    } else if (finished && imported) {
        details = imported->name + (imported->author.empty() ? "" : " - " + imported->author);
    }
    if (lbDetails) lbDetails->SetText(details);

    rowParts.clear();
    if (reviewing) {
        // Pitched parts first (they can be the melody), drum parts after them.
        for (std::size_t i = 0; i < analysis.parts.size(); ++i)
            if (!analysis.parts[i].drums) rowParts.push_back(i);
        for (std::size_t i = 0; i < analysis.parts.size(); ++i)
            if (analysis.parts[i].drums) rowParts.push_back(i);
        if (rowParts.size() > partButtons.size()) rowParts.resize(partButtons.size());
    }
    const std::string trackWord = Text("import_track");
    const std::string notesWord = Text("import_notes");
    const std::string melodyWord = Text("import_melody");
    const std::string soundWord = Text("import_accompaniment");
    for (std::size_t row = 0; row < partButtons.size(); ++row) {
        Ui::Button& button = *partButtons[row];
        if (row >= rowParts.size()) {
            button.GetNode().SetActive(false);
            continue;
        }
        const std::size_t index = rowParts[row];
        const MidiPart& part = analysis.parts[index];
        const bool melody = choice.layout ? part.track == 1 : static_cast<std::int32_t>(index) == choice.melody;
        std::string caption = (melody ? "> " + melodyWord + ": " : "") + trackWord + " " + std::to_string(part.track);
        if (!part.name.empty()) caption += " \"" + part.name + "\"";
        if (analysis.format == 0 || analysis.parts.size() > 1) caption += " ch" + std::to_string(part.channel + 1);
        caption += " - " + std::string(part.Instrument()) + " - " + std::to_string(part.notes.size()) + " " + notesWord +
                   " - " + NoteName(part.lowest) + ".." + NoteName(part.highest);
        if (choice.layout && part.track == 0) caption += " (" + soundWord + ")";
        button.GetNode().SetActive(true);
        SetFace(button, melody ? Style::PINK : Style::MUTED);
        button.SetInteractable(!part.drums);
        CaptionOf(button).SetText(std::move(caption));
    }

    for (Engine::NodeId id : tickRow)
        if (Engine::Node* node = GetWorld().Find(id)) node->SetActive(reviewing);
    if (lbTickPerTile)
        lbTickPerTile->SetText(Replace(Text("import_tile_length"), "{0}", std::to_string(choice.tickPerTile)));
    if (btConfirm) {
        btConfirm->GetNode().SetActive(reviewing || finished);
        btConfirm->GetNode().transform.position.x = finished ? -230.0f : 0.0f;
        CaptionOf(*btConfirm).SetKey(finished ? "import_rename" : "import_confirm");
    }
    if (btPlay) btPlay->GetNode().SetActive(finished);
    if (btDelete) btDelete->GetNode().SetActive(state == State::Editing);
    if (btBrowse)
        btBrowse->GetNode().SetActive((state == State::Choosing || state == State::Failed) &&
                                      ChooserAvailable());
}

} // namespace Kesto::Orvane
