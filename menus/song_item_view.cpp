#include "menus/song_item_view.h"

#include <algorithm>
#include <string>

#include "achievements/achievement_helper.h"
#include "data/game_manager.h"
#include "data/high_score_manager.h"
#include "data/profile_helper.h"
#include "engine/log.h"
#include "engine/tween.h"
#include "engine/world.h"
#include "flow/scene_manager.h"
#include "menus/main_menu_controller.h"
#include "menus/menu_art.h"
#include "menus/practice_chooser.h"
#include "menus/song_preview.h"
#include "services/adverts.h"
#include "services/adverts_panel_style.h"
#include "services/analytics_helper.h"
#include "services/rewarded_video.h"
#include "services/video_button_state.h"
#include "ui/accessibility.h"
#include "ui/button.h"
#include "ui/right_to_left.h"
#include "ui/label.h"
#include "ui/localization.h"
#include "ui/sprite.h"

namespace Kesto::Orvane {

namespace Style = Utils::PanelStyle;
using Engine::Color;
using Engine::Vec2;

namespace {

constexpr Color ROW = Color::Rgba8(43, 16, 85, 235);
constexpr Color MARK_ON = Color::Rgba8(255, 208, 92);
constexpr Color MARK_OFF = Color::Rgba8(88, 66, 130);
constexpr Color CROWN_ON = Color::Rgba8(255, 176, 64);
constexpr Color HEART_ON = Color::Rgba8(255, 84, 120);
constexpr Color NEW_GREEN = Color::Rgba8(52, 200, 150);

// Where things stand along the row, from its middle, as it reads from the left.
constexpr float TITLE_LEFT = -400.0f;
constexpr float TITLE_WIDTH = 480.0f;
constexpr float TITLE_GAP = 30.0f;    // between a title and what follows it on its line
constexpr float UNLOCKED_X = 380.0f;  // the Play button's middle
constexpr float PLAY_HALF = 95.0f;
constexpr float LOCK_LEFT = 85.0f;   // the lock icon's left edge
constexpr float TRY_RIGHT = 490.0f;  // the Try button's right edge
constexpr float LOCKED_X = 300.0f;   // the locked group's middle
constexpr float BUTTON_GAP = 10.0f;
constexpr float BUTTON_FONT_SHARE = 0.8f;  // a small button's words shrink little as they grow

// How far the player's text size has grown, from 0 at 100 % to 1 at 150 % and over.
float Growth() { return std::clamp((Ui::Accessibility::TextScale() - 1.0f) * 2.0f, 0.0f, 1.0f); }

bool MirroredNode(const Engine::Node& node) {
    const auto* mirror = node.GetComponent<Ui::MirrorForRightToLeft>();
    return mirror && mirror->Mirrored();
}

// Sets a child's x as the row reads from the left; in a mirrored parent it stands on the other side.
void PlaceX(Engine::Node& child, float x) {
    const Engine::Node* parent = child.Parent();
    child.transform.position.x = parent && MirroredNode(*parent) ? -x : x;
}

void SetWidth(Ui::Button& button, float width) {
    button.size.x = width;
    if (auto* sprite = button.GetNode().GetComponent<Ui::Sprite>()) sprite->size.x = width;
    if (auto* caption = button.GetNode().GetComponentInChildren<Ui::Label>()) caption->size.x = width - 40.0f;
}

MenuIcon& AddIcon(Engine::Node& parent, std::string name, MenuIconKind kind, Vec2 position, float size, Color color) {
    Engine::Node& node = parent.AddChild(std::move(name));
    node.transform.position = position;
    MenuIcon& icon = node.AddComponent<MenuIcon>();
    icon.kind = kind;
    icon.color = color;
    icon.size = {size, size};
    return icon;
}

// A line of text about 1.5 lines of its font high, so the player's largest text size has the room to show.
// The box grows away from `anchor` (Top: downward from its top edge, Bottom: upward, Middle: both ways),
// so the text at the normal size sits where a one-line box would have put it.
constexpr float GROWN_LINES = 2.1f;  // line height (about 1.37 x the font size) x 1.5

Ui::Label& LeftText(Engine::Node& parent, const char* name, Vec2 position, float width, float lineHeight,
                    float fontSize, Color color, Ui::VerticalAlign anchor) {
    const float height = fontSize * GROWN_LINES;
    const float shift = anchor == Ui::VerticalAlign::Top      ? (height - lineHeight) * 0.5f
                        : anchor == Ui::VerticalAlign::Bottom ? -(height - lineHeight) * 0.5f
                                                              : 0.0f;
    Ui::Label& label =
        Style::AddText(parent, name, {position.x, position.y + shift}, {width, height}, "", fontSize, color);
    label.align = Engine::TextAlign::Left;
    label.verticalAlign = anchor;
    label.wrap = false;
    label.shrinkToFit = true;
    return label;
}

Engine::Node& Banner(Engine::Node& parent, const char* name, const char* key, Color color) {
    // Over the card's upper edge, clear of the title as it grows upward.
    Ui::Sprite& chip = Style::AddCard(parent, name, {-420.0f, -98.0f}, {124.0f, 50.0f}, color);
    chip.raycastTarget = false;
    Ui::Label& text = Style::AddText(chip.GetNode(), "Text", {}, {116.0f, 48.0f}, "", 24.0f);
    text.SetKey(key);
    chip.GetNode().SetActive(false);
    return chip.GetNode();
}

bool Contains(const std::vector<std::string>* list, const std::string& id) {
    return list && std::find(list->begin(), list->end(), id) != list->end();
}

}  // namespace

bool IsSongUnlocked(const SongDataModel& song, std::int32_t totalStars, const std::vector<std::string>* boughtSongs) {
    if (song.starsToUnlock >= 0 && song.starsToUnlock <= totalStars) return true;
    return Contains(boughtSongs, song.storeID);
}

// ---- Building ----

SongItemView& SongItemView::Build(Engine::Node& parent, std::string name, Vec2 position) {
    Engine::Node& row = parent.AddChild(std::move(name));
    row.transform.position = position;
    SongItemView& view = row.AddComponent<SongItemView>();
    Ui::Sprite& card = Style::AddCard(row, "Card", {}, {ROW_WIDTH, ROW_HEIGHT - 16.0f}, ROW);
    card.raycastTarget = false;
    Engine::Node& face = row.AddChild("Hold");
    view.holdArea = &face.AddComponent<RowHoldArea>();
    view.holdArea->view = &view;
    view.holdArea->raycastTarget = true;
    view.holdArea->size = {ROW_WIDTH, ROW_HEIGHT - 16.0f};

    view.lbIndex =
        &Style::AddText(row, "Index", {-448.0f, 0.0f}, {72.0f, 40.0f * GROWN_LINES}, "", 40.0f, Style::SUBTEXT);
    view.lbIndex->shrinkToFit = true;
    // The title grows upward and the author downward, so the two never meet.
    view.lbSongTitle = &LeftText(row, "Title", {TITLE_LEFT + TITLE_WIDTH * 0.5f, -26.0f}, TITLE_WIDTH, 56.0f, 41.0f,
                                 Style::TEXT, Ui::VerticalAlign::Bottom);
    // Every title of a list at about one size: a title too long for its line at that size is cut.
    view.lbSongTitle->minFontShare = 0.85f;
    view.lbSongTitle->ellipsis = true;
    view.lbAuthor =
        &LeftText(row, "Author", {-150.0f, 22.0f}, 500.0f, 40.0f, 29.0f, Style::SUBTEXT, Ui::VerticalAlign::Top);
    view.bannerHot = &Banner(row, "BannerHot", "song_banner_hot", Style::PINK);
    view.bannerNew = &Banner(row, "BannerNew", "song_banner_new", NEW_GREEN);

    for (int i = 0; i < 3; ++i) {
        const Vec2 at{-380.0f + 40.0f * static_cast<float>(i), 82.0f};
        MenuIcon& star = AddIcon(row, "Star" + std::to_string(i), MenuIconKind::Star, at, 34.0f, MARK_OFF);
        view.starImages[i] = {&star.GetNode(), &star, false};
        MenuIcon& crown = AddIcon(row, "Crown" + std::to_string(i), MenuIconKind::Crown, at, 34.0f, MARK_OFF);
        view.crownImages[i] = {&crown.GetNode(), &crown, false};
        star.GetNode().SetActive(false);
        crown.GetNode().SetActive(false);
    }

    // Hearts: an outline-coloured one while not a favourite, a red one once it is.
    Engine::Node& hearts = row.AddChild("Favorite");
    hearts.transform.position = {-236.0f, 80.0f};
    view.favoriteImagesContainer = &hearts;
    view.btnFavorite = &hearts.AddComponent<Ui::Button>();
    view.btnFavorite->size = {76.0f, 64.0f};
    view.favoriteImages[0] = &AddIcon(hearts, "Empty", MenuIconKind::Heart, {}, 44.0f, MARK_OFF).GetNode();
    view.favoriteImages[1] = &AddIcon(hearts, "Filled", MenuIconKind::Heart, {}, 44.0f, HEART_ON).GetNode();
    hearts.SetActive(false);

    Engine::Node& unlocked = row.AddChild("Unlocked");
    unlocked.transform.position = {380.0f, 0.0f};
    view.unlockedGroup = &unlocked;
    view.btnPlay = &Style::AddButton(unlocked, "Play", {}, {190.0f, 112.0f}, "", Style::PINK);
    view.btnPlay->GetNode().GetComponentInChildren<Ui::Label>()->SetKey("common_play");
    view.btnPractice = &Style::AddButton(unlocked, "Practice", {-185.0f, 0.0f}, {150.0f, 76.0f}, "", Style::MUTED);
    Ui::Label* practice = view.btnPractice->GetNode().GetComponentInChildren<Ui::Label>();
    practice->shrinkToFit = true;
    practice->minFontShare = BUTTON_FONT_SHARE;
    practice->SetKey("song_practice");
    view.btnPractice->GetNode().SetActive(false);

    Engine::Node& locked = row.AddChild("Locked");
    locked.transform.position = {300.0f, 0.0f};
    view.lockedGroup = &locked;
    AddIcon(locked, "Lock", MenuIconKind::Lock, {-200.0f, -50.0f}, 30.0f, Style::SUBTEXT);
    view.lblDeficientStar = &LeftText(locked, "MissingStars", {10.0f, -50.0f}, 360.0f, 36.0f, 26.0f, Style::SUBTEXT,
                                      Ui::VerticalAlign::Middle);
    view.lblBuyToUnlock = &LeftText(locked, "BuyToUnlock", {10.0f, -50.0f}, 360.0f, 36.0f, 26.0f, Style::SUBTEXT,
                                    Ui::VerticalAlign::Middle);
    view.lblBuyToUnlock->SetKey("song_buy_to_unlock");
    view.lblBuyToUnlock->GetNode().SetActive(false);
    view.btnBuy = &Style::AddButton(locked, "Buy", {-50.0f, 28.0f}, {180.0f, 88.0f}, "", Style::PINK);
    view.priceRuby = view.btnBuy->GetNode().GetComponentInChildren<Ui::Label>();
    view.priceRuby->GetNode().transform.position = {18.0f, 0.0f};
    AddIcon(view.btnBuy->GetNode(), "Diamond", MenuIconKind::Diamond, {-58.0f, 0.0f}, 36.0f,
            Color::Rgba8(96, 220, 255));
    view.btnTry = &Style::AddButton(locked, "Try", {120.0f, 28.0f}, {140.0f, 88.0f}, "", Style::MUTED);
    Ui::Label* tryCaption = view.btnTry->GetNode().GetComponentInChildren<Ui::Label>();
    tryCaption->minFontShare = BUTTON_FONT_SHARE;
    tryCaption->SetKey("song_try");
    Utils::VideoButtonState::Attach(*view.btnTry);
    locked.SetActive(false);

    // In a right-to-left language the row reads from the right: number, title and marks on the right,
    // the buttons on the left. Rows keep it as the list reuses them and follow a change of language.
    row.AddComponent<Ui::MirrorForRightToLeft>();
    unlocked.AddComponent<Ui::MirrorForRightToLeft>();
    locked.AddComponent<Ui::MirrorForRightToLeft>();

    view.buttonSubscriptions.push_back(view.btnPlay->onClick.Subscribe([&view] { view.OnSongItemClicked(); }));
    view.buttonSubscriptions.push_back(view.btnBuy->onClick.Subscribe([&view] { view.OnSongBuyItemClicked(); }));
    view.buttonSubscriptions.push_back(view.btnTry->onClick.Subscribe([&view] { view.OnTrySongClicked(); }));
    view.buttonSubscriptions.push_back(view.btnFavorite->onClick.Subscribe([&view] { view.changeFavorite(); }));
    view.buttonSubscriptions.push_back(
        view.btnPractice->onClick.Subscribe([&view] { view.OnPracticeRequested.Emit(view); }));
    return view;
}

// ---- Holding ----

void RowHoldArea::OnPointerDown(const Ui::PointerEvent&) {
    pressed = true;
    started = false;
    held = 0.0f;
}

void RowHoldArea::OnPointerUp(const Ui::PointerEvent&) { Release(); }
void RowHoldArea::OnPointerCancel(const Ui::PointerEvent&) { Release(); }
void RowHoldArea::OnDisable() { Release(); }

void RowHoldArea::Update(float deltaTime) {
    if (!pressed || started) return;
    held += deltaTime;
    if (held < HOLD_SECONDS) return;
    started = true;
    if (view) view->OnHoldStarted.Emit(*view);
}

void RowHoldArea::Release() {
    const bool wasStarted = started;
    pressed = started = false;
    held = 0.0f;
    if (wasStarted && view) view->OnHoldEnded.Emit(*view);
}

// ---- Showing a song ----

void SongItemView::SetModel(std::shared_ptr<SongDataModel> song) {
    model = std::move(song);
    RefreshItemView();
}

void SongItemView::RefreshView() {
    if (!model) return;
    if (lbAuthor) lbAuthor->SetText(model->author);
    if (lbSongTitle) lbSongTitle->SetText(model->name);
    if (lbIndex) lbIndex->SetText(std::to_string(index));
    ProfileHelper& profile = ProfileHelper::Instance();
    if (IsSongUnlocked(*model, profile.TotalStars(), profile.ListBoughtSongs()))
        ShowUnlockedUI();
    else
        ShowLockedUI();
    FitToTextSize();
    CheckFavoriteSong();
    switch (model->type) {
        case SongItemType::Normal:
            if (bannerHot) bannerHot->SetActive(false);
            if (bannerNew) bannerNew->SetActive(false);
            break;
        case SongItemType::Hot:
            if (bannerHot) bannerHot->SetActive(true);
            if (bannerNew) bannerNew->SetActive(false);
            break;
        case SongItemType::New:
            if (bannerHot) bannerHot->SetActive(false);
            if (bannerNew) bannerNew->SetActive(true);
            break;
    }
}

void SongItemView::RefreshItemView() {
    if (!model || !GetNode().IsActiveInHierarchy()) return;
    RefreshView();
    if (lockedGroup && lockedGroup->IsActiveSelf())
        HideAllMarks();
    else
        ShowSongResult();
}

void SongItemView::FitToTextSize() {
    // The small buttons widen with the player's text size so their words can grow, and the title
    // gives way to them, keeping a gap before the buttons or the lock line.
    const float growth = Growth();
    float titleRight = TITLE_LEFT + TITLE_WIDTH;
    if (IsLocked()) {
        if (btnTry) {
            const float width = 140.0f + 70.0f * growth;
            SetWidth(*btnTry, width);
            PlaceX(btnTry->GetNode(), TRY_RIGHT - width * 0.5f - LOCKED_X);
            if (btnBuy) PlaceX(btnBuy->GetNode(), TRY_RIGHT - width - BUTTON_GAP - 90.0f - LOCKED_X);
        }
        titleRight = std::min(titleRight, LOCK_LEFT - TITLE_GAP);
    } else if (btnPractice) {
        const float width = 150.0f + 60.0f * growth;
        SetWidth(*btnPractice, width);
        const float right = -PLAY_HALF - BUTTON_GAP - 5.0f;
        PlaceX(btnPractice->GetNode(), right - width * 0.5f);
        if (showPractice) titleRight = std::min(titleRight, UNLOCKED_X + right - width - TITLE_GAP);
    }
    if (lbSongTitle) {
        lbSongTitle->size.x = titleRight - TITLE_LEFT;
        PlaceX(lbSongTitle->GetNode(), TITLE_LEFT + lbSongTitle->size.x * 0.5f);
    }
}

bool SongItemView::IsLocked() const { return lockedGroup && lockedGroup->IsActiveSelf(); }

void SongItemView::ShowLockedUI() {
    if (lockedGroup) lockedGroup->SetActive(true);
    if (unlockedGroup) unlockedGroup->SetActive(false);
    if (lblDeficientStar) {
        const std::int32_t missing = model->starsToUnlock - ProfileHelper::Instance().TotalStars();
        lblDeficientStar->SetText(model->starsToUnlock < 0
                                      ? std::string()
                                      : std::to_string(missing) + " " +
                                            Ui::Localization::Instance().GetCounted("lbBuySongStar", missing));
    }
    if (priceRuby) priceRuby->SetText("x " + std::to_string(model->pricePrimary));
    // A song without a price opens by stars alone: a buy button for nothing would skip its lock.
    if (btnBuy) btnBuy->GetNode().SetActive(model->pricePrimary > 0);
    // No stars open this song: the lock's line says that diamonds do.
    if (lblBuyToUnlock) lblBuyToUnlock->GetNode().SetActive(model->starsToUnlock < 0 && model->pricePrimary > 0);
}

void SongItemView::ShowUnlockedUI() {
    if (lockedGroup) lockedGroup->SetActive(false);
    if (unlockedGroup) unlockedGroup->SetActive(true);
    if (btnPractice) btnPractice->GetNode().SetActive(showPractice);
}

void SongItemView::ShowSongResult() {
    const HighScoreManager& scores = HighScoreManager::Instance();
    const std::int32_t crowns = scores.GetHighScore(model->storeID, ScoreType::Crown);
    if (crowns >= 1)
        SetMarks(crownImages, starImages, crowns);
    else
        SetMarks(starImages, crownImages, scores.GetHighScore(model->storeID, ScoreType::Star));
}

void SongItemView::SetMarks(std::array<ResultMark, 3>& shown, std::array<ResultMark, 3>& hidden, std::int32_t n) {
    const Color on = &shown == &crownImages ? CROWN_ON : MARK_ON;
    for (int i = 0; i < 3; ++i) {
        ResultMark& mark = shown[i];
        mark.isOn = i + 1 <= n;
        if (mark.node) mark.node->SetActive(true);
        if (mark.icon) mark.icon->color = mark.isOn ? on : MARK_OFF;
        if (hidden[i].node) hidden[i].node->SetActive(false);
    }
}

void SongItemView::HideAllMarks() {
    for (int i = 0; i < 3; ++i) {
        if (starImages[i].node) starImages[i].node->SetActive(false);
        if (crownImages[i].node) crownImages[i].node->SetActive(false);
    }
}

void SongItemView::CheckFavoriteSong() {
    if (!favoriteImagesContainer) return;
    // The Favourites tab lists only songs that are neither Hot nor New, so only those offer the hearts
    // (a Hot or New song reaches the song list only through a search).
    const bool offered = showFavorite && model && model->type != SongItemType::Hot && model->type != SongItemType::New;
    favoriteImagesContainer->SetActive(offered);
    if (!offered) return;
    const bool favorite = Contains(ProfileHelper::Instance().ListFavoriteSongs(), model->storeID);
    if (favoriteImages[1]) favoriteImages[1]->SetActive(favorite);
    if (favoriteImages[0]) favoriteImages[0]->SetActive(!favorite);
}

bool SongItemView::IsFavoriteShown() const {
    return favoriteImagesContainer && favoriteImagesContainer->IsActiveInHierarchy() && favoriteImages[1] &&
           favoriteImages[1]->IsActiveSelf();
}

// ---- Buttons ----

void SongItemView::OnSongItemClicked() {
    if (model) OnSongSelected.Emit(model);
}

void SongItemView::OnSongBuyItemClicked() { OnTryToBuySong.Emit(*this); }

void SongItemView::changeFavorite() { OnChangeFavorite.Emit(*this); }

void SongItemView::OnTrySongClicked() {
    if (!model) return;
    Utils::AnalyticsHelper::Instance().LogTrySong(model->name);
    // The row may be gone (its screen closed) by the time the video ends, or stand for another song of
    // a recycled list: the song tried is the one the video was asked for.
    const std::shared_ptr<SongDataModel> tried = model;
    const Utils::VideoUnavailable unavailable =
        Utils::RewardedVideo::Show(GetNode().Id(), [this, tried] { OnSongSelected.Emit(tried); });
    MainMenuController* menu = MainMenuController::Instance();
    if (unavailable == Utils::VideoUnavailable::NoNetwork && menu) menu->ShowPanelErrorNet(this);
    if (unavailable == Utils::VideoUnavailable::NoVideo && menu) menu->ShowPanelNoVideo(this);
}

// ---- Shared actions ----

namespace SongActions {

bool BuySong(SongItemView& row) {
    const std::shared_ptr<SongDataModel>& song = row.Model();
    if (!song) return false;
    ProfileHelper& profile = ProfileHelper::Instance();
    std::vector<std::string>* bought = profile.ListBoughtSongs();
    if (!bought || song->pricePrimary <= 0) return false;
    if (profile.CurrentDiamond() < song->pricePrimary) {
        SceneManager::Instance().OpenNotEnoughDiamonds();
        return false;
    }
    bought->push_back(song->storeID);
    profile.SetCurrentDiamond(profile.CurrentDiamond() - song->pricePrimary);
    Utils::AnalyticsHelper::Instance().LogBuyInGameItem("Song" + song->storeID, 1, song->pricePrimary);
    if (AchievementHelper* achievements = AchievementHelper::TryInstance())
        achievements->LogAchievement("numSongPlayed", 1);
    row.RefreshItemView();
    return true;
}

void ConnectPreviewAndPractice(SongItemView& row, SongPreview* const& preview, PracticeChooser* const& practice,
                               std::vector<Engine::Subscription>& subscriptions) {
    subscriptions.push_back(row.OnHoldStarted.Subscribe([&preview](SongItemView& r) {
        if (preview && r.Model()) preview->Play(*r.Model());
    }));
    subscriptions.push_back(row.OnHoldEnded.Subscribe([&preview](SongItemView&) {
        if (preview) preview->Stop();
    }));
    subscriptions.push_back(row.OnPracticeRequested.Subscribe([&practice](SongItemView& r) {
        if (practice) practice->Open(r.Model());
    }));
}

void ToggleFavorite(SongItemView& row) {
    const std::shared_ptr<SongDataModel>& song = row.Model();
    std::vector<std::string>* favorites = ProfileHelper::Instance().ListFavoriteSongs();
    if (!song || !favorites) return;
    StoreDataModel& store = GameManager::Instance().StoreData();
    const bool marking = row.favoriteImages[0] && row.favoriteImages[0]->IsActiveInHierarchy();
    ProfileHelper::Instance().RequestSave();
    if (marking) {
        favorites->push_back(song->storeID);
        Utils::AnalyticsHelper::Instance().LogFavoriteSong(song->name);
        SongList updated{song};
        updated.insert(updated.end(), store.listFavoriteSong.begin(), store.listFavoriteSong.end());
        store.listFavoriteSong = std::move(updated);
    } else {
        const auto it = std::find(favorites->begin(), favorites->end(), song->storeID);
        if (it != favorites->end()) favorites->erase(it);
        SongList updated;
        for (const auto& entry : store.listFavoriteSong)
            if (entry != song) updated.push_back(entry);
        store.listFavoriteSong = std::move(updated);
    }
    row.RefreshItemView();
}

void ChooseSong(const std::shared_ptr<SongDataModel>& song) {
    auto level = std::make_shared<LevelDataModel>();
    level->songData = song;
    GameManager::Instance().SessionData().currentLevel = std::move(level);
}

}  // namespace SongActions

}  // namespace Kesto::Orvane
