/*
 * Builds the theme picker popup and runs its scrolling strip. OpenThemeCarousel creates one slot
 * for each entry of THEME_NEEDS_VIDEO and wires its fish-eye view and item view to one shared
 * ThemeCarousel. From then on the carousel moves the strip: Start jumps to the theme in play, and
 * LateUpdate turns the end of a drag into a timed move to the nearest slot. The end of a move runs
 * FinishCenter, where the item views do their checks and apply steps. The item list holds plain
 * pointers to components on the slots, so OnDestroy empties it, and ThemeManager holds the shared
 * item.
 */
#include "economy/theme_carousel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "data/game_manager.h"
#include "economy/lives_popup_style.h"
#include "economy/theme_fish_eye.h"
#include "economy/theme_item_view.h"
#include "engine/graphics.h"
#include "engine/resources.h"
#include "engine/routine.h"
#include "engine/world.h"
#include "services/adverts.h"
#include "services/rewarded_video.h"
#include "services/video_button_state.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/panel.h"
#include "ui/right_to_left.h"
#include "ui/scroll_view.h"
#include "ui/sprite.h"

using Engine::Color;
using Engine::Vec2;
namespace EconomyUi = Kesto::Orvane::EconomyUi;

namespace {

constexpr float SCREEN_W = 1080.0f;
constexpr float CARD_W_PANEL = 1000.0f;          // the carousel's panel
constexpr float STRIP_W = CARD_W_PANEL - 40.0f;  // the strip, clipped inside the panel
constexpr float STRIP_Y = 900.0f;
constexpr float STRIP_H = 760.0f;
constexpr float CARD_W = 250.0f;  // an item's card at full size (a 270 cell with its gap)
constexpr float CARD_H = 440.0f;
constexpr Color VIDEO_FACE = Color::Rgba8(226, 104, 28);

// The three callbacks are filled by position: network present, video ready, play. The first is
// false only for NoNetwork, so having a connection but no video to play gives true, then false,
// and the two cases can be told apart.
ThemeVideoSource GameVideos() {
    using Kesto::Utils::VideoUnavailable;
    namespace RewardedVideo = Kesto::Utils::RewardedVideo;
    return {[] { return RewardedVideo::Unavailable() != VideoUnavailable::NoNetwork; },
            [] { return RewardedVideo::Unavailable() == VideoUnavailable::None; },
            [](std::function<void(bool)> onFinished) { RewardedVideo::Play(std::move(onFinished)); }};
}

// Gives an empty TextureInfo when the world has no graphics or the path resolves to no file, so
// the popup can still be built without textures.
Engine::TextureInfo ThemeTexture(Engine::World& world, const std::string& path) {
    Engine::IGraphics* graphics = world.Graphics();
    if (!graphics) return {};
    const auto file = world.GetResources().FilePath(path);
    return file ? graphics->LoadTexture(*file) : Engine::TextureInfo{};
}

// Does nothing when the button has no "Caption" child or that child has no label.
void SetKey(Ui::Button& button, const char* key) {
    if (Engine::Node* caption = button.GetNode().Find("Caption"))
        if (auto* label = caption->GetComponent<Ui::Label>()) label->SetKey(key);
}

// A notice card with a message and a close button; hidden until shown.
Engine::Node& AddNotice(Engine::Node& parent, std::string name, const char* key, ThemeCarousel& carousel,
                        void (ThemeCarousel::*close)()) {
    Engine::Node& holder = parent.AddChild(std::move(name));
    const Vec2 size{820.0f, 420.0f};
    Engine::Node& card = EconomyUi::AddCard(holder, size, "");
    if (Engine::Node* title = card.Find("Title"))
        if (auto* label = title->GetComponent<Ui::Label>()) label->SetKey("themes_title");
    EconomyUi::AddLabel(card, "Message", {0.0f, 20.0f}, {size.x - 100.0f, 200.0f}, "", 44.0f).SetKey(key);
    Ui::Button& closeButton = EconomyUi::AddCloseButton(card, size);
    // The button is placed for left-to-right first, then mirrored about the card's centre by
    // negating x.
    if (Ui::RightToLeft()) closeButton.GetNode().transform.position.x = -closeButton.GetNode().transform.position.x;
    // The handler refers to the carousel directly, so its subscription is kept in the carousel's
    // own clicks, which OnDestroy clears.
    carousel.clicks.push_back(closeButton.onClick.Subscribe([&carousel, close] { (carousel.*close)(); }));
    holder.SetActive(false);
    return holder;
}

}  // namespace

