#include "menus/main_menu_controller.h"

#include <algorithm>
#include <string>
#include <vector>

#include "data/message.h"
#include "data/message_bus.h"
#include "data/profile_helper.h"
#include "economy/lives_manager.h"
#include "engine/world.h"
#include "flow/navigation_buttons.h"
#include "menus/menu_art.h"
#include "services/ad_helper.h"
#include "services/adverts.h"
#include "services/adverts_panel_style.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/right_to_left.h"
#include "ui/screen_manager.h"
#include "ui/sprite.h"

namespace Kesto::Orvane {

namespace Style = Utils::PanelStyle;
using Engine::Color;
using Engine::Vec2;
using Utils::MessageBus;
using Utils::MessageBusType;

namespace {

constexpr Color BAR = Color::Rgba8(31, 14, 64, 242);
constexpr Color PILL = Color::Rgba8(18, 8, 40, 220);
constexpr Color HEART = Color::Rgba8(255, 84, 120);
constexpr Color DIAMOND = Color::Rgba8(96, 220, 255);
constexpr Color CROWN = Color::Rgba8(255, 176, 64);
constexpr Color TAB_IDLE = Color::Rgba8(185, 194, 255);

constexpr Vec2 TOP_BAR_PLACE{540.0f, 92.0f};
constexpr Vec2 TOP_BAR_SIZE{1056.0f, 128.0f};
// The countdown sits under the number, beside the heart, which stays whole; the number moves up for it.
constexpr Vec2 LIFE_COUNTDOWN_PLACE{30.0f, 25.0f};
constexpr Vec2 LIFE_COUNTDOWN_SIZE{144.0f, 32.0f};
constexpr Vec2 COUNTER_VALUE_PLACE{30.0f, 0.0f};
constexpr Vec2 COUNTER_VALUE_SIZE{150.0f, 96.0f};
constexpr Vec2 LIFE_VALUE_OVER_COUNTDOWN_PLACE{30.0f, -18.0f};
constexpr Vec2 LIFE_VALUE_OVER_COUNTDOWN_SIZE{150.0f, 52.0f};
constexpr Vec2 BOTTOM_BAR_PLACE{540.0f, 1838.0f};

MenuIcon& AddIcon(Engine::Node& parent, const char* name, MenuIconKind kind, Vec2 position, float size, Color color) {
    Engine::Node& node = parent.AddChild(name);
    node.transform.position = position;
    MenuIcon& icon = node.AddComponent<MenuIcon>();
    icon.kind = kind;
    icon.color = color;
    icon.size = {size, size};
    return icon;
}

// A rounded pill with an icon on its left and a number on its right.
MenuCounter MakeCounter(Engine::Node& bar, const char* name, float x, MenuIconKind kind, Color color) {
    Ui::Sprite& pill = Style::AddCard(bar, name, {x, 0.0f}, {236.0f, 88.0f}, PILL);
    pill.raycastTarget = false;
    MenuCounter counter;
    counter.pulse = &pill.GetNode();
    counter.icon = &AddIcon(pill.GetNode(), "Icon", kind, {-78.0f, 0.0f}, 62.0f, color).GetNode();
    counter.label = &Style::AddText(pill.GetNode(), "Value", COUNTER_VALUE_PLACE, COUNTER_VALUE_SIZE, "0", 46.0f);
    counter.label->shrinkToFit = true;
    pill.GetNode().AddComponent<Ui::MirrorForRightToLeft>();  // the icon first, on the right
    return counter;
}

// On the countdown badge: while it shows, the lives number keeps to the pill's upper half above it.
// Only the height moves, so the right-to-left mirroring of the pill's columns stays as it is.
class LiftValueOverCountdown : public Engine::Component {
public:
    Ui::Label* value = nullptr;

