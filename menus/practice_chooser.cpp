#include "menus/practice_chooser.h"

#include <string>

#include "data/profile_helper.h"
#include "menus/song_item_view.h"
#include "services/adverts_panel_style.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/right_to_left.h"
#include "ui/sprite.h"

namespace Kesto::Orvane {

namespace Style = Utils::PanelStyle;
using Engine::Vec2;
using Utils::PanelStyle::AddKeyButton;

namespace {

constexpr float CARD_Y = 960.0f;

Ui::Label& Caption(Engine::Node& parent, const char* name, Vec2 position, const char* key) {
    Ui::Label& label = Style::AddText(parent, name, position, {460.0f, 100.0f}, "", 40.0f);
    label.align = Engine::TextAlign::Left;
    label.SetKey(key);
    return label;
}

}  // namespace

PracticeChooser& PracticeChooser::Build(Engine::Node& parent) {
    Engine::Node& panel = parent.AddChild("Practice");
    panel.SetDrawOrder(100);
    PracticeChooser& chooser = panel.AddComponent<PracticeChooser>();
    chooser.panel = &panel;
    Engine::Node& dim = panel.AddChild("Dim");
    dim.transform.position = {540.0f, 960.0f};
    Ui::Sprite& shade = dim.AddComponent<Ui::Sprite>();
    shade.size = {1080.0f, 1920.0f};
    shade.look.color = Style::DIM;
    shade.raycastTarget = true;
    Ui::Sprite& card = Style::AddCard(panel, "Card", {540.0f, CARD_Y}, {920.0f, 640.0f}, Style::CARD);
    Engine::Node& body = card.GetNode();

    Ui::Label& title = Style::AddText(body, "Title", {0.0f, -250.0f}, {800.0f, 110.0f}, "", 56.0f);
    title.SetKey("song_practice");
    chooser.lbSong = &Style::AddText(body, "Song", {0.0f, -160.0f}, {800.0f, 80.0f}, "", 40.0f, Style::GOLD);
    chooser.lbSong->shrinkToFit = true;  // a long title of an own song

    Caption(body, "SpeedCaption", {-180.0f, -60.0f}, "practice_speed");
    chooser.btnSlower = &Style::AddButton(body, "Slower", {150.0f, -60.0f}, {90.0f, 80.0f}, "\u2212", Style::MUTED);
    chooser.lbSpeed = &Style::AddText(body, "Speed", {265.0f, -60.0f}, {140.0f, 80.0f}, "", 42.0f);
    chooser.btnFaster = &Style::AddButton(body, "Faster", {380.0f, -60.0f}, {90.0f, 80.0f}, "+", Style::PINK);

    chooser.btnRamp = &Style::AddButton(body, "Ramp", {0.0f, 60.0f}, {860.0f, 100.0f}, "", Style::CARD_EDGE);
    Ui::Label* rampCaption = chooser.btnRamp->GetNode().GetComponentInChildren<Ui::Label>();
    rampCaption->GetNode().transform.position = {-110.0f, 0.0f};
    rampCaption->size = {600.0f, 92.0f};
    rampCaption->align = Engine::TextAlign::Left;
    rampCaption->shrinkToFit = true;
    rampCaption->SetKey("practice_ramp");
    for (int i = 0; i < 2; ++i) {
        Ui::Sprite& pill = Style::AddCard(chooser.btnRamp->GetNode(), i == 0 ? "Off" : "On", {330.0f, 0.0f},
                                          {160.0f, 72.0f}, i == 0 ? Style::MUTED : Style::PINK);
        pill.raycastTarget = false;
        Ui::Label& text = Style::AddText(pill.GetNode(), "Text", {}, {140.0f, 60.0f}, "", 36.0f);
        text.SetKey(i == 0 ? "settings_off" : "settings_on");
        chooser.rampLook[static_cast<std::size_t>(i)] = &pill.GetNode();
    }

    chooser.btnCancel =
        &AddKeyButton(body, "Cancel", {-220.0f, 220.0f}, {340.0f, 110.0f}, "common_cancel", Style::MUTED);
    chooser.btnStart = &AddKeyButton(body, "Start", {220.0f, 220.0f}, {340.0f, 110.0f}, "practice_start", Style::PINK);

    // Captions first, on the right, in a right-to-left language; the steps and switches follow on the left.
    body.AddComponent<Ui::MirrorForRightToLeft>();
    chooser.btnRamp->GetNode().AddComponent<Ui::MirrorForRightToLeft>();

    chooser.subscriptions.push_back(chooser.btnSlower->onClick.Subscribe([&chooser] { chooser.StepSpeed(-1); }));
    chooser.subscriptions.push_back(chooser.btnFaster->onClick.Subscribe([&chooser] { chooser.StepSpeed(1); }));
    chooser.subscriptions.push_back(chooser.btnRamp->onClick.Subscribe([&chooser] { chooser.ToggleRamp(); }));
    chooser.subscriptions.push_back(chooser.btnCancel->onClick.Subscribe([&chooser] { chooser.Close(); }));
    chooser.subscriptions.push_back(chooser.btnStart->onClick.Subscribe([&chooser] { chooser.StartPractice(); }));
    panel.SetActive(false);
    return chooser;
}

void PracticeChooser::Open(std::shared_ptr<SongDataModel> chosen) {
    if (!chosen) return;
    song = std::move(chosen);
    options = {};
    if (lbSong) lbSong->SetText(song->name);
    if (panel) panel->SetActive(true);
    Show();
}

void PracticeChooser::Close() {
    if (panel) panel->SetActive(false);
    song.reset();
}

bool PracticeChooser::IsOpen() const { return panel && panel->IsActiveSelf(); }

void PracticeChooser::StepSpeed(int steps) {
    PracticeOptions next = options;
    next.speedPercent += steps * SPEED_STEP;
    options = ClampPractice(next);
    Show();
}

void PracticeChooser::ToggleRamp() {
    options.speedRamp = !options.speedRamp;
    Show();
}

void PracticeChooser::StartPractice() {
    const std::shared_ptr<SongDataModel> chosen = song;
    const PracticeOptions chosenOptions = options;
    Close();
    if (!chosen) return;
    // Only an open song can be practised; a locked one keeps the visit's song start.
    ProfileHelper& profile = ProfileHelper::Instance();
    if (!IsSongUnlocked(*chosen, profile.TotalStars(), profile.ListBoughtSongs())) return;
    if (takeStart && !takeStart()) return;
    StartPracticeRun(chosen->storeID, chosenOptions);
}

void PracticeChooser::Show() {
    if (lbSpeed) lbSpeed->SetText(std::to_string(options.speedPercent) + "%");
    if (btnSlower) btnSlower->SetInteractable(options.speedPercent > PracticeOptions::MIN_SPEED_PERCENT);
    if (btnFaster) btnFaster->SetInteractable(options.speedPercent < PracticeOptions::MAX_SPEED_PERCENT);
    if (rampLook[0]) rampLook[0]->SetActive(!options.speedRamp);
    if (rampLook[1]) rampLook[1]->SetActive(options.speedRamp);
}

}  // namespace Kesto::Orvane
