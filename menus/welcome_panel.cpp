#include "menus/welcome_panel.h"

#include "audio/audio_manager.h"
#include "audio/midi_player.h"
#include "data/game_manager.h"
#include "data/setting_keys.h"
#include "engine/stored_settings.h"
#include "engine/world.h"
#include "flow/scene_manager.h"
#include "menus/menu_art.h"
#include "services/adverts_panel_style.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/sprite.h"

namespace Style = Kesto::Utils::PanelStyle;
using Engine::Color;
using Engine::Vec2;
using Kesto::Orvane::GameManager;
using Kesto::Orvane::SongDataModel;

namespace {

constexpr Vec2 HELLO_START{540.0f, 900.0f};
constexpr Vec2 HELLO_PLACE{540.0f, 400.0f};
constexpr float HELLO_ENTRANCE_ALPHA = 0.35f;
constexpr Vec2 CARD_PLACE{540.0f, 1060.0f};

}  // namespace

// ---- WelcomeMusic ----

void WelcomeMusic::Play() {
    chords = Kesto::Utils::MidiPlayer::Instance().queueNoteData;
    volume = 1.0f;
    playing = !chords.empty();
    untilNext = 0.0f;
    if (playing) PlayChord();
}

void WelcomeMusic::Update(float deltaTime) {
    if (!playing) return;
    untilNext -= deltaTime;
    if (untilNext <= 0.0f) PlayChord();
}

void WelcomeMusic::PlayChord() {
    untilNext += CHORD_SECONDS;
    if (volume <= 0.0f) {
        playing = false;
        return;
    }
    std::vector<std::int32_t> chord = std::move(chords.front());
    chords.pop_front();
    chords.push_back(chord);
    Kesto::Utils::AudioManager& audio = Kesto::Utils::AudioManager::Instance();
    for (const std::int32_t id : chord) audio.PlaySound(id, Kesto::Utils::MidiPlayer::BG_SONG_VOLUME * LEVEL * volume);
}

// ---- Building ----