    void OnEnable() override { Place(LIFE_VALUE_OVER_COUNTDOWN_PLACE.y, LIFE_VALUE_OVER_COUNTDOWN_SIZE); }
    void OnDisable() override { Place(COUNTER_VALUE_PLACE.y, COUNTER_VALUE_SIZE); }

private:
    void Place(float y, Vec2 size) {
        if (!value) return;
        value->GetNode().transform.position.y = y;
        value->size = size;
    }
};

struct TabLayout {
    const char* name;
    const char* key;
    MenuIconKind icon;
    Scenes scene;
};
constexpr TabLayout TABS[4] = {
    {"Home", "menu_home", MenuIconKind::Home, Scenes::HomeUI},
    {"Songs", "menu_songs", MenuIconKind::List, Scenes::SongList},
    {"Achievements", "menu_achievements", MenuIconKind::Trophy, Scenes::AchievementListUI},
    {"Settings", "menu_settings", MenuIconKind::Gear, Scenes::SettingUI},
};

// The index of `scene` among the bottom bar's buttons, or -1.
int TabIndexOf(Scenes scene) {
    for (int i = 0; i < 4; ++i)
        if (TABS[i].scene == scene) return i;
    return -1;
}

Engine::Node& MakeNotice(Engine::Node& parent, const char* name, const char* key, MainMenuController& menu,
                         void (MainMenuController::*close)(), Engine::Subscription& closeSubscription) {
    // Compact, so that it finds a place clear of the buttons of the screen shown (ShowNotice).
    const Vec2 size = MainMenuController::NOTICE_SIZE;
    Ui::Sprite& card = Style::AddCard(parent, name, MainMenuController::NOTICE_PLACE, size, Style::CARD_EDGE);
    Engine::Node& node = card.GetNode();
    Ui::Label& text = Style::AddText(node, "Text", {-45.0f, 0.0f}, {size.x - 150.0f, size.y - 30.0f}, "", 36.0f);
    text.wrap = true;
    text.shrinkToFit = true;
    text.SetKey(key);
    Ui::Button& closeButton =
        Style::AddButton(node, "Close", {size.x * 0.5f - 60.0f, 0.0f}, {88.0f, 88.0f}, "X", Style::PINK);
    closeSubscription = closeButton.onClick.Subscribe([&menu, close] { (menu.*close)(); });
    node.SetActive(false);
    return node;
}

}  // namespace

// ---- Building ----

void MainMenuController::Build(Engine::Node& sceneRoot) {
    MainMenuController& menu = sceneRoot.AddComponent<MainMenuController>();
    Engine::Node& root = sceneRoot.AddChild("Menu");
    menu.menuObject = &root;

    // A shade behind the bottom bar so the screen's content fades out under it.
    Engine::Node& shade = root.AddChild("LiveBG");
    shade.transform.position = {540.0f, 1770.0f};
    GradientBackdrop& shadeArt = shade.AddComponent<GradientBackdrop>();
    shadeArt.size = {1080.0f, 300.0f};
    shadeArt.top = Color::Rgba8(11, 6, 28, 0);
    shadeArt.bottom = Color::Rgba8(11, 6, 28, 235);
    menu.liveBG = &shade;

    // Top bar: lives (with the recharge countdown under them), diamonds, stars, crowns.
    Ui::Sprite& top = Style::AddCard(root, "TopBar", TOP_BAR_PLACE, TOP_BAR_SIZE, BAR);
    menu.topBar = &top.GetNode();
    menu.life = MakeCounter(*menu.topBar, "Life", -390.0f, MenuIconKind::Heart, HEART);
    menu.diamond = MakeCounter(*menu.topBar, "Diamond", -130.0f, MenuIconKind::Diamond, DIAMOND);
    MenuCounter stars = MakeCounter(*menu.topBar, "Star", 130.0f, MenuIconKind::Star, Style::GOLD);
    MenuCounter crowns = MakeCounter(*menu.topBar, "Crown", 390.0f, MenuIconKind::Crown, CROWN);
    menu.lbStar = stars.label;
    menu.lbCrown = crowns.label;

    // The lives counter is a button: it opens the lives panel.
    Ui::Button& livesButton = menu.life.pulse->AddComponent<Ui::Button>();
    livesButton.size = {236.0f, 88.0f};
    livesButton.pressScale = 1.0f;
    menu.livesTapSubscription =
        livesButton.onClick.Subscribe([] { SceneManager::Instance().OpenPopup(Scenes::LivesPopup); });

    // The countdown is a badge inside the lives counter, under the number and beside the heart: it never
    // hangs over the counter's edge, nor below the bar onto a screen's tabs or title.
    Ui::Sprite& chip =
        Style::AddCard(*menu.life.pulse, "LifeCountdown", LIFE_COUNTDOWN_PLACE, LIFE_COUNTDOWN_SIZE, Style::PINK);
    chip.raycastTarget = false;
    menu.goLifeCountdown = &chip.GetNode();
    menu.lbLifeCountdown =
        &Style::AddText(chip.GetNode(), "Text", {}, {LIFE_COUNTDOWN_SIZE.x - 12.0f, 30.0f}, "", 26.0f);
    menu.lbLifeCountdown->shrinkToFit = true;
    chip.GetNode().AddComponent<LiftValueOverCountdown>().value = menu.life.label;
    Engine::Node& countdown = menu.topBar->AddChild("CountdownDisplay");
    Utils::LifeCountdownDisplay& display = countdown.AddComponent<Utils::LifeCountdownDisplay>();
    display.label = menu.lbLifeCountdown;
    display.countdownObject = chip.GetNode().Id();
    menu.countdownDisplay = &display;
    chip.GetNode().SetActive(false);

    Ui::Label& spent = Style::AddText(*menu.topBar, "LifeSpent", {-390.0f, 0.0f}, {120.0f, 100.0f}, "-1", 50.0f, HEART);
    menu.lifeSpentMark = &spent.GetNode();
    menu.lifeSpentMark->SetActive(false);

    // Bottom bar: one navigation button per main screen, the current one on a pink marker.
    Ui::Sprite& bottom = Style::AddCard(root, "BottomBar", BOTTOM_BAR_PLACE, {1080.0f, 164.0f}, BAR);
    menu.bottomBar = &bottom.GetNode();
    for (int i = 0; i < 4; ++i) {
        const TabLayout& tab = TABS[i];
        Engine::Node& node = menu.bottomBar->AddChild(tab.name);
        node.transform.position = {-405.0f + 270.0f * static_cast<float>(i), 0.0f};
        SceneNavigationButton& button = node.AddComponent<SceneNavigationButton>();
        button.size = {256.0f, 148.0f};
        button.navigateTo = tab.scene;
        menu.menuButtons[i] = &button;
        Ui::Sprite& marker = Style::AddCard(node, "Marker", {}, {240.0f, 136.0f}, Style::PINK);
        marker.raycastTarget = false;
        marker.GetNode().SetActive(false);
        menu.MenuButtonsToggle[i] = &marker.GetNode();
        AddIcon(node, "Icon", tab.icon, {0.0f, -32.0f}, 60.0f, Color::White());
        // Under the icon, inside the pink marker of the current tab with a margin at its ends: the letters
        // of a script with tall lines (Arabic) and of the largest text size stay on the marker.
        Ui::Label& label = Style::AddText(node, "Label", {0.0f, 33.0f}, {224.0f, 66.0f}, "", 28.0f, TAB_IDLE);
        label.shrinkToFit = true;
        label.SetKey(tab.key);
    }

    // The notices draw above the popups too (a tap in a popup may bring one), below the loading overlay.
    Engine::Node& notices = sceneRoot.GetWorld().Root().AddChild("MenuNotices");
    notices.SetDrawOrder(Ui::ScreenManager::LOADING_ORDER - 100);
    menu.noticeLayer = notices.Id();
    // In a right-to-left language the bars read from the right: the first tab and the lives stand there.
    menu.topBar->AddComponent<Ui::MirrorForRightToLeft>();
    menu.bottomBar->AddComponent<Ui::MirrorForRightToLeft>();

    menu.PanelErrorNet = &MakeNotice(notices, "PanelErrorNet", "notice_no_network", menu,
                                     &MainMenuController::ClosePanelErrorNet, menu.closeSubscriptions[0]);
    menu.PanelNoVideo = &MakeNotice(notices, "PanelNoVideo", "notice_no_video", menu,
                                    &MainMenuController::ClosePanelNoVideo, menu.closeSubscriptions[1]);
}

MainMenuController* MainMenuController::Instance() {
    Engine::World* world = Engine::World::TryCurrent();
    Engine::Node* root = world ? world->SceneRoot(SCENE_NAME) : nullptr;
    return root ? root->GetComponentInChildren<MainMenuController>() : nullptr;
}

// ---- Showing ----

void MainMenuController::OnShown() {
    Utils::AdHelper& ads = Utils::AdHelper::Instance();
    networkSubscription = ads.onNetworkError.Subscribe([this] { ShowPanelErrorNet(); });
    noVideoSubscription = ads.onNoVideo.Subscribe([this] { ShowPanelNoVideo(); });
    OnMenuObjectShown();
}

void MainMenuController::OnHidden() {
    networkSubscription.Reset();
    noVideoSubscription.Reset();
    OnMenuObjectHidden();
}

void MainMenuController::OnMenuObjectShown() {
    if (menuObjectShown) return;
    menuObjectShown = true;
    if (menuObject) menuObject->SetActive(true);
    // The countdown shows the time left at once rather than waiting for the next second's message.
    if (countdownDisplay) {
        const Utils::LivesManager* lives = Utils::LivesManager::TryInstance();
        countdownDisplay->Show(lives && lives->IsCountingDown() ? lives->SecondsRemaining() : 0);
    }
    MessageBus& bus = MessageBus::Instance();
    lifeSubscription = bus.Subscribe(MessageBusType::LifeChanged, *this, &MainMenuController::OnLifeChanged);
    diamondSubscription = bus.Subscribe(MessageBusType::DiamondChanged, *this, &MainMenuController::OnDiamondChanged);
    recordSubscription =
        bus.Subscribe(MessageBusType::UserPlayRecordChanged, *this, &MainMenuController::OnPlayRecordChanged);
    playSubscription = bus.Subscribe(MessageBusType::PlaySongAction, *this, &MainMenuController::OnPlaySong);
    StartRoutine(C_Refresh());
    if (Utils::Advertisements* adverts = Utils::Advertisements::TryInstance(); adverts && adverts->IsBannerOnScreen())
        adverts->HideBanner();
    SceneManager& navigation = SceneManager::Instance();
    navigation.RegisterMenu(*this);
    // The screen on show may have opened before the menu was ready; give it its bars now.
    if (!navigation.LastOpenSceneName.empty()) navigation.SetupMainMenu(navigation.LastOpenSceneName);
}

void MainMenuController::OnMenuObjectHidden() {
    if (!menuObjectShown) return;
    menuObjectShown = false;
    lifeSubscription.Reset();
    diamondSubscription.Reset();
    recordSubscription.Reset();
    playSubscription.Reset();
}

void MainMenuController::Start() {
    if (barsBuilt) return;
    // The first start slides both bars in from outside the screen.
    currentState = MainMenuState::ShowAll;
    SlideTop(true);
    SlideBottom(true);
}

void MainMenuController::OnDestroy() {
    if (SceneManager* navigation = SceneManager::TryInstance()) navigation->UnregisterMenu(*this);
    delayedHide.Kill();
    closeSubscriptions = {};
    if (Engine::Node* notices = GetWorld().Find(noticeLayer)) notices->Destroy();
    PanelErrorNet = PanelNoVideo = nullptr;
}

bool MainMenuController::IsMenuObjectShown() const { return menuObject && menuObject->IsActiveSelf(); }

Engine::Routine MainMenuController::C_Refresh() {
    co_await Engine::NextFrame{};
    ProfileHelper& profile = ProfileHelper::Instance();
    WriteTotals();
    SetCounter(life, profile.CurrentLife(), minMetricLife, false);
    SetCounter(diamond, profile.CurrentDiamond(), minMetricDiamonds, false);
}

void MainMenuController::WriteTotals() {
    const ProfileHelper& profile = ProfileHelper::Instance();
    if (lbStar) lbStar->SetText(std::to_string(profile.TotalStars()));
    if (lbCrown) lbCrown->SetText(std::to_string(profile.TotalCrowns()));
}

// ---- Bars ----

void MainMenuController::SlideTop(bool in) {
    if (!topBar) return;
    if (!tweenTopBar.IsAlive()) {
        topPlace = TOP_BAR_PLACE;
        tweenTopBar = GetWorld()
                          .Tweens()
                          .MoveFrom(*topBar, {topPlace.x, topPlace.y - menubarFloatDistance}, topPlace, SLIDE_SECONDS)
                          .SetEase(Engine::Ease::OutCubic)
                          .SetAutoKill(false);
        barsBuilt = true;
        if (!in) topBar->transform.position = {topPlace.x, topPlace.y - menubarFloatDistance};
    }
    if (in)
        tweenTopBar.PlayForward();
    else
        tweenTopBar.PlayBackwards();
}

void MainMenuController::SlideBottom(bool in) {
    if (!bottomBar) return;
    if (!tweenBottomBar.IsAlive()) {
        bottomPlace = BOTTOM_BAR_PLACE;
        tweenBottomBar =
            GetWorld()
                .Tweens()
                .MoveFrom(*bottomBar, {bottomPlace.x, bottomPlace.y + menubarFloatDistance}, bottomPlace, SLIDE_SECONDS)
                .SetEase(Engine::Ease::OutCubic)
                .SetAutoKill(false);
        barsBuilt = true;
        if (!in) bottomBar->transform.position = {bottomPlace.x, bottomPlace.y + menubarFloatDistance};
    }
    if (in)
        tweenBottomBar.PlayForward();
    else
        tweenBottomBar.PlayBackwards();
}

void MainMenuController::SetMenuState(MainMenuState next) {
    if (next == currentState) return;
    const auto shows = [](MainMenuState s, MainMenuState part) {
        return (static_cast<int>(s) & static_cast<int>(part)) != 0;
    };
    const bool topWas = shows(currentState, MainMenuState::ShowTopBar);
    const bool bottomWas = shows(currentState, MainMenuState::ShowBottomBar);
    const bool topNow = shows(next, MainMenuState::ShowTopBar);
    const bool bottomNow = shows(next, MainMenuState::ShowBottomBar);
    if (next != MainMenuState::HideAll) {
        // A hide still pending from an earlier HideAll would take away the bars asked for now.
        delayedHide.Kill();
        OnMenuObjectShown();
        if (liveBG) liveBG->SetActive(bottomNow);
    }
    if (topNow != topWas) SlideTop(topNow);
    if (bottomNow != bottomWas) SlideBottom(bottomNow);
    currentState = next;
    if (next == MainMenuState::HideAll) {
        if (liveBG) liveBG->SetActive(false);
        delayedHide.Kill();
        delayedHide = GetWorld().Tweens().DelayedCall(GetNode(), HIDE_DELAY, [this] {
            if (menuObject) menuObject->SetActive(false);
            OnMenuObjectHidden();
        });
    }
}

void MainMenuController::ResetToggleMainMenu(Scenes scene) {
    const int marked = TabIndexOf(scene);
    if (marked < 0) return;
    for (int i = 0; i < 4; ++i) {
        if (MenuButtonsToggle[i]) MenuButtonsToggle[i]->SetActive(i == marked);
        if (Ui::Label* label = menuButtons[i] ? menuButtons[i]->GetNode().GetComponentInChildren<Ui::Label>() : nullptr)
            label->color = i == marked ? Color::White() : TAB_IDLE;
    }
}

// ---- Counters ----

void MainMenuController::OnLifeChanged(const Utils::Message&) {
    SetCounter(life, ProfileHelper::Instance().CurrentLife(), minMetricLife, true);
}

void MainMenuController::OnDiamondChanged(const Utils::Message&) {
    SetCounter(diamond, ProfileHelper::Instance().CurrentDiamond(), minMetricDiamonds, true);
}

void MainMenuController::OnPlayRecordChanged(const Utils::Message&) { WriteTotals(); }

void MainMenuController::OnPlaySong(const Utils::Message&) {
    if (!lifeSpentMark || !life.icon) return;
    // "-1" slides down out of the heart and fades away.
    lifeSpent.Kill();
    lifeSpentMark->SetActive(true);
    lifeSpentMark->transform.position = {life.pulse ? life.pulse->transform.position.x : 0.0f, 0.0f};
    lifeSpentMark->alpha = 1.0f;
    Engine::TweenManager& tweens = GetWorld().Tweens();
    Engine::Node& mark = *lifeSpentMark;
    lifeSpent = tweens.Sequence(mark);
    lifeSpent.Append(tweens.Move(mark, {mark.transform.position.x, 90.0f}, 0.8f))
        .Join(tweens.Fade(mark, 0.0f, 0.8f))
        .AppendCallback([&mark] { mark.SetActive(false); });
}

void MainMenuController::SetCounter(MenuCounter& counter, std::int32_t value, std::int32_t threshold,
                                    bool animateGain) {
    if (counter.label) counter.label->SetText(std::to_string(value));
    if (animateGain && value > counter.shown && counter.icon) {
        counter.gain.Kill();
        counter.icon->transform.scale = {1.0f, 1.0f};
        counter.gain = GetWorld()
                           .Tweens()
                           .Scale(*counter.icon, {1.45f, 1.45f}, 0.14f)
                           .SetEase(Engine::Ease::OutQuad)
                           .SetLoops(2, Engine::LoopType::Yoyo);
    }
    counter.shown = value;
    EvaluateWarning(counter, value, threshold);
}

void MainMenuController::EvaluateWarning(MenuCounter& counter, std::int32_t value, std::int32_t threshold) {
    if (!counter.pulse) return;
    Engine::TweenManager& tweens = GetWorld().Tweens();
    if (value <= threshold) {
        if (counter.warned && counter.warning.IsAlive()) return;
        counter.warning.Kill();
        counter.pulse->transform.scale = {1.0f, 1.0f};
        counter.warning = tweens.Scale(*counter.pulse, {1.12f, 1.12f}, 0.45f)
                              .SetEase(Engine::Ease::InOutSine)
                              .SetLoops(-1, Engine::LoopType::Yoyo);
        counter.warned = true;
    } else if (counter.warned) {
        // The pulse settles back to rest instead of stopping mid-beat.
        counter.warning.Kill();
        tweens.Scale(*counter.pulse, {1.0f, 1.0f}, 0.2f).SetEase(Engine::Ease::OutQuad);
        counter.warned = false;
    }
}

// ---- Notices ----

Engine::Routine MainMenuController::C_HideNotice(Engine::NodeId notice) {
    co_await Engine::Wait{NOTICE_SECONDS};
    if (Engine::World* world = Engine::World::TryCurrent())
        if (Engine::Node* node = world->Find(notice)) node->SetActive(false);
}

Engine::Routine MainMenuController::DisablePanelErrorNet() {
    return C_HideNotice(PanelErrorNet ? PanelErrorNet->Id() : Engine::NodeId{});
}

Engine::Routine MainMenuController::DisablePanelNoVideo() {
    return C_HideNotice(PanelNoVideo ? PanelNoVideo->Id() : Engine::NodeId{});
}

Vec2 MainMenuController::ClearSpot(Vec2 size, Vec2 preferred, const std::vector<Engine::Rect>& buttons) {
    constexpr float WIDTH = 1080.0f, HEIGHT = 1920.0f, MARGIN = 10.0f, STEP = 10.0f;
    const float lowest = size.y * 0.5f, highest = HEIGHT - size.y * 0.5f;
    const float xs[] = {preferred.x, WIDTH - MARGIN - size.x * 0.5f, MARGIN + size.x * 0.5f};
    const auto covered = [&](Vec2 at) {
        const Engine::Rect spot{at.x - size.x * 0.5f, at.y - size.y * 0.5f, size.x, size.y};
        float area = 0.0f;
        for (const Engine::Rect& b : buttons) {
            const float w = std::min(spot.Right(), b.Right()) - std::max(spot.Left(), b.Left());
            const float h = std::min(spot.Top(), b.Top()) - std::max(spot.Bottom(), b.Bottom());
            if (w > 0.0f && h > 0.0f) area += w * h;
        }
        return area;
    };
    Vec2 best{preferred.x, std::clamp(preferred.y, lowest, highest)};
    float bestArea = covered(best);
    // Centred first, then against either edge; for each, outward from the preferred height a step at a
    // time, both ways.
    for (const float x : xs) {
        for (float d = 0.0f; preferred.y - d >= lowest || preferred.y + d <= highest; d += STEP) {
            for (const float y : {preferred.y + d, preferred.y - d}) {
                if (y < lowest || y > highest) continue;
                const float area = covered({x, y});
                if (area < bestArea) {
                    best = {x, y};
                    bestArea = area;
                }
                if (bestArea <= 0.0f) return best;
            }
        }
    }
    return best;
}

namespace {

// The shown, working buttons of the world outside `skip`, where a player would tap.
void CollectButtons(const Engine::Node& node, const Engine::Node& skip, std::vector<Engine::Rect>& out) {
    if (&node == &skip || !node.IsActiveSelf()) return;
    if (const auto* button = node.GetComponent<Ui::Button>(); button && button->IsInteractable())
        out.push_back(button->WorldRect());
    for (const auto& child : node.Children()) CollectButtons(*child, skip, out);
}

}  // namespace

void MainMenuController::ShowNotice(Engine::Node* notice, Engine::Component* caller) {
    if (!notice) return;
    // Clear of the buttons of the screen shown (and of the bars), so the notice hides none of them.
    std::vector<Engine::Rect> buttons;
    CollectButtons(GetWorld().Root(), *notice, buttons);
    notice->transform.position = ClearSpot(NOTICE_SIZE, NOTICE_PLACE, buttons);
    notice->SetActive(true);
    Engine::Component& runner = caller ? *caller : static_cast<Engine::Component&>(*this);
    runner.StartRoutine(C_HideNotice(notice->Id()));
}

void MainMenuController::ShowPanelErrorNet(Engine::Component* caller) { ShowNotice(PanelErrorNet, caller); }
void MainMenuController::ShowPanelNoVideo(Engine::Component* caller) { ShowNotice(PanelNoVideo, caller); }

void MainMenuController::ClosePanelErrorNet() {
    if (PanelErrorNet) PanelErrorNet->SetActive(false);
}

void MainMenuController::ClosePanelNoVideo() {
    if (PanelNoVideo) PanelNoVideo->SetActive(false);
}

}  // namespace Kesto::Orvane