// ---- ThemeCarousel --------------------------------------------------------------------------------

void ThemeCarousel::Awake() {
    // A source set before Awake is kept as long as it has a show callback; without one, the whole
    // source is replaced by the game's.
    if (!videos.show) videos = GameVideos();
}

void ThemeCarousel::Start() {
    // Opens on the theme applied to play, already in the middle.
    if (ThemeManager* themes = ThemeManager::TryInstance(); themes && scroll)
        for (ThemeFishEyeView* item : items)
            if (item->themeItemView && item->themeItemView->themeIndex == themes->idTheme)
                scroll->SetScrollOffset(
                    {std::clamp(scroll->ScrollOffset().x + OffsetOf(*item), 0.0f, scroll->MaxOffset().x),
                     scroll->ScrollOffset().y});
    // The strip already rests on this item, so the move usually covers no distance. It still runs
    // its full time and ends in FinishCenter, which is how the opening item gets its first check
    // and apply.
    if (ThemeFishEyeView* nearest = CenteredItem()) {
        Share(nearest->themeItemView);
        CenterOn(*nearest);
    }
}

void ThemeCarousel::OnDestroy() {
    // The items may already be gone (children go first); each clears the shared item itself.
    clicks.clear();
    items.clear();
}

// Signed distance from the middle of the visible strip to the item, in content coordinates;
// positive means the item lies to the right. With the strip 960 wide and unscrolled, a slot at x
// 1020 gives 1020 - 480 = 540, which is also how far to scroll to centre it. A missing node or
// scroll view gives 0, the same as a centred item.
float ThemeCarousel::OffsetOf(const ThemeFishEyeView& item) const {
    const Engine::Node* node = GetWorld().Find(item.myTrans);
    if (!node || !scroll) return 0.0f;
    return node->transform.position.x - (scroll->ScrollOffset().x + scroll->size.x * 0.5f);
}

// On equal distances the earlier item in the list wins, because the comparison is strict. Null
// only when no item gives a finite distance, as with an empty list.
ThemeFishEyeView* ThemeCarousel::CenteredItem() const {
    ThemeFishEyeView* best = nullptr;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (ThemeFishEyeView* item : items) {
        const float d = std::abs(OffsetOf(*item));
        if (d < bestDistance) {
            bestDistance = d;
            best = item;
        }
    }
    return best;
}

ThemeItemView* ThemeCarousel::ItemForTheme(int themeIndex) const {
    for (ThemeFishEyeView* item : items)
        if (item->themeItemView && item->themeItemView->themeIndex == themeIndex) return item->themeItemView;
    return nullptr;
}

// Only records the move; LateUpdate carries it out. Calling it during a move starts again from the
// present offset with the full time, so the strip doesn't jump. The clamp keeps the target within
// the scroll range.
void ThemeCarousel::CenterOn(ThemeFishEyeView& item) {
    if (!scroll) return;
    from = scroll->ScrollOffset().x;
    to = std::clamp(from + OffsetOf(item), 0.0f, scroll->MaxOffset().x);
    elapsed = 0.0f;
    moving = true;
}

void ThemeCarousel::LateUpdate(float) {
    if (!scroll) return;
    const bool dragging = scroll->IsDragging();
    // The finger takes over from a running move, which is dropped without reaching FinishCenter.
    if (dragging) moving = false;
    // True only in the frame where a drag has just ended, which needs wasDragging to still hold
    // the previous frame's value. It must therefore be updated after this test.
    if (wasDragging && !dragging)
        if (ThemeFishEyeView* nearest = CenteredItem()) CenterOn(*nearest);
    wasDragging = dragging;
    if (!moving) return;
    // Unscaled time keeps the strip moving while the game's time scale is zero.
    elapsed += GetWorld().GetTime().UnscaledDeltaTime();
    const float t = std::clamp(elapsed / CENTER_SECONDS, 0.0f, 1.0f);
    // Quadratic ease-out: fast at first, slowing to a stop. Halfway through the time, t = 0.5
    // gives 1 - 0.25 = 0.75 of the distance.
    const float eased = 1.0f - (1.0f - t) * (1.0f - t);
    scroll->SetScrollOffset({from + (to - from) * eased, scroll->ScrollOffset().y});
    if (t >= 1.0f) {
        // Must be cleared before FinishCenter, which reads a set flag as a sign that one of its
        // checks has begun a new move.
        moving = false;
        FinishCenter();
    }
}