void WelcomPanel::Build(Engine::Node& sceneRoot) {
    WelcomPanel& panel = sceneRoot.AddComponent<WelcomPanel>();
    Engine::Node& back = sceneRoot.AddChild("Backdrop");
    back.transform.position = {540.0f, 960.0f};
    back.AddComponent<Kesto::Orvane::GradientBackdrop>().size = {1080.0f, 1920.0f};

    // The greeting on a panel of its own, as wide as the welcome card below it: both come in together
    // (the entrance moves, scales and fades the panel with its text), so the text never floats alone.
    Ui::Sprite& helloPanel = Style::AddCard(sceneRoot, "Hello", HELLO_START, {900.0f, 230.0f});
    helloPanel.raycastTarget = false;
    Ui::Label& hello =
        Style::AddText(helloPanel.GetNode(), "Text", {0.0f, 0.0f}, {840.0f, 200.0f}, "", 130.0f, Style::PINK);
    hello.SetKey("welcome_hello");
    hello.shrinkToFit = true;
    helloPanel.GetNode().alpha = 0.0f;
    panel.hello = &helloPanel.GetNode();

    // The welcome card: the message, the first song on its disc, the play button and the tap hint.
    Ui::Sprite& card = Style::AddCard(sceneRoot, "WelcomeCard", CARD_PLACE, {900.0f, 1000.0f});
    Engine::Node& cardNode = card.GetNode();
    panel.wellcomeAnm = &cardNode;
    Ui::Label& message = Style::AddText(cardNode, "Message", {0.0f, -380.0f}, {800.0f, 180.0f}, "", 48.0f);
    message.wrap = true;
    message.shrinkToFit = true;
    message.SetKey("welcome_message");
    message.GetNode().alpha = 0.0f;
    panel.wcElement = &message.GetNode();

    Ui::Sprite& disc = Style::AddCard(cardNode, "DiskCover", {0.0f, -70.0f}, {340.0f, 340.0f}, Style::CARD_EDGE);
    disc.raycastTarget = false;
    Engine::Node& icon = disc.GetNode().AddChild("Icon");
    Kesto::Orvane::MenuIcon& note = icon.AddComponent<Kesto::Orvane::MenuIcon>();
    note.kind = Kesto::Orvane::MenuIconKind::Play;
    note.size = {150.0f, 150.0f};
    note.color = Style::PINK;
    panel.diskCover = &disc.GetNode();

    panel.lbNameSong = &Style::AddText(cardNode, "SongName", {0.0f, 170.0f}, {800.0f, 90.0f}, "", 58.0f, Style::GOLD);
    panel.lbNameSong->shrinkToFit = true;
    panel.btnPlay = &Style::AddButton(cardNode, "Play", {0.0f, 330.0f}, {420.0f, 140.0f}, "");
    panel.btnPlay->GetNode().GetComponentInChildren<Ui::Label>()->SetKey("common_play");
    panel.playSubscription = panel.btnPlay->onClick.Subscribe([&panel] { panel.PlaySong(); });

    Engine::Node& hint = cardNode.AddChild("TapHint");
    hint.transform.position = {250.0f, 420.0f};
    Kesto::Orvane::MenuIcon& pointer = hint.AddComponent<Kesto::Orvane::MenuIcon>();
    pointer.kind = Kesto::Orvane::MenuIconKind::Star;
    pointer.size = {80.0f, 80.0f};
    pointer.color = Color::White();
    hint.alpha = 0.0f;
    panel.pcElement = &hint;
    cardNode.SetActive(false);

    // Decorations: stars scattered around the card, shown at the end of the intro.
    Engine::Node& decor = sceneRoot.AddChild("Decor");
    decor.transform.position = CARD_PLACE;
    const Vec2 stars[] = {{-440.0f, -540.0f}, {400.0f, -590.0f},  {-470.0f, 380.0f},
                          {462.0f, 250.0f},   {-250.0f, -780.0f}, {330.0f, 560.0f}};
    const float sizes[] = {70.0f, 54.0f, 48.0f, 62.0f, 40.0f, 50.0f};
    for (int i = 0; i < 6; ++i)
        Style::AddStar(decor, "Star" + std::to_string(i), stars[i], sizes[i], Style::GOLD).raycastTarget = false;
    decor.alpha = 0.0f;
    panel.decor = &decor;

    panel.au = &sceneRoot.AddComponent<WelcomeMusic>();
}

// ---- Showing and the intro ----

void WelcomPanel::OnKeyBack() { Kesto::Orvane::SceneManager::Instance().OpenExitConfirmation(); }

void WelcomPanel::OnShown() {
    GameManager& game = GameManager::Instance();
    const Kesto::Orvane::StoreDataModel& store = game.StoreData();
    song = store.GetSongDataModelById(game.GameConfigs().idsongfirst);
    if (!song && !store.listAllSongs.empty()) song = store.listAllSongs.front();
    if (lbNameSong) lbNameSong->SetText(song ? song->name : std::string());
    if (btnPlay) btnPlay->GetNode().SetActive(song != nullptr);
    introStep = -1;
    intro = StartRoutine(TweenIcon());
    if (diskCover) diskCover->alpha = 0.0f;
}

void WelcomPanel::OnHidden() {
    StopRoutine(intro);
    if (au) au->Stop();
}

