#include "menus/home_scene_controller.h"

#include <string>

#include "data/game_manager.h"
#include "economy/daily_reward.h"
#include "economy/lives_manager.h"
#include "economy/lucky_spin.h"
#include "engine/log.h"
#include "flow/scene_manager.h"
#include "menus/menu_art.h"
#include "menus/menu_piano.h"
#include "menus/practice_chooser.h"
#include "menus/song_catalogue.h"
#include "menus/song_preview.h"
#include "services/ad_helper.h"
#include "services/adverts_panel_style.h"
#include "services/analytics_helper.h"
#include "services/consent.h"
#include "services/video_button_state.h"
#include "ui/right_to_left.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/scroll_view.h"
#include "ui/sprite.h"

namespace Kesto::Orvane {

namespace Style = Utils::PanelStyle;
using Engine::Color;
using Engine::Vec2;

namespace {

constexpr float PIANO_Y = 462.0f;       // the menu piano, below the last-played card
constexpr float LIST_TOP = 516.0f;      // below the top bar, the last-played card and the piano
constexpr float LIST_BOTTOM = 1750.0f;  // above the bottom bar
constexpr float HEADER_HEIGHT = 90.0f;

}  // namespace

// Compares pointers, not contents, so setting the same model again leaves the label alone. The
// card shares ownership of the song, which keeps it alive for a later replay.
void LastPlayItem::SetModel(std::shared_ptr<SongDataModel> song) {
    if (song == model) return;
    model = std::move(song);
    if (lbSongTitle && model) lbSongTitle->SetText(model->name);
}

void HomeSceneController::Build(Engine::Node& sceneRoot) {
    HomeSceneController& home = sceneRoot.AddComponent<HomeSceneController>();
    home.preview = &sceneRoot.AddComponent<SongPreview>();
    Engine::Node& back = sceneRoot.AddChild("Backdrop");
    back.transform.position = {540.0f, 960.0f};
    back.AddComponent<GradientBackdrop>().size = {1080.0f, 1920.0f};
    Engine::Node& body = sceneRoot.AddChild("Body");
    home.body = &body;

    // Last played, with replay and the free-diamonds video.
    Ui::Sprite& card = Style::AddCard(body, "LastPlayed", {540.0f, 290.0f}, {1000.0f, 200.0f}, Style::CARD);
    card.raycastTarget = false;
    Engine::Node& cardNode = card.GetNode();
    // The caption grows upward from the line it sits on and the title downward, so larger text sizes
    // keep them apart; at the normal size both sit where they always did.
    Ui::Label& caption =
        Style::AddText(cardNode, "Caption", {-220.0f, -62.0f}, {480.0f, 64.0f}, "", 29.0f, Style::SUBTEXT);
    caption.align = Engine::TextAlign::Left;
    caption.verticalAlign = Ui::VerticalAlign::Bottom;
    caption.SetKey("home_last_played");
    home.lastPlayItem.lbSongTitle = &Style::AddText(cardNode, "Title", {-210.0f, 22.0f}, {500.0f, 92.0f}, "", 44.0f);
    home.lastPlayItem.lbSongTitle->align = Engine::TextAlign::Left;
    home.lastPlayItem.lbSongTitle->verticalAlign = Ui::VerticalAlign::Top;
    home.lastPlayItem.lbSongTitle->wrap = false;
    home.lastPlayItem.lbSongTitle->shrinkToFit = true;
    home.btnReplay = &Style::AddButton(cardNode, "Replay", {150.0f, -36.0f}, {190.0f, 88.0f}, "", Style::PINK);
    Ui::Label& replayText = *home.btnReplay->GetNode().GetComponentInChildren<Ui::Label>();
    replayText.size = {170.0f, 80.0f};
    replayText.SetKey("home_replay");
    home.btnVideo = &Style::AddButton(cardNode, "FreeDiamonds", {150.0f, 52.0f}, {190.0f, 72.0f}, "", Style::MUTED);
    home.lbVideoReward = home.btnVideo->GetNode().GetComponentInChildren<Ui::Label>();
    Utils::VideoButtonState::Attach(*home.btnVideo);
    // The caption keeps to the right of the diamond, whatever it says (the reward, or why no video
    // plays): its box starts where the icon ends.
    home.lbVideoReward->GetNode().transform.position = {25.5f, 0.0f};
    home.lbVideoReward->size.x = 123.0f;
    home.lbVideoReward->shrinkToFit = true;
    Engine::Node& diamond = home.btnVideo->GetNode().AddChild("Diamond");
    diamond.transform.position = {-62.0f, 0.0f};
    MenuIcon& icon = diamond.AddComponent<MenuIcon>();
    icon.kind = MenuIconKind::Diamond;
    icon.color = Color::Rgba8(96, 220, 255);
    icon.size = {40.0f, 40.0f};
    // The lucky spin: a gold star over its name.
    home.btnSpin = &Style::AddButton(cardNode, "LuckySpin", {370.0f, 0.0f}, {200.0f, 176.0f}, "", Style::CARD_EDGE);
    Ui::Label& spinText = *home.btnSpin->GetNode().GetComponentInChildren<Ui::Label>();
    // Hangs under the star and grows toward the button's lower edge.
    spinText.GetNode().transform.position = {0.0f, 58.5f};
    spinText.fontSize = 30.0f;
    spinText.shrinkToFit = true;
    spinText.size = {170.0f, 59.0f};  // clear of the button's ends
    spinText.verticalAlign = Ui::VerticalAlign::Top;
    spinText.SetKey("home_lucky_spin");
    Engine::Node& spinStar = home.btnSpin->GetNode().AddChild("Star");
    spinStar.transform.position = {0.0f, -22.0f};
    MenuIcon& star = spinStar.AddComponent<MenuIcon>();
    star.kind = MenuIconKind::Star;
    star.color = Style::GOLD;
    cardNode.AddComponent<Ui::MirrorForRightToLeft>();  // the title on the right, the buttons to its left
    star.size = {84.0f, 84.0f};
    home.subscriptions.push_back(home.btnSpin->onClick.Subscribe([] { WheelManager::OpenSpinPopUp(); }));
    home.subscriptions.push_back(home.btnReplay->onClick.Subscribe([&home] { home.ReplayLastSong(); }));
    home.subscriptions.push_back(home.btnVideo->onClick.Subscribe([&home] { home.ShowRewardVideo(); }));

    home.piano = &MenuPiano::Build(body, {540.0f, PIANO_Y}, {988.0f, 64.0f});

    // The songs' column.
    Engine::Node& view = body.AddChild("Table");
    view.transform.position = {0.0f, LIST_TOP};
    home.table = &view.AddComponent<Ui::ScrollView>();
    home.table->pivot = {0.0f, 0.0f};
    home.table->size = {1080.0f, LIST_BOTTOM - LIST_TOP};
    Engine::Node& content = view.AddChild("Content");
    home.table->SetContent(content);
    home.container = &content;

    home.practice = &PracticeChooser::Build(sceneRoot);
    home.practice->takeStart = [&home] { return home.latch.Take(); };
}

void HomeSceneController::Start() {
    const std::int32_t reward = GameManager::Instance().GameConfigs().videoAdsReward;
    // A reward of 20 reads "x 20"; zero leaves the text empty beside the diamond.
    if (lbVideoReward) lbVideoReward->SetText(reward != 0 ? "x " + std::to_string(reward) : std::string());
    StartRoutine(C_Spawn());
}

Engine::Routine HomeSceneController::C_Spawn() {
    // The rows come a frame after Start, so OnShown may find songItems still empty; its refresh
    // then has nothing to do, and the new rows get their models in SpawnSongsItem.
    co_await Engine::NextFrame{};
    SpawnSongsItem();
    // The daily reward two seconds later, or the consent question first when it was never answered.
    Utils::ConsentCheck::Instance().StartFromHomeScreen([] { DailyReward::CheckDailyReward(); });
}

void HomeSceneController::OnDestroy() {
    // Uses the lookup that can give null, because the consent service may already be gone at
    // teardown.
    if (Utils::ConsentCheck* consent = Utils::ConsentCheck::TryInstance()) consent->ForgetHomeScreen();
}

Engine::Node& HomeSceneController::AddHeader(const char* key, float y) {
    // A heading node at the row's centre, so the heading reads from the right in a right-to-left language.
    Engine::Node& heading = container->AddChild(key);
    heading.transform.position = {540.0f, y};
    Ui::Label& header = Style::AddText(heading, "Text", {}, {940.0f, HEADER_HEIGHT - 6.0f}, "", 40.0f, Style::GOLD);
    header.align = Engine::TextAlign::Left;
    header.SetKey(key);
    heading.AddComponent<Ui::MirrorForRightToLeft>();
    return heading;
}

void HomeSceneController::SpawnSongsItem() {
    // A second call does nothing, so rows and their subscriptions are not doubled.
    if (spawned || !container) return;
    spawned = true;
    const StoreDataModel& store = GameManager::Instance().StoreData();
    // y is the centre of the next item, measured down from the content's top. With 3 hot songs the
    // header sits at 45, the first row at 90 + ROW_HEIGHT / 2 and the next header at 135 + 3 *
    // ROW_HEIGHT.
    float y = HEADER_HEIGHT * 0.5f;
    std::int32_t index = 0;
    const auto addRows = [&](const SongList& songs, const char* key) {
        // An empty list adds neither a header nor a gap.
        if (songs.empty()) return;
        AddHeader(key, y);
        y += HEADER_HEIGHT * 0.5f + SongItemView::ROW_HEIGHT * 0.5f;
        for (const auto& song : songs) {
            SongItemView& row = SongItemView::Build(*container, "Song" + std::to_string(index + 1), {540.0f, y});
            row.showPractice = practice != nullptr;
            // The count runs on across both lists: after 3 hot songs the first new one is row 4,
            // in a node named "Song4".
            row.SetIndex(++index);
            row.SetModel(song);
            subscriptions.push_back(row.OnSongSelected.Subscribe(
                [this](std::shared_ptr<SongDataModel> chosen) { OnSongItemClicked(chosen); }));
            subscriptions.push_back(row.OnTryToBuySong.Subscribe([this](SongItemView& r) { OnTryToBuySong(r); }));
            SongActions::ConnectPreviewAndPractice(row, preview, practice, subscriptions);
            songItems.push_back(&row);
            y += SongItemView::ROW_HEIGHT;
        }
        // The loop leaves y one row past the last centre. Half a row back is that row's lower
        // edge, and half a header further is the next header's centre.
        y += HEADER_HEIGHT * 0.5f - SongItemView::ROW_HEIGHT * 0.5f;
    };
    addRows(store.listHotSongs, "home_hot");
    addRows(store.listNewSongs, "home_new");
    // Room at the end so the last row scrolls clear of the bottom bar's shade.
    if (table) table->contentSize = {1080.0f, y + 120.0f};
}

void HomeSceneController::OnShown() {
    // Without this, a visit that follows a played song would find the latch still taken and refuse
    // to start another.
    latch.Reset();
    SlideIn(body, -1.0f);
    FindLastPlayed();
    ResetSongListHome();
}

void HomeSceneController::OnHidden() {
    if (practice) practice->Close();
}

void HomeSceneController::OnKeyBack() {
    if (practice && practice->IsOpen()) {
        practice->Close();
        return;
    }
    MainScreenController::OnKeyBack();
}

void HomeSceneController::FindLastPlayed() {
    GameManager& game = GameManager::Instance();
    const SessionDataModel& play = game.SessionData();
    if (play.lastLevel && play.lastLevel->songData) {
        lastPlayItem.SetModel(play.lastLevel->songData);
        return;
    }
    if (!game.storeData) return;
    // The stored id is looked up in the whole catalogue (the welcome song is a Hot one); without it, the
    // first song of the Songs tab (neither Hot nor New) is offered.
    const std::string& lastId = game.GameData().lastPlaySongID;
    if (!lastId.empty()) {
        for (const auto& song : game.storeData->listAllSongs) {
            if (song && song->storeID == lastId) {
                lastPlayItem.SetModel(song);
                return;
            }
        }
    }
    const SongList all = NormalSongs(game.storeData->listAllSongs);
    if (all.empty()) {
        Engine::Log::Warning("Can't get song list from store data, can't display last play item");
        return;
    }
    lastPlayItem.SetModel(all.front());
}

void HomeSceneController::ResetSongListHome() {
    for (SongItemView* row : songItems) row->RefreshItemView();
}

void HomeSceneController::OnSongItemClicked(const std::shared_ptr<SongDataModel>& song) {
    Utils::LivesManager& lives = Utils::LivesManager::Instance();
    // Checked before the latch, so a refusal for lack of lives does not use up the visit's one
    // start.
    if (!lives.CanPlaySong()) {
        lives.SuggestRechargeLives();
        return;
    }
    if (!latch.Take()) return;
    SongActions::ChooseSong(song);
    Utils::AnalyticsHelper::Instance().LogClickItem("Play song in HOME");
    SceneManager::Instance().OpenScene(Scenes::MainGame);
}

void HomeSceneController::OnTryToBuySong(SongItemView& row) { SongActions::BuySong(row); }

void HomeSceneController::ReplayLastSong() {
    // A replay spends a life like any other start, so it waits for one like any other start.
    Utils::LivesManager& lives = Utils::LivesManager::Instance();
    if (!lives.CanPlaySong()) {
        lives.SuggestRechargeLives();
        return;
    }
    SessionDataModel& play = GameManager::Instance().SessionData();
    // With nothing to replay it returns before taking the latch, and the rows can still start a
    // song.
    if (!play.lastLevel && !lastPlayItem.model) return;
    // The visit's one start is taken before the level is set, so a tap while the play scene loads
    // cannot change the song it is loading.
    if (!latch.Take()) return;
    // The session's level is reused as it stands; without one, the card's song is chosen the way a
    // row tap chooses it.
    if (play.lastLevel) {
        play.currentLevel = play.lastLevel;
        Utils::AnalyticsHelper::Instance().LogClickItem("Replay last song");
    } else {
        SongActions::ChooseSong(lastPlayItem.model);
    }
    SceneManager::Instance().OpenScene(Scenes::MainGame);
}

void HomeSceneController::ShowRewardVideo() {
    Utils::AnalyticsHelper::Instance().LogClickItem("Reward ads in HOME");
    Utils::AdHelper::Instance().ShowVideoReward();
}

}  // namespace Kesto::Orvane