void ThemeCarousel::FinishCenter() {
    for (ThemeFishEyeView* item : items) item->UpdateSize();
    // The checks run over the whole list before any apply step, since a single check can start
    // another move and put off applying for all items.
    for (ThemeFishEyeView* item : items)
        if (item->themeItemView) item->themeItemView->FinishCenterCheck();
    if (moving) return;  // the first-show check asked for another move; its end applies
    for (ThemeFishEyeView* item : items)
        if (item->themeItemView) item->themeItemView->FinishCenterApply();
    // A video theme whose window ran out while it was applied locks once another theme is applied.
    for (ThemeFishEyeView* item : items)
        if (item->themeItemView && item->themeItemView->adsBlock) item->themeItemView->ResetUI();
}

void ThemeCarousel::AfterApply() {
    // A separate pass, so that the loop below reads adsBlock only after each item has had its
    // check.
    for (ThemeFishEyeView* item : items)
        if (item->themeItemView) item->themeItemView->CheckOneVideoTheme();
    for (ThemeFishEyeView* item : items) {
        ThemeItemView* view = item->themeItemView;
        if (!view) continue;
        if (view->adsBlock)
            view->ResetUI();
        else
            view->SetUnlock();
    }
}

// A non-null item becomes the shared one. Null withdraws it, but only if the shared item belongs
// to this carousel, so one set from elsewhere stays.
void ThemeCarousel::Share(ThemeItemView* item) {
    ThemeManager* manager = ThemeManager::TryInstance();
    if (!manager) return;
    if (item) {
        manager->sharedThemeItem = item;
        return;
    }
    for (ThemeFishEyeView* own : items)
        if (own->themeItemView && manager->sharedThemeItem == own->themeItemView) manager->sharedThemeItem = nullptr;
}

void ThemeCarousel::ShowPanel(Engine::NodeId panel) {
    if (Engine::Node* node = GetWorld().Find(panel)) node->SetActive(true);
    panelRoutine = StartRoutine(HidePanelAfter(panel, PANEL_SECONDS));
}

// Takes the panel's id and looks it up again after the wait, because the node may have been
// destroyed meanwhile. The wait is in real time, so a paused game doesn't hold the notice open.
Engine::Routine ThemeCarousel::HidePanelAfter(Engine::NodeId panel, float seconds) {
    co_await Engine::WaitRealtime{seconds};
    if (Engine::Node* node = GetWorld().Find(panel)) node->SetActive(false);
}

void ThemeCarousel::CloseVideoPanel() {
    if (Engine::Node* node = GetWorld().Find(panelNoVideo)) node->SetActive(false);
}

void ThemeCarousel::CloseNetworkPanel() {
    if (Engine::Node* node = GetWorld().Find(panelNoNetwork)) node->SetActive(false);
}

// ---- building ---------------------------------------------------------------------------------------

