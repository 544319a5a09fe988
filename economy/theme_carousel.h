#pragma once
// The theme carousel: a horizontal strip of the nine themes, clipped inside a dark purple card; the item
// nearest the centre is enlarged, and when a drag ends the strip glides until that item sits in the
// middle. It opens on the theme applied to play. Centring previews a theme; its Select button applies it.
// Also holds the no-video and no-network panels (each hides itself after 3 seconds).
//
// Build it with OpenThemeCarousel; the play screen's theme banner opens it.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/node.h"
#include "engine/signal.h"

namespace Ui {
class ScrollView;
}
class ThemeFishEyeView;
class ThemeItemView;

// Where the carousel asks about the network and rewarded videos; by default the game's rewarded-video
// gate. `show` calls back with true only for a video watched to its end.
struct ThemeVideoSource {
    std::function<bool()> isOnline;
    std::function<bool()> isAvailable;
    std::function<void(std::function<void(bool)>)> show;
};

class ThemeCarousel final : public Engine::Component {
public:
    static constexpr float CENTER_SECONDS = 0.25f;
    static constexpr float PANEL_SECONDS = 3.0f;

    Ui::ScrollView* scroll = nullptr;
    std::vector<ThemeFishEyeView*> items;  // theme 1 first
    Engine::NodeId panelNoVideo, panelNoNetwork;
    ThemeVideoSource videos;
    std::vector<Engine::Subscription> clicks;  // the carousel's buttons

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void LateUpdate(float deltaTime) override;

    // The item whose centre is nearest the carousel's centre (null without items).
    ThemeFishEyeView* CenteredItem() const;
    // Glides the strip until `item` is centred, then calls every item's OnFinishCenter (the next frame
    // when it already is).
    void CenterOn(ThemeFishEyeView& item);
    bool IsMoving() const { return moving; }
    // An item's signed distance from the centre, in strip units.
    float OffsetOf(const ThemeFishEyeView& item) const;
    ThemeItemView* ItemForTheme(int themeIndex) const;

    void ShowPanel(Engine::NodeId panel);
    void CloseVideoPanel();
    void CloseNetworkPanel();
    // After a theme was applied by a button or a video: the one-video-theme rule and every item's
    // buttons again ("Selected" moves to the applied theme).
    void AfterApply();
    // Points ThemeManager::sharedThemeItem at `item` (null clears it when it points at one of ours).
    void Share(ThemeItemView* item);

private:
    Engine::Routine HidePanelAfter(Engine::NodeId panel, float seconds);
    void FinishCenter();
    bool moving = false;
    bool wasDragging = false;
    float from = 0.0f, to = 0.0f, elapsed = 0.0f;
    Engine::RoutineHandle panelRoutine;
};

// Which themes are free: 0, 1 and 3; the others need a video. The items run 0 .. 8 along the strip.
inline constexpr std::array<bool, 9> THEME_NEEDS_VIDEO = {false, false, true, false, true, true, true, true, true};

// Builds the carousel as a full-screen overlay under `parent` (the current scene when omitted) and
// returns its root node; its close button destroys it.
Engine::Node& OpenThemeCarousel(Engine::Node& parent);
Engine::Node& OpenThemeCarousel(Engine::World& world);
