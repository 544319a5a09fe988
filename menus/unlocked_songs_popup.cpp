#include "menus/unlocked_songs_popup.h"

#include <algorithm>
#include <string>

#include "data/game_manager.h"
#include "engine/world.h"
#include "flow/scene_manager.h"
#include "menus/menu_art.h"
#include "services/adverts_panel_style.h"
#include "services/analytics_helper.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/layout_group.h"
#include "ui/right_to_left.h"
#include "ui/scroll_view.h"
#include "ui/sprite.h"

namespace Kesto::Orvane {

namespace Style = Utils::PanelStyle;
using Engine::Color;

namespace {

constexpr Color ROW = Color::Rgba8(58, 26, 108);
constexpr Color NEW_BANNER = Color::Rgba8(64, 200, 170);
// The card, from its top edge down: the header (bar, star, title, hint), then the list, then a margin.
constexpr float CARD_W = 920.0f;
constexpr float LIST_TOP = 330.0f;
constexpr float BOTTOM_MARGIN = 44.0f;
// Where the title may run: from the row's left text edge to just before the banner on its right.
constexpr float TEXT_LEFT = -300.0f;
constexpr float BANNER_LEFT = 185.0f;
constexpr float PLAY_LEFT = 275.0f;

Engine::Node& AddBanner(Engine::Node& row, const char* name, const char* key, Color face) {
    Ui::Sprite& pill = Style::AddCard(row, name, {250.0f, -36.0f}, {130.0f, 50.0f}, face);
    pill.raycastTarget = false;
    Ui::Label& text = Style::AddText(pill.GetNode(), "Text", {}, {120.0f, 44.0f}, "", 30.0f);
    text.shrinkToFit = true;
    text.SetKey(key);
    return pill.GetNode();
}

}  // namespace

// ---- UnlockSongItemView ----

UnlockSongItemView& UnlockSongItemView::Build(Engine::Node& parent, std::string name) {
    Ui::Button& button = Style::AddButton(parent, std::move(name), {}, {WIDTH, HEIGHT - 16.0f}, "", ROW);
    Engine::Node& row = button.GetNode();
    // The face's caption is not used: the row has its own texts.
    if (Ui::Label* caption = row.GetComponentInChildren<Ui::Label>()) caption->GetNode().SetActive(false);
    UnlockSongItemView& view = row.AddComponent<UnlockSongItemView>();
    view.button = &button;

    Engine::Node& disc = row.AddChild("Disc");
    disc.transform.position = {-340.0f, 0.0f};
    MenuIcon& icon = disc.AddComponent<MenuIcon>();
    icon.kind = MenuIconKind::Play;
    icon.size = {70.0f, 70.0f};
    icon.color = Style::PINK;

    // The title stops short of the Hot or New banner, the author short of the Play mark.
    view.lbSongTitle = &Style::AddText(row, "Title", {(TEXT_LEFT + BANNER_LEFT - 10.0f) * 0.5f, -22.0f},
                                       {BANNER_LEFT - 10.0f - TEXT_LEFT, 60.0f}, "", 44.0f);
    view.lbSongTitle->align = Engine::TextAlign::Left;
    view.lbSongTitle->shrinkToFit = true;
    view.lbAuthor = &Style::AddText(row, "Author", {(TEXT_LEFT + PLAY_LEFT - 10.0f) * 0.5f, 30.0f},
                                    {PLAY_LEFT - 10.0f - TEXT_LEFT, 44.0f}, "", 32.0f, Style::SUBTEXT);
    view.lbAuthor->align = Engine::TextAlign::Left;
    view.lbAuthor->shrinkToFit = true;
    view.bannerHot = &AddBanner(row, "BannerHot", "song_banner_hot", Style::PINK);
    view.bannerNew = &AddBanner(row, "BannerNew", "song_banner_new", NEW_BANNER);
    view.bannerHot->SetActive(false);
    view.bannerNew->SetActive(false);

    Ui::Sprite& play = Style::AddCard(row, "Play", {330.0f, 22.0f}, {110.0f, 56.0f}, Style::PINK);
    play.raycastTarget = false;
    Style::AddText(play.GetNode(), "Text", {}, {100.0f, 48.0f}, "", 30.0f).SetKey("common_play");

    view.tapSubscription = button.onClick.Subscribe([&view] { view.OnSongItemClicked(); });
    row.AddComponent<Ui::MirrorForRightToLeft>();  // the disc on the right, the Play mark at the left
    row.SetActive(false);
    return view;
}

void UnlockSongItemView::SetModel(std::shared_ptr<SongDataModel> song) {
    model = std::move(song);
    RefreshItemView();
}

void UnlockSongItemView::RefreshItemView() {
    if (model && GetNode().IsActiveInHierarchy()) RefreshView();
}

void UnlockSongItemView::RefreshView() {
    if (lbAuthor) lbAuthor->SetText(model->author);
    if (lbSongTitle) lbSongTitle->SetText(model->name);
    bool hot = false, fresh = false;
    switch (model->type) {
        case SongItemType::New: fresh = true; break;
        case SongItemType::Hot: hot = true; break;
        case SongItemType::Normal: break;
        default: return;  // an unknown label leaves the banners as they are
    }
    if (bannerHot) bannerHot->SetActive(hot);
    if (bannerNew) bannerNew->SetActive(fresh);
}

void UnlockSongItemView::OnSongItemClicked() {
    if (model) OnSongSelected.Emit(model);
}

// ---- UnlockSongPopupController ----

void UnlockSongPopupController::Build(Engine::Node& sceneRoot) {
    UnlockSongPopupController& popup = sceneRoot.AddComponent<UnlockSongPopupController>();
    Style::AddDim(sceneRoot);
    Ui::Sprite& card = Style::AddCard(sceneRoot, "Card", {540.0f, 960.0f}, {CARD_W, LIST_TOP + BOTTOM_MARGIN});
    popup.card = &card;
    Engine::Node& cardNode = card.GetNode();
    // A pink cap over the card's top that follows its rounded corners: the top slice of a card face
    // (the face of a card as large as this one, so its corners match the card's).
    Ui::Sprite& edge = Style::AddCard(cardNode, "Edge", {}, {CARD_W, 200.0f}, Style::PINK);
    edge.raycastTarget = false;
    if (edge.look.textureSize.y > 0.0f && edge.look.border.top > 0.0f) {
        edge.look.uv.h = edge.look.border.top / edge.look.textureSize.y;
        edge.look.border.bottom = 0.0f;
        edge.size.y = edge.look.border.top;
    } else {
        edge.size.y = 16.0f;
    }
    Style::AddStar(cardNode, "Star", {}, 90.0f, Style::GOLD);
    Style::AddText(cardNode, "Title", {}, {800.0f, 90.0f}, "", 60.0f).SetKey("unlocked_title");
    Style::AddText(cardNode, "Hint", {}, {800.0f, 56.0f}, "", 36.0f, Style::SUBTEXT).SetKey("unlocked_hint");
    Ui::Button& close = Style::AddButton(cardNode, "Close", {}, {90.0f, 90.0f}, "X", Style::MUTED);
    popup.closeSubscription = close.onClick.Subscribe([&popup] { popup.ClosePopup(); });

    Engine::Node& viewport = cardNode.AddChild("Songs");
    Ui::ScrollView& scroll = viewport.AddComponent<Ui::ScrollView>();
    scroll.size = {UnlockSongItemView::WIDTH, 0.0f};
    Engine::Node& content = viewport.AddChild("Content");
    scroll.SetContent(content);
    popup.songsView = &scroll;
    popup.songsGrid = &content.AddComponent<Ui::Grid>();
    popup.songsGrid->cellSize = {UnlockSongItemView::WIDTH, UnlockSongItemView::HEIGHT};
    popup.songsGrid->columns = 1;
    for (int i = 0; i < AUTHORED_ROWS; ++i)
        popup.listSongItems.push_back(&UnlockSongItemView::Build(content, "Row" + std::to_string(i)));
    popup.FitRows(AUTHORED_ROWS);
}

void UnlockSongPopupController::FitRows(int rows) {
    if (!card || !songsView) return;
    const int visible = std::clamp(rows, 0, MAX_VISIBLE_ROWS);
    const float listHeight = UnlockSongItemView::HEIGHT * static_cast<float>(visible);
    card->size.y = LIST_TOP + listHeight + BOTTOM_MARGIN;
    const float top = -card->size.y * 0.5f;
    Engine::Node& cardNode = card->GetNode();
    const auto place = [&cardNode](const char* name, Engine::Vec2 at) {
        if (Engine::Node* node = cardNode.Find(name)) node->transform.position = at;
    };
    if (Engine::Node* edge = cardNode.Find("Edge"))
        edge->transform.position = {0.0f, top + edge->GetComponent<Ui::Sprite>()->size.y * 0.5f};
    place("Star", {0.0f, top + 110.0f});
    place("Title", {0.0f, top + 205.0f});
    place("Hint", {0.0f, top + 275.0f});
    place("Close", {(Ui::RightToLeft() ? -1.0f : 1.0f) * (CARD_W * 0.5f - 60.0f), top + 70.0f});
    songsView->size.y = listHeight;
    songsView->GetNode().transform.position = {0.0f, top + LIST_TOP + listHeight * 0.5f};
    songsView->SetScrollOffset({0.0f, 0.0f});  // the rows start at the list's new top
}

void UnlockSongPopupController::OnShown() {
    if (songsView) songsView->vertical = false;  // nothing to drag until rows fill more than the view
}

void UnlockSongPopupController::OnSet(const Ui::SceneData& data) {
    const SongList* songs = std::any_cast<SongList>(&data);
    newSongs = songs ? std::optional<SongList>(*songs) : std::nullopt;
    shouldProcessSongItemClick = true;
    if (!newSongs) {
        ClosePopup();
        return;
    }
    FitRows(static_cast<int>(newSongs->size()));
    if (songsGrid) songsGrid->enabled = false;
    for (UnlockSongItemView* view : listSongItems) {
        Engine::Node& row = view->GetNode();
        row.SetActive(false);
        if (songsGrid && row.Parent() != &songsGrid->GetNode()) row.SetParent(songsGrid->GetNode());
        row.transform.scale = {1.0f, 1.0f};
    }
    StartRoutine(C_Fill());
}

Engine::Routine UnlockSongPopupController::C_Fill() {
    if (!newSongs) {
        co_await Engine::NextFrame{};
        ClosePopup();
        co_return;
    }
    const Engine::Wait wait{FILL_DELAY};
    co_await wait;
    if (!newSongs) co_return;
    const SongList songs = *newSongs;
    rowSubscriptions.resize(std::max(rowSubscriptions.size(), songs.size()));
    for (std::size_t i = 0; i < songs.size(); ++i) {
        if (i >= listSongItems.size() && songsGrid)
            listSongItems.push_back(&UnlockSongItemView::Build(songsGrid->GetNode(), "Row" + std::to_string(i)));
        UnlockSongItemView& view = *listSongItems[i];
        view.SetModel(songs[i]);
        rowSubscriptions[i] = view.OnSongSelected.Subscribe(
            [this](std::shared_ptr<SongDataModel> song) { OnSongClicked(std::move(song)); });
        view.GetNode().SetActive(true);
        view.RefreshItemView();
    }
    if (songsGrid) {
        songsGrid->enabled = true;
        songsGrid->Reposition();
    }
    FitRows(static_cast<int>(songs.size()));
    if (songsView) {
        songsView->contentSize = {UnlockSongItemView::WIDTH,
                                  UnlockSongItemView::HEIGHT * static_cast<float>(songs.size())};
        songsView->vertical = songsView->contentSize.y > songsView->size.y;
    }
}

void UnlockSongPopupController::OnSongClicked(std::shared_ptr<SongDataModel> song) {
    if (!shouldProcessSongItemClick || !song) return;
    shouldProcessSongItemClick = false;
    auto level = std::make_shared<LevelDataModel>();
    level->songData = std::move(song);
    GameManager::Instance().SessionData().currentLevel = std::move(level);
    if (Utils::AnalyticsHelper* analytics = Utils::AnalyticsHelper::TryInstance())
        analytics->LogClickItem("Play song in UNLOCKED POPUP");
    SceneManager::Instance().OpenScene(Scenes::MainGame);
}

void UnlockSongPopupController::ClosePopup() { SceneManager::Instance().CloseScene(); }

}  // namespace Kesto::Orvane
