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
#include "audio/midi_player.h"
#include "song/tile_preparation.h"
#include "songimport/own_song_report.h"
#include "ui/accessibility.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/localization.h"
#include "ui/right_to_left.h"
#include "ui/panel.h"
#include "ui/screen_manager.h"
#include "ui/sprite.h"

namespace Kesto::Orvane {

namespace Style = Utils::PanelStyle;
using Engine::Vec2;

namespace {

constexpr int PART_ROWS = SongImportController::PART_ROWS;
constexpr float KEYBOARD_WIDTH = 230.0f;
constexpr float KEYBOARD_X = 320.0f;
constexpr int KEYBOARD_LOW = 21;    // the 88 keys of a piano, A0 ..
constexpr int KEYBOARD_HIGH = 108;  // .. C8
constexpr float CARD_WIDTH = 980.0f;
constexpr float ROW_WIDTH = 900.0f;
constexpr float ROW_HEIGHT = 88.0f;
constexpr float ROWS_TOP = -360.0f;  // the first row's centre; each further row 100 below
constexpr float ROW_STEP = 100.0f;
constexpr float PATH_FIELD_X = -90.0f;  // the path field leaves room for Open at its right
constexpr float PATH_FIELD_WIDTH = 720.0f;
constexpr float BROWSE_X = 340.0f;  // Browse at the top, the hint beside it
constexpr float HINT_BESIDE_BROWSE_X = 130.0f;
constexpr float HINT_BESIDE_BROWSE_WIDTH = 680.0f;
constexpr float BOTTOM_Y = 766.0f;  // Back, Next, Import, Play: clear of the card's bottom edge
constexpr float BOTTOM_HEIGHT = 92.0f;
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

bool IsWebAddress(std::string_view source) { return source.starts_with("http://") || source.starts_with("https://"); }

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

// The note value of `ticks` as a fraction of a whole note ("1/4", "3/16" for a dotted eighth), or the
// ticks' share of a quarter when it is none of them.
std::string NoteValue(std::int32_t ticks, std::int32_t ticksPerQuarter) {
    const std::int64_t whole = static_cast<std::int64_t>(ticksPerQuarter) * 4;
    for (int k = 0; k <= 6; ++k) {
        if ((whole >> k) == ticks && (whole >> k) << k == whole) return k == 0 ? "1" : "1/" + std::to_string(1 << k);
        if (k >= 2 && (whole * 3 >> k) == ticks && (whole * 3 >> k) << k == whole * 3)
            return "3/" + std::to_string(1 << k);
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.2f/4", static_cast<double>(ticks) / std::max(1, ticksPerQuarter));
    return text;
}

// "m:ss".
std::string Clock(double seconds) {
    const auto whole = static_cast<long long>(std::max(0.0, std::round(seconds)));
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

std::string LowerText(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string_view DifficultyKey(ImportDifficulty difficulty) {
    switch (difficulty) {
        case ImportDifficulty::Easy: return "import_difficulty_easy";
        case ImportDifficulty::Normal: return "import_difficulty_normal";
        case ImportDifficulty::Hard: return "import_difficulty_hard";
    }
    return "import_difficulty_normal";
}

void PopBackUtf8(std::string& text) {
    while (!text.empty()) {
        const unsigned char c = static_cast<unsigned char>(text.back());
        text.pop_back();
        if ((c & 0xC0) != 0x80) break;
    }
}

Ui::Label& CaptionOf(Ui::Button& button) { return *button.GetNode().GetComponentInChildren<Ui::Label>(); }

// The end of `text` that fits `label` on one line at the player's text size, led by an ellipsis where the
// front is cut: a long path shows its file name and the cursor.
std::string OneLineTail(Engine::IGraphics* graphics, const Ui::Label& label, const std::string& text) {
    if (!graphics || text.empty()) return text;
    const float size = label.fontSize * std::max(1.0f, Ui::Accessibility::TextScale());
    const Engine::FontId font = label.EffectiveFont();
    const float room = label.size.x;
    if (graphics->MeasureText(font, size, text).x <= room) return text;
    static constexpr std::string_view LEAD = "\u2026";
    std::size_t from = 0;
    while (from < text.size()) {
        ++from;
        while (from < text.size() && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80) ++from;
        std::string tail = std::string(LEAD) + text.substr(from);
        if (graphics->MeasureText(font, size, tail).x <= room) return tail;
    }
    return text;
}

// A house-style button's face colour (its resting and pressed tints follow it).
void SetFace(Ui::Button& button, Engine::Color face) {
    button.normalColor = face;
    button.pressedColor = {face.r * 0.8f, face.g * 0.8f, face.b * 0.8f, face.a};
    if (Ui::Sprite* sprite = button.GetNode().GetComponent<Ui::Sprite>()) sprite->look.color = face;
}

}  // namespace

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
    Ui::Label& hint = Style::AddText(body, "Hint", {-HINT_BESIDE_BROWSE_X, -683.0f}, {HINT_BESIDE_BROWSE_WIDTH, 90.0f},
                                     "", 30.0f, Style::SUBTEXT);
    hint.SetKey("import_hint");
    hint.wrap = true;
    hint.shrinkToFit = true;
    popup.lbHint = &hint;

    Ui::Button& close = Style::AddButton(body, "Close", {430.0f, -790.0f}, {80.0f, 80.0f}, "X", Style::MUTED);
    popup.subscriptions.push_back(close.onClick.Subscribe([&popup] { popup.ClosePopup(); }));

    Ui::Button& browse = Style::AddButton(body, "Browse", {BROWSE_X, -690.0f}, {240.0f, 70.0f}, "", Style::MUTED);
    CaptionOf(browse).SetKey("import_browse");
    popup.subscriptions.push_back(browse.onClick.Subscribe([&popup] { popup.BrowseFiles(); }));
    popup.btBrowse = &browse;

    Ui::Sprite& field =
        Style::AddCard(body, "Field", {PATH_FIELD_X, -590.0f}, {PATH_FIELD_WIDTH, 90.0f}, Style::CARD_EDGE);
    popup.fieldCard = &field;
    popup.lbField = &Style::AddText(field.GetNode(), "Text", {}, {PATH_FIELD_WIDTH - 30.0f, 80.0f}, "", 32.0f);
    popup.lbField->align = Engine::TextAlign::Left;
    popup.lbField->shrinkToFit = true;
    Ui::Button& open = Style::AddButton(body, "Open", {370.0f, -590.0f}, {200.0f, 90.0f}, "");
    CaptionOf(open).SetKey("import_open");
    popup.subscriptions.push_back(open.onClick.Subscribe([&popup] { popup.OpenSource(popup.fieldText); }));
    popup.btOpen = &open;

    popup.lbDetails = &Style::AddText(body, "Details", {0.0f, -480.0f}, {ROW_WIDTH, 100.0f}, "", 30.0f);
    popup.lbDetails->wrap = true;
    popup.lbDetails->shrinkToFit = true;
    // The browser's places share the details line's room: the details show while reviewing only.
    for (int i = 0; i < 3; ++i) {
        Ui::Button& place =
            Style::AddButton(body, "Place" + std::to_string(i), {-300.0f + 300.0f * static_cast<float>(i), -490.0f},
                             {280.0f, 76.0f}, "", Style::MUTED);
        CaptionOf(place).shrinkToFit = true;
        const std::size_t index = static_cast<std::size_t>(i);
        popup.subscriptions.push_back(place.onClick.Subscribe([&popup, index] {
            if (index < popup.places.size()) popup.BrowseTo(popup.places[index].path);
        }));
        place.GetNode().SetActive(false);
        popup.placeButtons.push_back(&place);
    }
    for (int i = 0; i < PART_ROWS; ++i) {
        const float y = ROWS_TOP + ROW_STEP * static_cast<float>(i);
        Ui::Button& row =
            Style::AddButton(body, "Part" + std::to_string(i), {0.0f, y}, {ROW_WIDTH, ROW_HEIGHT}, "", Style::MUTED);
        Ui::Label& caption = CaptionOf(row);
        caption.shrinkToFit = true;
        caption.wrap = true;  // a long part line takes two lines rather than a smaller size
        caption.size.y = ROW_HEIGHT - 8.0f;
        const std::size_t index = static_cast<std::size_t>(i);
        popup.subscriptions.push_back(row.onClick.Subscribe([&popup, index] {
            if (popup.state == State::Reviewing) {
                if (index < popup.rowParts.size()) popup.SelectMelody(popup.rowParts[index]);
            } else {
                popup.ChooseEntry(index);
            }
        }));
        row.GetNode().SetActive(false);
        popup.partButtons.push_back(&row);
        // The part's range on a small keyboard at the row's end: the 88 keys, the part's span marked.
        Ui::Sprite& keys = Style::AddCard(body, "Keys" + std::to_string(i), {KEYBOARD_X, y}, {KEYBOARD_WIDTH, 44.0f},
                                          Engine::Color::White());
        for (int octave = 0; octave < 8; ++octave) {
            const float x = -KEYBOARD_WIDTH / 2.0f + KEYBOARD_WIDTH *
                                                         static_cast<float>(24 + 12 * octave - KEYBOARD_LOW) /
                                                         static_cast<float>(KEYBOARD_HIGH - KEYBOARD_LOW);
            Style::AddCard(keys.GetNode(), "C" + std::to_string(octave + 1), {x, 8.0f}, {2.0f, 28.0f},
                           Engine::Color::Rgba8(120, 120, 140));
        }
        popup.rangeMarks.push_back(&Style::AddCard(keys.GetNode(), "Range", {}, {10.0f, 14.0f}, Style::PINK));
        keys.GetNode().SetActive(false);
        popup.keyboards.push_back(keys.GetNode().Id());
    }

    popup.lbEmpty =
        &Style::AddText(body, "Empty", {0.0f, ROWS_TOP}, {ROW_WIDTH, ROW_HEIGHT}, "", 32.0f, Style::SUBTEXT);
    popup.lbEmpty->SetKey("import_folder_empty");
    popup.lbEmpty->shrinkToFit = true;
    popup.lbEmpty->wrap = true;
    popup.lbEmpty->GetNode().SetActive(false);

    Ui::Button& earlier = Style::AddButton(body, "PagePrevious", {-360.0f, 436.0f}, {110.0f, 90.0f}, "<", Style::MUTED);
    popup.lbPage = &Style::AddText(body, "Page", {0.0f, 436.0f}, {560.0f, 80.0f}, "", 30.0f, Style::SUBTEXT);
    popup.lbPage->shrinkToFit = true;
    Ui::Button& later = Style::AddButton(body, "PageNext", {360.0f, 436.0f}, {110.0f, 90.0f}, ">", Style::MUTED);
    popup.subscriptions.push_back(earlier.onClick.Subscribe([&popup] { popup.TurnPage(-1); }));
    popup.subscriptions.push_back(later.onClick.Subscribe([&popup] { popup.TurnPage(1); }));
    popup.pageRow = {earlier.GetNode().Id(), popup.lbPage->GetNode().Id(), later.GetNode().Id()};

    Ui::Button& shorter = Style::AddButton(body, "Easier", {-360.0f, 436.0f}, {110.0f, 90.0f}, "-", Style::MUTED);
    popup.lbTickPerTile = &Style::AddText(body, "TickPerTile", {0.0f, 436.0f}, {560.0f, 80.0f}, "", 34.0f);
    popup.lbTickPerTile->shrinkToFit = true;
    Ui::Button& longer = Style::AddButton(body, "Harder", {360.0f, 436.0f}, {110.0f, 90.0f}, "+", Style::MUTED);
    popup.subscriptions.push_back(shorter.onClick.Subscribe([&popup] { popup.StepDifficulty(-1); }));
    popup.subscriptions.push_back(longer.onClick.Subscribe([&popup] { popup.StepDifficulty(1); }));
    popup.tickRow = {shorter.GetNode().Id(), popup.lbTickPerTile->GetNode().Id(), longer.GetNode().Id()};

    Ui::Button& drums = Style::AddButton(body, "Drums", {-230.0f, 522.0f}, {380.0f, 80.0f}, "", Style::MUTED);
    CaptionOf(drums).shrinkToFit = true;
    popup.subscriptions.push_back(drums.onClick.Subscribe([&popup] { popup.SetDrums(!popup.choice.drums); }));
    popup.btDrums = &drums;
    Ui::Button& preview = Style::AddButton(body, "Preview", {230.0f, 522.0f}, {380.0f, 80.0f}, "", Style::MUTED);
    CaptionOf(preview).SetKey("import_preview");
    CaptionOf(preview).shrinkToFit = true;
    popup.subscriptions.push_back(preview.onClick.Subscribe([&popup] { popup.PreviewMelody(); }));
    popup.btPreview = &preview;

    // The stretch of a long file: its first bar and its end, each moved by STRETCH_STEP_BARS.
    Ui::Button& fromEarlier =
        Style::AddButton(body, "FromEarlier", {-420.0f, 604.0f}, {90.0f, 80.0f}, "<", Style::MUTED);
    Ui::Button& fromLater = Style::AddButton(body, "FromLater", {-320.0f, 604.0f}, {90.0f, 80.0f}, ">", Style::MUTED);
    popup.lbStretch = &Style::AddText(body, "Stretch", {0.0f, 604.0f}, {520.0f, 80.0f}, "", 28.0f);
    popup.lbStretch->shrinkToFit = true;
    popup.lbStretch->wrap = true;
    Ui::Button& toEarlier = Style::AddButton(body, "ToEarlier", {320.0f, 604.0f}, {90.0f, 80.0f}, "<", Style::MUTED);
    Ui::Button& toLater = Style::AddButton(body, "ToLater", {420.0f, 604.0f}, {90.0f, 80.0f}, ">", Style::MUTED);
    auto moveStretch = [&popup](std::int32_t from, std::int32_t to) {
        const std::int32_t end = popup.choice.toBar > 0 ? popup.choice.toBar : popup.analysis.BarCount();
        popup.SetStretch(popup.choice.fromBar + from * STRETCH_STEP_BARS, end + to * STRETCH_STEP_BARS);
    };
    popup.subscriptions.push_back(fromEarlier.onClick.Subscribe([moveStretch] { moveStretch(-1, 0); }));
    popup.subscriptions.push_back(fromLater.onClick.Subscribe([moveStretch] { moveStretch(1, 0); }));
    popup.subscriptions.push_back(toEarlier.onClick.Subscribe([moveStretch] { moveStretch(0, -1); }));
    popup.subscriptions.push_back(toLater.onClick.Subscribe([moveStretch] { moveStretch(0, 1); }));
    popup.stretchRow = {fromEarlier.GetNode().Id(), fromLater.GetNode().Id(), popup.lbStretch->GetNode().Id(),
                        toEarlier.GetNode().Id(), toLater.GetNode().Id()};

    Engine::Node& barNode = body.AddChild("Progress");
    barNode.transform.position = {0.0f, 604.0f};
    popup.progressbar = &barNode.AddComponent<Ui::ProgressBar>();
    popup.progressbar->size = {ROW_WIDTH, 30.0f};
    popup.progressbar->foreground.color = Style::PINK;

    // Kept clear of the stretch row above it and of the buttons below it.
    popup.lbMessage = &Style::AddText(body, "Message", {0.0f, 672.0f}, {ROW_WIDTH, 52.0f}, "", 32.0f, Style::GOLD);
    popup.lbMessage->wrap = true;
    popup.lbMessage->shrinkToFit = true;

    Ui::Button& back = Style::AddButton(body, "Back", {-230.0f, BOTTOM_Y}, {380.0f, BOTTOM_HEIGHT}, "", Style::MUTED);
    CaptionOf(back).SetKey("import_back");
    CaptionOf(back).shrinkToFit = true;
    popup.subscriptions.push_back(back.onClick.Subscribe([&popup] { popup.GoBack(); }));
    popup.btBack = &back;
    Ui::Button& confirm = Style::AddButton(body, "Confirm", {-230.0f, BOTTOM_Y}, {380.0f, BOTTOM_HEIGHT}, "");
    CaptionOf(confirm).SetKey("import_confirm");
    popup.subscriptions.push_back(confirm.onClick.Subscribe([&popup] {
        if (popup.state == State::Done || popup.state == State::Editing)
            popup.RenameImported();
        else if (popup.state == State::Reviewing)
            popup.ChooseName();
        else
            popup.ConfirmImport();
    }));
    popup.btConfirm = &confirm;
    Ui::Button& play = Style::AddButton(body, "Play", {230.0f, BOTTOM_Y}, {380.0f, BOTTOM_HEIGHT}, "");
    CaptionOf(play).SetKey("import_play");
    popup.subscriptions.push_back(play.onClick.Subscribe([&popup] { popup.PlayImported(); }));
    popup.btPlay = &play;
    Ui::Button& remove = Style::AddButton(body, "Delete", {0.0f, 436.0f}, {380.0f, 90.0f}, "", Style::MUTED);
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
    pathText.clear();
    keptSource.clear();
    keptChoice.reset();
    nameDraft.clear();
    places = FileBrowser::Places(FileBrowser::Home());
    if (!places.empty()) BrowseTo(places.front().path);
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
    if (changed && lbField) lbField->SetText(OneLineTail(GetWorld().Graphics(), *lbField, fieldText + "|"));
    if (input.KeyDown(Engine::Key::Enter)) {
        if (state == State::Done || state == State::Editing)
            RenameImported();
        else if (state == State::Naming)
            ConfirmImport();
        else if (state == State::Reviewing && fieldText == source)
            ChooseName();
        else
            OpenSource(fieldText);  // a new path typed over the one under review reads that file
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
    std::filesystem::path path(where);
    if (where == "~" || where.starts_with("~/")) {
        if (const char* home = std::getenv("HOME"))
            path = where == "~" ? std::filesystem::path(home) : std::filesystem::path(home) / where.substr(2);
    }
    std::error_code ec;
    if (!IsWebAddress(where) && std::filesystem::is_directory(path, ec)) {
        // A folder typed or dropped: its listing, as if the player had walked there.
        if (state != State::Choosing && state != State::Failed) state = State::Choosing;
        path = path.lexically_normal();
        if (!path.has_filename() && path.has_parent_path() && path.parent_path() != path) path = path.parent_path();
        fieldText = where;
        messageKey.clear();
        BrowseTo(path);
        return;
    }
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
            if (error.starts_with(DOWNLOAD_REFUSED))
                Fail(error.substr(std::string_view(DOWNLOAD_REFUSED).size()));
            else if (error == AssetDownloader::TIMED_OUT)
                Fail("import_error_stalled");
            else
                Fail("import_error_download");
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
    if (source != keptSource) {
        keptSource.clear();
        keptChoice.reset();
        nameDraft.clear();
    } else if (keptChoice) {
        // The same file again after a step back: the player's choices, where they still fit it.
        const ImportChoice& kept = *keptChoice;
        const bool melodyFits = kept.layout ? analysis.gameLayout
                                            : kept.melody >= 0 &&
                                                  static_cast<std::size_t>(kept.melody) < analysis.parts.size() &&
                                                  !analysis.parts[static_cast<std::size_t>(kept.melody)].drums;
        if (melodyFits && kept.tickPerTile > 0 && kept.fromBar < std::max(1, analysis.BarCount()) &&
            kept.toBar <= analysis.BarCount())
            choice = kept;
    }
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
    if (choice.layout)
        choice.tickPerTile = DefaultChoice(analysis).tickPerTile;
    else
        choice.tickPerTile = TickPerTileFor(analysis, difficulty);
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

bool SongImportController::SetStretch(std::int32_t fromBar, std::int32_t toBar) {
    if (state != State::Reviewing) return false;
    const std::int32_t bars = std::max(1, analysis.BarCount());
    fromBar = std::clamp(fromBar, 0, bars - 1);
    toBar = std::clamp(toBar, fromBar + 1, bars);
    choice.fromBar = fromBar;
    choice.toBar = toBar >= bars ? 0 : toBar;
    RefreshDisplay();
    return true;
}

bool SongImportController::PreviewMelody() {
    if (state != State::Reviewing) return false;
    const NoteList* notes = nullptr;
    if (choice.layout)
        notes = &analysis.layoutTileNotes;
    else if (choice.melody >= 0 && static_cast<std::size_t>(choice.melody) < analysis.parts.size())
        notes = &analysis.parts[static_cast<std::size_t>(choice.melody)].notes;
    if (!notes) return false;
    // The first bars of the stretch, at the tempo the song plays at.
    const auto bar = static_cast<std::uint64_t>(analysis.BarTicks());
    const std::uint64_t from = static_cast<std::uint64_t>(std::max(choice.fromBar, 0)) * bar;
    NoteList preview;
    std::uint64_t start = 0;
    for (const NoteData& note : *notes) {
        const auto tick = static_cast<std::uint64_t>(std::max(note.tickAppear, 0));
        if (tick < from) continue;
        if (preview.empty()) start = tick - (tick - from) % bar;  // from the bar line the melody starts in
        if (tick >= start + PREVIEW_BARS * bar) break;
        NoteData copy = note;
        copy.timeAppear = static_cast<float>(analysis.Seconds(tick - start));
        preview.push_back(copy);
    }
    if (preview.empty()) return false;
    // The first note sounds at once; the rest keep their distance to it.
    Utils::MidiPlayer::Instance().PlayPianoNotes(preview, 1.0f, true, 0.0f);
    return true;
}

void SongImportController::ChooseName() {
    if (state != State::Reviewing) return;
    pathText = fieldText;
    fieldText = !nameDraft.empty() && keptSource == source ? nameDraft : SongName(analysis.title, source);
    state = State::Naming;
    messageKey.clear();
    RefreshDisplay();
}

bool SongImportController::GoBack() {
    if (state == State::Naming) {
        nameDraft = fieldText;
        keptSource = source;
        fieldText = pathText;
        state = State::Reviewing;
        messageKey = choice.layout ? "import_review_layout" : "import_review";
        RefreshDisplay();
        return true;
    }
    if (state == State::Reviewing) {
        keptSource = source;
        keptChoice = choice;
        state = State::Choosing;
        messageKey.clear();
        if (browser.Folder().empty()) {
            const std::filesystem::path folder = std::filesystem::path(source).parent_path();
            std::error_code ec;
            if (!folder.empty() && std::filesystem::is_directory(folder, ec)) browser.Open(folder);
        }
        RefreshDisplay();
        return true;
    }
    return false;
}

void SongImportController::BrowseTo(const std::filesystem::path& folder) {
    if (state != State::Choosing && state != State::Failed) return;
    browser.Open(folder);
    page = 0;
    RefreshDisplay();
}

bool SongImportController::ChooseEntry(std::size_t row) {
    if (state != State::Choosing && state != State::Failed) return false;
    const std::size_t index = page * PART_ROWS + row;
    if (row >= static_cast<std::size_t>(PART_ROWS) || index >= browser.Entries().size()) return false;
    const BrowserEntry entry = browser.Entries()[index];
    if (entry.folder)
        BrowseTo(entry.path);
    else
        OpenSource(entry.path.string());
    return true;
}

void SongImportController::TurnPage(int direction) {
    const std::size_t pages = std::max<std::size_t>(1, (browser.Entries().size() + PART_ROWS - 1) / PART_ROWS);
    const auto next = static_cast<long long>(page) + direction;
    page = static_cast<std::size_t>(std::clamp<long long>(next, 0, static_cast<long long>(pages) - 1));
    RefreshDisplay();
}

void SongImportController::ConfirmImport() {
    if (state != State::Reviewing && state != State::Naming) return;
    songName = state == State::Naming ? fieldText : SongName(analysis.title, source);
    if (state == State::Naming) fieldText = pathText;
    ImportProblem problem;
    std::optional<ImportPlan> plan = MakePlan(analysis, choice, problem);
    if (!plan) {
        state = State::Reviewing;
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
    std::optional<OwnSongEntry> added = OwnSongs::Instance().Add(set, songName, analysis.copyright, source);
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
    const bool naming = state == State::Naming;
    const bool finished = state == State::Done || state == State::Editing;
    const bool browsing = (state == State::Choosing || state == State::Failed) && !browser.Folder().empty();
    if (lbMessage) lbMessage->SetText(messageKey.empty() ? std::string() : Text(messageKey));
    // The field holds a file's path or web address until the name step; from there on the song's name.
    const bool nameField = naming || finished;
    if (lbHint) lbHint->SetKey(naming ? "import_name_prompt" : finished ? "import_name_label" : "import_hint");
    // Over the whole panel, or at the left of the Browse button where there is one.
    const bool browseShown = (state == State::Choosing || state == State::Failed) && ChooserAvailable();
    if (lbHint) {
        lbHint->GetNode().transform.position.x = browseShown && !nameField ? -HINT_BESIDE_BROWSE_X : 0.0f;
        lbHint->size.x = browseShown && !nameField ? HINT_BESIDE_BROWSE_WIDTH : ROW_WIDTH;
    }
    if (btOpen) btOpen->GetNode().SetActive(!nameField);
    if (fieldCard) {
        // A name has the row's whole width; a path leaves room for Open.
        const float width = nameField ? ROW_WIDTH : PATH_FIELD_WIDTH;
        fieldCard->GetNode().transform.position.x = nameField ? 0.0f : PATH_FIELD_X;
        fieldCard->size.x = width;
        if (lbField) lbField->size.x = width - 30.0f;
    }
    if (lbField)
        lbField->SetText(OneLineTail(GetWorld().Graphics(), *lbField,
                                     fieldText + (state == State::Reading || state == State::Preparing ? "" : "|")));
    if (progressbar) {
        progressbar->GetNode().SetActive(state == State::Reading || state == State::Preparing);
        progressbar->SetValue(progress);
    }

    std::string details;
    if (reviewing || naming || state == State::Preparing) {
        // What the file is, in a player's words: its length (the stretch's, for a long file), its parts and
        // its tempo.
        const double seconds = analysis.Seconds(analysis.lastTick);
        details = Replace(Text("import_summary_parts"), "{0}", Clock(seconds));
        details = Replace(std::move(details), "{1}", std::to_string(analysis.MelodyCandidates().size()));
        details = Replace(std::move(details), "{2}", std::to_string(static_cast<int>(std::lround(analysis.BPM))));
        if (analysis.DrumNoteCount() > 0) details += " - " + Text("import_role_drums");
    } else if (finished && imported) {
        details = imported->name + (imported->author.empty() ? "" : " - " + imported->author);
    } else if (browsing) {
        details = browser.Folder().string();
    }
    if (lbDetails) {
        lbDetails->SetText(details);
        lbDetails->GetNode().transform.position.y = browsing ? -425.0f : -480.0f;
        lbDetails->size.y = browsing ? 36.0f : 100.0f;
    }
    for (std::size_t i = 0; i < placeButtons.size(); ++i) {
        Ui::Button& button = *placeButtons[i];
        const bool offered = browsing && i < places.size();
        button.GetNode().SetActive(offered);
        if (offered) CaptionOf(button).SetKey(places[i].name);
    }

    rowParts.clear();
    if (reviewing) {
        // Pitched parts first (they can be the melody), drum parts after them.
        for (std::size_t i = 0; i < analysis.parts.size(); ++i)
            if (!analysis.parts[i].drums) rowParts.push_back(i);
        for (std::size_t i = 0; i < analysis.parts.size(); ++i)
            if (analysis.parts[i].drums) rowParts.push_back(i);
        if (rowParts.size() > partButtons.size()) rowParts.resize(partButtons.size());
    }
    const std::string notesWord = Text("import_notes");
    const std::string soundWord = Text("import_accompaniment");
    // In a right-to-left language the rows read from the right: text right-aligned, the part's keyboard
    // at the left end.
    const bool rightToLeft = Ui::RightToLeft();
    const float side = rightToLeft ? -1.0f : 1.0f;
    const Engine::TextAlign readAlign = rightToLeft ? Engine::TextAlign::Right : Engine::TextAlign::Left;
    for (std::size_t row = 0; row < partButtons.size(); ++row) {
        Ui::Button& button = *partButtons[row];
        Engine::Node* keys = row < keyboards.size() ? GetWorld().Find(keyboards[row]) : nullptr;
        Ui::Label& caption = CaptionOf(button);
        if (browsing) {
            const std::size_t index = page * PART_ROWS + row;
            if (keys) keys->SetActive(false);
            if (index >= browser.Entries().size()) {
                button.GetNode().SetActive(false);
                continue;
            }
            const BrowserEntry& entry = browser.Entries()[index];
            button.GetNode().SetActive(true);
            button.SetInteractable(true);
            SetFace(button, entry.folder ? Style::MUTED : Style::PINK);
            caption.size.x = ROW_WIDTH - 40.0f;
            caption.GetNode().transform.position.x = 0.0f;
            caption.align = readAlign;
            caption.SetText(entry.up ? Text("import_folder_up") : entry.folder ? entry.name + "/" : entry.name);
            continue;
        }
        if (row >= rowParts.size()) {
            button.GetNode().SetActive(false);
            if (keys) keys->SetActive(false);
            continue;
        }
        const std::size_t index = rowParts[row];
        const MidiPart& part = analysis.parts[index];
        const bool melody = choice.layout ? part.track == 1 : static_cast<std::int32_t>(index) == choice.melody;
        // Role, instrument, the part's own name where it has one, its notes; the range on the keyboard.
        PartRole role = part.role;
        if (melody && role != PartRole::RightHand)
            role = PartRole::Melody;
        else if (!melody && role == PartRole::Melody)
            role = PartRole::Accompaniment;
        const std::string roleText = Text(PartRoleKey(role));
        std::string text = (melody ? "> " : "") + roleText;
        if (!part.drums) text += " - " + std::string(part.Instrument());
        // The part's own name, unless it only repeats what the row already says.
        const std::string lowerName = LowerText(part.name);
        if (!part.drums && !part.sharedName && !IsGenericName(part.name) &&
            LowerText(std::string(part.Instrument())).find(lowerName) == std::string::npos &&
            lowerName != LowerText(roleText))
            text += " \"" + part.name + "\"";
        text += " - " + std::to_string(part.notes.size()) + " " + notesWord;
        if (choice.layout && part.track == 0) text += " (" + soundWord + ")";
        button.GetNode().SetActive(true);
        SetFace(button, melody ? Style::PINK : Style::MUTED);
        button.SetInteractable(!part.drums);
        caption.size.x = ROW_WIDTH - KEYBOARD_WIDTH - 60.0f;
        caption.GetNode().transform.position.x = -side * (KEYBOARD_WIDTH + 20.0f) / 2.0f;
        caption.align = readAlign;
        caption.SetText(std::move(text));
        if (keys) {
            keys->SetActive(!part.drums);
            keys->transform.position.x = side * KEYBOARD_X;
        }
        if (row < rangeMarks.size() && !part.drums) {
            const auto at = [](int key) {
                return -KEYBOARD_WIDTH / 2.0f +
                       KEYBOARD_WIDTH *
                           static_cast<float>(std::clamp(key, KEYBOARD_LOW, KEYBOARD_HIGH) - KEYBOARD_LOW) /
                           static_cast<float>(KEYBOARD_HIGH - KEYBOARD_LOW);
            };
            const float left = at(part.lowest);
            const float right = std::max(at(part.highest), left + 4.0f);
            Ui::Sprite& mark = *rangeMarks[row];
            mark.GetNode().transform.position = {(left + right) / 2.0f, -10.0f};
            mark.size = {right - left, 14.0f};
        }
    }

    LayOutRows(reviewing);
    SizeRowsAlike();

    // A folder without a MIDI file says so under its rows (on the last page), or on the message line
    // when the rows are full.
    bool anyFile = false;
    for (const BrowserEntry& entry : browser.Entries()) anyFile = anyFile || !entry.folder;
    const bool empty = browsing && !anyFile;
    const std::size_t shownRows = browser.Entries().size() > page * PART_ROWS
                                      ? std::min<std::size_t>(PART_ROWS, browser.Entries().size() - page * PART_ROWS)
                                      : 0;
    const bool lastPage = (page + 1) * PART_ROWS >= browser.Entries().size();
    const bool underRows = empty && lastPage && shownRows < static_cast<std::size_t>(PART_ROWS);
    if (lbEmpty) {
        lbEmpty->GetNode().SetActive(underRows);
        lbEmpty->GetNode().transform.position.y = ROWS_TOP + ROW_STEP * static_cast<float>(shownRows);
    }
    if (lbMessage && empty && !underRows && messageKey.empty()) lbMessage->SetText(Text("import_folder_empty"));

    for (Engine::NodeId id : pageRow)
        if (Engine::Node* node = GetWorld().Find(id)) node->SetActive(browsing && browser.Entries().size() > PART_ROWS);
    if (lbPage && browsing) {
        const std::size_t pages = std::max<std::size_t>(1, (browser.Entries().size() + PART_ROWS - 1) / PART_ROWS);
        lbPage->SetText(std::to_string(page + 1) + " / " + std::to_string(pages));
    }
    for (Engine::NodeId id : tickRow)
        if (Engine::Node* node = GetWorld().Find(id)) node->SetActive(reviewing);
    if (lbTickPerTile && reviewing) {
        std::string text = Replace(Text("import_difficulty_line"), "{0}", Text(DifficultyKey(choice.difficulty)));
        text = Replace(std::move(text), "{1}", NoteValue(choice.tickPerTile, analysis.ticksPerQuarterNote));
        lbTickPerTile->SetText(std::move(text));
    }
    const bool hasDrums = analysis.DrumNoteCount() > 0;
    if (btDrums) {
        btDrums->GetNode().SetActive(reviewing && hasDrums && !choice.layout);
        CaptionOf(*btDrums).SetKey(choice.drums ? "import_drums_on" : "import_drums_off");
        SetFace(*btDrums, choice.drums ? Style::PINK : Style::MUTED);
    }
    if (btPreview) btPreview->GetNode().SetActive(reviewing);
    const bool stretch = reviewing && analysis.LongFile();
    for (Engine::NodeId id : stretchRow)
        if (Engine::Node* node = GetWorld().Find(id)) node->SetActive(stretch);
    if (lbStretch && stretch) {
        const std::int32_t to = choice.toBar > 0 ? choice.toBar : analysis.BarCount();
        const auto bar = static_cast<std::uint64_t>(analysis.BarTicks());
        const double seconds = WrittenSeconds(analysis, static_cast<std::uint64_t>(choice.fromBar) * bar,
                                              static_cast<std::uint64_t>(to) * bar);
        std::string text = Replace(Text("import_stretch"), "{0}", std::to_string(choice.fromBar + 1));
        text = Replace(std::move(text), "{1}", std::to_string(to));
        text = Replace(std::move(text), "{2}", std::to_string(analysis.BarCount()));
        text = Replace(std::move(text), "{3}", Clock(seconds));
        lbStretch->SetText(std::move(text));
    }
    if (btConfirm) {
        btConfirm->GetNode().SetActive(reviewing || naming || finished);
        // Next and Import sit at the right of Back; the name's save at the left of Play.
        btConfirm->GetNode().transform.position.x = finished ? -230.0f : 230.0f;
        CaptionOf(*btConfirm).SetKey(finished ? "import_rename" : reviewing ? "import_next" : "import_confirm");
    }
    if (btBack) btBack->GetNode().SetActive(reviewing || naming);
    if (btPlay) btPlay->GetNode().SetActive(finished);
    if (btDelete) btDelete->GetNode().SetActive(state == State::Editing);
    if (btBrowse) btBrowse->GetNode().SetActive(browseShown);
}

void SongImportController::LayOutRows(bool reviewing) {
    constexpr float GAP = ROW_STEP - ROW_HEIGHT;
    constexpr float AREA = ROW_STEP * static_cast<float>(PART_ROWS) - GAP;  // from the first row's top
    const float base = ROW_HEIGHT * 0.42f;
    std::vector<float> heights(partButtons.size(), ROW_HEIGHT);
    Engine::IGraphics* graphics = GetWorld().Graphics();
    if (reviewing && graphics) {
        const float size = base * std::max(1.0f, Ui::Accessibility::TextScale());
        float total = 0.0f;
        std::size_t count = 0;
        for (std::size_t row = 0; row < partButtons.size(); ++row) {
            if (!partButtons[row]->GetNode().IsActiveSelf()) continue;
            const Ui::Label& caption = CaptionOf(*partButtons[row]);
            const Engine::FontId font = caption.EffectiveFont();
            const float twoLines = 2.0f * graphics->MeasureText(font, size, "Ag").y;
            const float text = graphics->MeasureText(font, size, caption.Text(), caption.size.x).y;
            heights[row] = std::max(ROW_HEIGHT, std::min(text, twoLines) + 16.0f);
            total += heights[row] + (count > 0 ? GAP : 0.0f);
            ++count;
        }
        // Too many long rows for the page: each takes an even share of it.
        if (total > AREA && count > 0) {
            const float share =
                std::max(ROW_HEIGHT, (AREA - GAP * static_cast<float>(count - 1)) / static_cast<float>(count));
            for (float& height : heights) height = std::min(height, share);
        }
    }
    float top = ROWS_TOP - ROW_HEIGHT / 2.0f;
    for (std::size_t row = 0; row < partButtons.size(); ++row) {
        Ui::Button& button = *partButtons[row];
        const float y = top + heights[row] / 2.0f;
        button.GetNode().transform.position.y = y;
        button.size.y = heights[row];
        if (auto* face = button.GetNode().GetComponent<Ui::Sprite>()) face->size.y = heights[row];
        CaptionOf(button).size.y = heights[row] - 8.0f;
        if (Engine::Node* keys = row < keyboards.size() ? GetWorld().Find(keyboards[row]) : nullptr)
            keys->transform.position.y = y;
        if (button.GetNode().IsActiveSelf()) top += heights[row] + GAP;
    }
}

void SongImportController::SizeRowsAlike() {
    const float base = ROW_HEIGHT * 0.42f;  // the house button's caption size
    std::vector<Ui::Label*> captions;
    for (Ui::Button* row : partButtons) {
        Ui::Label& caption = CaptionOf(*row);
        caption.fontSize = base;
        if (row->GetNode().IsActiveSelf() && !caption.Text().empty()) captions.push_back(&caption);
    }
    Engine::IGraphics* graphics = GetWorld().Graphics();
    if (!graphics || captions.size() < 2) return;
    float smallest = 0.0f;
    for (Ui::Label* caption : captions) {
        const float size = caption->ComputeLayout(graphics).fontSize;
        smallest = smallest > 0.0f ? std::min(smallest, size) : size;
    }
    if (smallest <= 0.0f) return;
    // The layout grows a label's size by the player's text size; each row asks for the smallest.
    const float scale = std::max(0.01f, Ui::Accessibility::TextScale());
    for (Ui::Label* caption : captions) caption->fontSize = std::min(base, smallest / scale);
}

}  // namespace Kesto::Orvane