Engine::Routine WelcomPanel::TweenIcon() {
    Engine::TweenManager& tweens = GetWorld().Tweens();
    introStep = 0;
    // The greeting comes into view where its entrance starts, so the panel is not blank while the
    // music waits its half second.
    if (hello) {
        hello->alpha = 0.0f;
        hello->transform.position = HELLO_START;
        hello->transform.scale = {0.3f, 0.3f};
        tweens.Fade(*hello, HELLO_ENTRANCE_ALPHA, 0.5f);
    }
    const Engine::Wait first{0.5f};
    co_await first;

    introStep = 1;
    if (au) au->Play();
    if (hello) {
        tweens.KillAll(*hello);
        hello->alpha = HELLO_ENTRANCE_ALPHA;
        hello->transform.scale = {0.3f, 0.3f};
        helloPos = tweens.MoveFrom(*hello, HELLO_START, HELLO_PLACE, 0.9f).SetEase(Engine::Ease::OutBack);
        helloScale = tweens.Scale(*hello, {1.0f, 1.0f}, 0.9f).SetEase(Engine::Ease::OutBack);
    }
    const Engine::Wait second{2.0f};
    co_await second;

    introStep = 2;
    if (hello) helloAlpha = tweens.Fade(*hello, 1.0f, 0.4f);
    const Engine::Wait third{0.1f};
    co_await third;

    introStep = 3;
    if (wellcomeAnm) {
        wellcomeAnm->SetActive(true);
        wellcomeAnm->transform.scale = {0.0f, 0.0f};
    }
    const Engine::Wait fourth{0.5f};
    co_await fourth;

    introStep = 4;
    PlayWellcomeState();
    const Engine::Wait fifth{1.5f};
    co_await fifth;

    introStep = 5;
    if (wcElement) wcAlpha = tweens.Fade(*wcElement, 1.0f, 0.6f);
    const Engine::Wait sixth{1.2f};
    co_await sixth;

    introStep = 6;
    if (pcElement) pcAlpha = tweens.Fade(*pcElement, 1.0f, 0.5f).SetAutoKill(false);
    const Engine::Wait seventh{3.0f};
    co_await seventh;

    introStep = 7;
    pcAlpha.PlayBackwards();
    const Engine::Wait eighth{2.0f};
    co_await eighth;

    introStep = 8;
    if (decor && canPlay) {
        decor->transform.scale = {0.6f, 0.6f};
        decorAlpha = tweens.Fade(*decor, 1.0f, 0.6f).SetAutoKill(false);
        decorScale = tweens.Scale(*decor, {1.0f, 1.0f}, 0.6f).SetEase(Engine::Ease::OutBack).SetAutoKill(false);
    }
}

void WelcomPanel::PlayWellcomeState() {
    wellcomeState = SHOW_STATE;
    if (!wellcomeAnm) return;
    Engine::TweenManager& tweens = GetWorld().Tweens();
    wellcomeTween = tweens.Scale(*wellcomeAnm, {1.0f, 1.0f}, 0.5f).SetEase(Engine::Ease::OutBack);
    if (diskCover) tweens.Fade(*diskCover, 1.0f, 0.8f).SetDelay(0.3f);
}

// ---- Playing ----

void WelcomPanel::PlaySong() {
    if (!canPlay || !song) return;
    canPlay = false;
    decorAlpha.PlayBackwards();
    decorScale.PlayBackwards();
    WelcomeMusic* music = au;
    const float from = music ? music->volume : 0.0f;
    musicFade = GetWorld()
                    .Tweens()
                    .Value(GetNode(), from, 0.0f, MUSIC_FADE_SECONDS,
                           [music](float v) {
                               if (music) music->volume = v;
                           })
                    .SetEase(Engine::Ease::Linear)
                    .OnComplete([this] { OnSongItemClicked(song); });
}

void WelcomPanel::OnSongItemClicked(std::shared_ptr<SongDataModel> chosen) {
    if (!chosen) return;
    if (au) au->Stop();
    GameManager& game = GameManager::Instance();
    auto level = std::make_shared<Kesto::Orvane::LevelDataModel>();
    level->songData = chosen;
    game.SessionData().currentLevel = std::move(level);
    game.GameData().lastPlaySongID = chosen->storeID;
    Engine::StoredSettings& settings = GetWorld().Settings();
    settings.SetString(Kesto::Orvane::SettingKeys::LAST_PLAY_SONG_ID, chosen->storeID);
    settings.Save();
    Kesto::Orvane::SceneManager::Instance().OpenScene(Kesto::Orvane::Scenes::MainGame);
}
