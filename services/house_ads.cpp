#include "services/house_ads.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/log.h"
#include "engine/world.h"
#include "services/adverts_panel_style.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/localization.h"
#include "ui/panel.h"
#include "ui/right_to_left.h"

namespace Kesto::Utils {

namespace Style = PanelStyle;

namespace {

constexpr const char* NOT_INITIALISED = "not initialised";
constexpr const char* NO_FILL = "no advert to show";
constexpr Engine::Color TILE_COLORS[4] = {Engine::Color::Rgba8(120, 140, 255), Engine::Color::Rgba8(170, 120, 255),
                                          Engine::Color::Rgba8(255, 110, 180), Engine::Color::Rgba8(255, 150, 120)};

// Four columns of tiles, the picture of every house advert.
void AddTiles(Engine::Node& parent, Engine::Vec2 centre, float width, float height) {
    Engine::Node& art = parent.AddChild("Tiles");
    art.transform.position = centre;
    const float column = width / 4.0f;
    for (int i = 0; i < 4; ++i) {
        const float length = height * (0.35f + 0.12f * static_cast<float>((i * 5) % 4));
        const float y = -height * 0.5f + length * 0.5f + height * 0.1f * static_cast<float>((i * 3) % 4);
        Style::AddCard(art, "Tile" + std::to_string(i), {(static_cast<float>(i) - 1.5f) * column, y},
                       {column * 0.78f, length}, TILE_COLORS[i]);
    }
}

}  // namespace

void HouseAds::Init(const std::string& key, AdFormat format) {
    appKey = key;
    switch (format) {
        case AdFormat::Banner: initBanner = true; break;
        case AdFormat::Interstitial: initInterstitial = true; break;
        case AdFormat::RewardedVideo:
            if (!initRewarded && rewarded == Slot::Empty) {
                rewarded = Slot::Loading;
                rewardedLeft = loadSeconds;
            }
            initRewarded = true;
            break;
    }
}

bool HouseAds::IsInitialized(AdFormat format) const {
    switch (format) {
        case AdFormat::Banner: return initBanner;
        case AdFormat::Interstitial: return initInterstitial;
        case AdFormat::RewardedVideo: return initRewarded;
    }
    return false;
}

void HouseAds::OnApplicationPause(bool value) { paused = value; }

std::string HouseAds::MetaData(const std::string& key) const {
    const auto it = metaData.find(key);
    return it == metaData.end() ? std::string() : it->second;
}

// ---- banner ----

void HouseAds::LoadBanner(BannerType, BannerPosition position, const std::string&) {
    if (!initBanner) {
        Post([this] { events.bannerLoadFailed.Emit(NOT_INITIALISED); });
        return;
    }
    bannerPosition = position;
    banner = Slot::Loading;
    bannerLeft = loadSeconds;
}

void HouseAds::DestroyBanner() {
    banner = Slot::Empty;
    if (Engine::Node* node = GetWorld().Find(bannerNode)) node->Destroy();
    bannerNode = {};
}

bool HouseAds::IsBannerShown() const { return GetWorld().Find(bannerNode) != nullptr; }

void HouseAds::BuildBanner() {
    if (Engine::Node* old = GetWorld().Find(bannerNode)) old->Destroy();
    Engine::Node& node = GetWorld().Root().AddChild("HouseBanner");
    node.SetDrawOrder(BANNER_ORDER);
    const float y = bannerPosition == BannerPosition::TOP ? 84.0f : 1920.0f - 84.0f;
    Ui::Sprite& strip = Style::AddCard(node, "Strip", {540.0f, y}, {1040.0f, 152.0f});
    Engine::Node& s = strip.GetNode();
    AddTiles(s, {-410.0f, 0.0f}, 190.0f, 120.0f);
    Ui::Label& title = Style::AddText(s, "Title", {40.0f, -22.0f}, {640.0f, 56.0f}, "", 40.0f);
    title.SetKey("house_banner_title");
    title.align = Engine::TextAlign::Left;
    Ui::Label& line = Style::AddText(s, "Line", {40.0f, 30.0f}, {640.0f, 44.0f}, "", 30.0f, Style::SUBTEXT);
    line.SetKey("house_banner_line");
    line.align = Engine::TextAlign::Left;
    Ui::Button& play = Style::AddButton(s, "Play", {420.0f, 0.0f}, {170.0f, 90.0f}, "");
    Style::SetCaptionKey(play, "common_play");
    bannerClickSubscription = play.onClick.Subscribe([this] { events.bannerClicked.Emit(); });
    s.AddComponent<Ui::MirrorForRightToLeft>();  // the picture on the right and Play at the left in Arabic
    bannerNode = node.Id();
}

// ---- interstitial ----

void HouseAds::LoadInterstitial() {
    if (!initInterstitial) {
        Post([this] { events.interstitialLoadFailed.Emit(NOT_INITIALISED); });
        return;
    }
    if (interstitial != Slot::Empty) return;  // loading or ready already
    interstitial = Slot::Loading;
    interstitialLeft = loadSeconds;
}

void HouseAds::ShowInterstitial(const std::string& placement) {
    if (interstitial != Slot::Ready || showing != Showing::None) {
        Post([this] { events.interstitialShowFailed.Emit(NO_FILL); });
        return;
    }
    interstitial = Slot::Empty;
    showing = Showing::Interstitial;
    placementShown = placement;
    panelElapsed = 0.0f;
    BuildInterstitial();
    Post([this] {
        events.interstitialOpened.Emit();
        events.interstitialShown.Emit();
    });
}

void HouseAds::BuildInterstitial() {
    Engine::Node& node = GetWorld().Root().AddChild("HouseInterstitial");
    node.SetDrawOrder(PANEL_ORDER);
    Style::AddDim(node);
    Ui::Sprite& card = Style::AddCard(node, "Card", {540.0f, 960.0f}, {940.0f, 1500.0f});
    Engine::Node& c = card.GetNode();
    AddTiles(c, {0.0f, -280.0f}, 640.0f, 620.0f);
    Style::AddText(c, "Title", {0.0f, 150.0f}, {820.0f, 110.0f}, "", 76.0f).SetKey("house_title");
    Style::AddText(c, "Line", {0.0f, 250.0f}, {820.0f, 120.0f}, "", 42.0f, Style::SUBTEXT).SetKey("house_line");
    // Either button leaves the advert once it may be closed.
    keepPlayingButton = &Style::AddButton(c, "Play", {0.0f, 520.0f}, {520.0f, 140.0f}, "");
    Style::SetCaptionKey(*keepPlayingButton, "house_keep_playing");
    keepPlayingSubscription = keepPlayingButton->onClick.Subscribe([this] { ClosePanel(); });
    closeButton = &Style::AddButton(c, "Close", {390.0f, -670.0f}, {110.0f, 110.0f}, "", Style::MUTED);
    closeLabel = closeButton->GetNode().GetComponentInChildren<Ui::Label>();
    closeSubscription = closeButton->onClick.Subscribe([this] { ClosePanel(); });
    panel = node.Id();
    UpdatePanel();
}

// ---- rewarded video ----

void HouseAds::ShowRewardedVideo(const std::string& placement) {
    if (rewarded != Slot::Ready || showing != Showing::None) {
        Post([this] { events.rewardedShowFailed.Emit(NO_FILL); });
        return;
    }
    rewarded = Slot::Empty;
    showing = Showing::Video;
    placementShown = placement;
    panelElapsed = 0.0f;
    videoEnded = false;
    BuildVideo();
    Post([this] {
        events.rewardedAvailabilityChanged.Emit(false);
        events.rewardedOpened.Emit();
        events.rewardedStarted.Emit();
    });
}

void HouseAds::BuildVideo() {
    Engine::Node& node = GetWorld().Root().AddChild("HouseVideo");
    node.SetDrawOrder(PANEL_ORDER);
    Style::AddDim(node, Engine::Color::Rgba8(4, 2, 12, 240));
    Ui::Sprite& card = Style::AddCard(node, "Card", {540.0f, 960.0f}, {940.0f, 1500.0f});
    Engine::Node& c = card.GetNode();
    Style::AddText(c, "Title", {0.0f, -600.0f}, {760.0f, 90.0f}, "", 56.0f).SetKey("house_video_title");
    AddTiles(c, {0.0f, -150.0f}, 700.0f, 700.0f);
    videoTiles = c.Find("Tiles")->Id();
    Style::AddText(c, "Line", {0.0f, 290.0f}, {820.0f, 80.0f}, "", 42.0f, Style::SUBTEXT).SetKey("house_video_line");
    countdownLabel = &Style::AddText(c, "Countdown", {0.0f, 400.0f}, {820.0f, 90.0f}, "", 52.0f, Style::GOLD);
    Engine::Node& barNode = c.AddChild("Progress");
    barNode.transform.position = {0.0f, 490.0f};
    progress = &barNode.AddComponent<Ui::ProgressBar>();
    progress->size = {760.0f, 24.0f};
    progress->background.color = Style::MUTED;
    progress->foreground.color = Style::PINK;
    progress->SetValue(0.0f);
    closeButton = &Style::AddButton(c, "Close", {0.0f, 620.0f}, {420.0f, 120.0f}, "", Style::MUTED);
    Style::SetCaptionKey(*closeButton, "common_close");
    closeLabel = closeButton->GetNode().GetComponentInChildren<Ui::Label>();
    closeSubscription = closeButton->onClick.Subscribe([this] { ClosePanel(); });
    panel = node.Id();
    UpdatePanel();
}

// ---- the panel on screen ----

bool HouseAds::CanClosePanel() const {
    if (showing == Showing::Interstitial) return panelElapsed >= interstitialCloseDelay;
    return showing == Showing::Video;  // a video can always be left, its reward only comes at the end
}

float HouseAds::VideoSecondsLeft() const {
    if (showing != Showing::Video || videoEnded) return 0.0f;
    return std::max(0.0f, videoSeconds - panelElapsed);
}

void HouseAds::ClosePanel() {
    if (!CanClosePanel()) return;
    const Showing was = showing;
    RemovePanel();
    if (was == Showing::Interstitial) {
        Post([this] { events.interstitialClosed.Emit(); });
    } else {
        Post([this] { events.rewardedClosed.Emit(); });
        rewarded = Slot::Loading;  // the next video loads behind the scenes
        rewardedLeft = loadSeconds;
    }
}

void HouseAds::RemovePanel() {
    showing = Showing::None;
    closeSubscription.Reset();
    keepPlayingSubscription.Reset();
    closeButton = nullptr;
    keepPlayingButton = nullptr;
    videoTiles = {};
    closeLabel = nullptr;
    countdownLabel = nullptr;
    progress = nullptr;
    if (Engine::Node* node = GetWorld().Find(panel)) node->Destroy();
    panel = {};
}

void HouseAds::UpdatePanel() {
    if (showing == Showing::Interstitial && closeLabel) {
        const float left = interstitialCloseDelay - panelElapsed;
        closeLabel->SetText(left > 0.0f ? std::to_string(static_cast<int>(std::ceil(left))) : "X");
        closeButton->SetInteractable(left <= 0.0f);
        if (keepPlayingButton) keepPlayingButton->SetInteractable(left <= 0.0f);
    } else if (showing == Showing::Video && countdownLabel) {
        const float left = VideoSecondsLeft();
        countdownLabel->SetText(
            videoEnded ? Ui::Localization::Instance().Get("house_reward_earned")
                       : Style::LocalizedWith("house_reward_in", std::to_string(static_cast<int>(std::ceil(left)))));
        if (progress) progress->SetValue(videoSeconds > 0.0f ? 1.0f - left / videoSeconds : 1.0f);
        // The tiles bounce to the beat while the video plays.
        if (Engine::Node* tiles = GetWorld().Find(videoTiles); tiles && !videoEnded) {
            int i = 0;
            for (const auto& tile : tiles->Children())
                tile->transform.scale = {1.0f,
                                         1.0f + 0.08f * std::sin(panelElapsed * 6.0f + 1.3f * static_cast<float>(i++))};
        }
        // In the player's language: "Close" while it plays, "Claim" once the reward is earned.
        const char* key = videoEnded ? "common_claim" : "common_close";
        if (closeLabel && closeLabel->Key() != key) closeLabel->SetKey(key);
    }
}

void HouseAds::Update(float) {
    // Events of the last frame's calls go out first, in the order they happened.
    std::vector<std::function<void()>> due;
    due.swap(posted);
    for (auto& event : due) event();
    if (!paused) Tick(GetWorld().GetTime().UnscaledDeltaTime());
}

void HouseAds::Tick(float dt) {
    if (banner == Slot::Loading && (bannerLeft -= dt) <= 0.0f) {
        if (script.failLoads) {
            banner = Slot::Empty;
            events.bannerLoadFailed.Emit("load failed");
        } else {
            banner = Slot::Ready;
            BuildBanner();
            events.bannerLoaded.Emit();
        }
    }
    if (interstitial == Slot::Loading && (interstitialLeft -= dt) <= 0.0f) {
        if (script.failLoads) {
            interstitial = Slot::Empty;
            events.interstitialLoadFailed.Emit("load failed");
        } else {
            interstitial = Slot::Ready;
            events.interstitialReady.Emit();
        }
    }
    if (rewarded == Slot::Loading && (rewardedLeft -= dt) <= 0.0f) {
        if (script.failLoads) {
            rewardedLeft = retrySeconds;  // stays loading: tried again later
            rewardedLoadFailed = true;
            events.rewardedAvailabilityChanged.Emit(false);
        } else {
            rewarded = Slot::Ready;
            rewardedLoadFailed = false;
            events.rewardedAvailabilityChanged.Emit(true);
        }
    }
    if (showing != Showing::None) {
        panelElapsed += dt;
        if (showing == Showing::Video && !videoEnded && (script.completeVideosAtOnce || panelElapsed >= videoSeconds)) {
            videoEnded = true;
            panelElapsed = std::max(panelElapsed, videoSeconds);
            events.rewardedEnded.Emit();
            events.rewardedRewarded.Emit(placementShown);
        }
        UpdatePanel();
    }
}

void HouseAds::OnDestroy() {
    RemovePanel();
    DestroyBanner();
}

}  // namespace Kesto::Utils