Engine::Node& OpenThemeCarousel(Engine::Node& parent) {
    Engine::World& world = parent.GetWorld();
    Engine::Node& root = parent.AddChild("ThemeCarousel");
    root.renderLayer = 0;
    root.AddComponent<Ui::Shield>().color = Color{0.02f, 0.01f, 0.06f, 0.72f};

    // The dark purple card behind the strip, with the title ribbon and a close button.
    const Vec2 cardSize{CARD_W_PANEL, STRIP_H + 240.0f};
    Engine::Node& card = EconomyUi::AddCard(root, cardSize, "");
    card.transform.position = {SCREEN_W * 0.5f, STRIP_Y};
    if (Engine::Node* title = card.Find("Title"))
        if (auto* label = title->GetComponent<Ui::Label>()) label->SetKey("themes_title");
    Ui::Button& close = EconomyUi::AddCloseButton(card, cardSize);
    // In a right-to-left language the strip runs from the right: theme 1 at its right end, the next
    // themes to its left (a swipe to the right brings them in), and the close button at the title's left.
    const bool rightToLeft = Ui::RightToLeft();
    if (rightToLeft) close.GetNode().transform.position.x = -close.GetNode().transform.position.x;

    ThemeCarousel& carousel = root.AddComponent<ThemeCarousel>();
    // The close handler keeps the root's id and looks it up at the click, so a root that is
    // already gone is simply not found.
    Engine::NodeId rootId = root.Id();
    carousel.clicks.push_back(close.onClick.Subscribe([&world, rootId] {
        if (Engine::Node* node = world.Find(rootId)) node->Destroy();
    }));

    Engine::Node& viewport = root.AddChild("Strip");
    // With pivot {0, 0} this is the strip's corner, not its centre: x = (1080 - 960) / 2 = 60 and
    // y = 900 - 380 - 30 = 490, so the strip covers 60 to 1020 across and 490 to 1250 down.
    viewport.transform.position = {(SCREEN_W - STRIP_W) * 0.5f, STRIP_Y - STRIP_H * 0.5f - 30.0f};
    Ui::ScrollView& scroll = viewport.AddComponent<Ui::ScrollView>();
    scroll.horizontal = true;
    scroll.vertical = false;
    scroll.pivot = {0.0f, 0.0f};
    scroll.size = {STRIP_W, STRIP_H};
    Engine::Node& content = viewport.AddChild("Content");
    scroll.SetContent(content);
    carousel.scroll = &scroll;

    ThemeManager& themes = ThemeManager::Instance();
    const float cell = 270.0f;
    const int count = static_cast<int>(THEME_NEEDS_VIDEO.size());
    // Leaves half a strip of room beyond the first and last slots, so that both can reach the
    // middle. With five themes the width is 960 + 270 x 4 = 2040; the last slot sits at 480 + 1080
    // = 1560 and is centred at offset 1080, the end of the range.
    scroll.contentSize = {STRIP_W + cell * (count - 1), STRIP_H};
    for (int i = 0; i < count; ++i) {
        Engine::Node& slot = content.AddChild("Theme" + std::to_string(i + 1));
        const float along = STRIP_W * 0.5f + cell * i;
        // Right-to-left mirrors the position within the content: with five themes, theme 1 moves
        // from 480 to 2040 - 480 = 1560 and theme 2 to 1290. The list order stays the same, so
        // item indexes still match theme indexes.
        slot.transform.position = {rightToLeft ? scroll.contentSize.x - along : along, STRIP_H * 0.5f};
        slot.SetActive(false);  // shown (and so initialised) once its item is configured
        Engine::Node& face = slot.AddChild("Face");
        // The item's card: the theme's first background with its start tile on top.
        EconomyUi::AddShape(face, "Edge", EconomyUi::Shape::Rounded, {}, {CARD_W + 10.0f, CARD_H + 10.0f},
                            EconomyUi::CARD_EDGE);
        const ThemeResourcePaths paths = ThemeResourcesFor(i);
        Ui::Sprite& bg = face.AddChild("Background").AddComponent<Ui::Sprite>();
        bg.size = {CARD_W, CARD_H};
        bg.SetTexture(ThemeTexture(world, paths.bgs[0]));
        Ui::Sprite& tile = face.AddChild("Tile").AddComponent<Ui::Sprite>();
        tile.GetNode().transform.position = {0.0f, -40.0f};
        tile.size = {CARD_W * 0.5f, CARD_W * 0.88f};
        tile.SetTexture(ThemeTexture(world, paths.tiles[THEME_TILE_SPRITES.size() - 1]));
        EconomyUi::AddLabel(face, "Number", {0.0f, -CARD_H * 0.5f + 40.0f}, {CARD_W, 60.0f}, std::to_string(i + 1),
                            40.0f, EconomyUi::SOFT_TEXT);
        Ui::Button& tap = face.AddComponent<Ui::Button>();
        tap.size = {CARD_W, CARD_H};
        // A factor of 1 leaves the card's scale alone on a press; this same node is handed to the
        // fish-eye view below as myWidget.
        tap.pressScale = 1.0f;

        // The buttons hang under the card but keep their size while the card shrinks off the centre, so
        // their captions stay as laid out.
        const Vec2 buttonSize{CARD_W - 10.0f, 96.0f};
        const Vec2 buttonAt{0.0f, CARD_H * 0.5f + 80.0f};
        // The three buttons share one place under the card, and the item's state decides which is
        // active.
        Ui::Button& selected = EconomyUi::AddButton(slot, "Selected", buttonAt, buttonSize, "", EconomyUi::GREEN);
        SetKey(selected, "theme_selected");
        Ui::Button& select = EconomyUi::AddButton(slot, "Select", buttonAt, buttonSize, "", EconomyUi::PINK);
        SetKey(select, "theme_select");
        // The video button's longer caption goes on two lines, white on a deep orange.
        const Vec2 adsSize{buttonSize.x, 124.0f};
        // Shifted down by half the extra height so that the top edges line up: 300 + 14 - 62 =
        // 252, the same as 300 - 48 for the other buttons.
        Ui::Button& ads = EconomyUi::AddButton(slot, "Ads", {0.0f, buttonAt.y + (adsSize.y - buttonSize.y) * 0.5f},
                                               adsSize, "", VIDEO_FACE);
        if (Ui::Label* caption = EconomyUi::ChildLabel(ads.GetNode(), "Caption")) {
            caption->wrap = true;
            caption->fontSize = 34.0f;
            caption->minFontSize = 22.0f;
            caption->size = {adsSize.x - 24.0f, adsSize.y - 20.0f};
        }
        SetKey(ads, "theme_watch_video");
        Kesto::Utils::VideoButtonState::Attach(ads);

        ThemeFishEyeView& fishEye = slot.AddComponent<ThemeFishEyeView>();
        ThemeItemView& item = slot.AddComponent<ThemeItemView>();
        item.themeIndex = i;
        item.adsBlock = THEME_NEEDS_VIDEO[static_cast<std::size_t>(i)];
        item.themeManager = &themes;
        item.carousel = &carousel;
        item.fishEye = &fishEye;
        item.btnSelected = selected.GetNode().Id();
        item.btnSelect = select.GetNode().Id();
        item.btnAds = ads.GetNode().Id();
        // Until the item's state is known: a video theme offers its video, a free one its select button.
        selected.GetNode().SetActive(false);
        select.GetNode().SetActive(!item.adsBlock);
        ads.GetNode().SetActive(item.adsBlock);
        fishEye.myPanel = viewport.Id();
        // Distances are measured on the slot, a direct child of the content, so its x is already
        // in the coordinates OffsetOf expects. The face is the part passed for resizing.
        fishEye.myTrans = slot.Id();
        fishEye.myWidget = face.Id();
        fishEye.center = &carousel;
        fishEye.themeItemView = &item;
        fishEye.cellWidth = cell;
        carousel.items.push_back(&fishEye);

        // Tapping the card selects the theme, while the buttons under it apply it or go through
        // the video. The handlers refer to the item directly, and their subscriptions are dropped
        // with the carousel's clicks.
        carousel.clicks.push_back(tap.onClick.Subscribe([&item] { item.SelectTheme(); }));
        carousel.clicks.push_back(select.onClick.Subscribe([&item] { item.ApplyTheme(); }));
        carousel.clicks.push_back(ads.onClick.Subscribe([&item] { item.ChangeTheme(); }));
        // Keep this last in the loop: the components start with their ids, links and place in the
        // carousel's list already set.
        slot.SetActive(true);
    }

    // The notices need the carousel to exist, as their close handlers go into its clicks. Their
    // ids are what ShowPanel and the two close methods look up.
    carousel.panelNoVideo =
        AddNotice(root, "NoVideo", "notice_no_video", carousel, &ThemeCarousel::CloseVideoPanel).Id();
    carousel.panelNoNetwork =
        AddNotice(root, "NoNetwork", "notice_no_internet", carousel, &ThemeCarousel::CloseNetworkPanel).Id();
    return root;
}

Engine::Node& OpenThemeCarousel(Engine::World& world) { return OpenThemeCarousel(world.Root()); }
