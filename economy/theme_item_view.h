#pragma once
// One theme of the carousel: its select buttons (an available theme: "Selected" on the theme applied
// to play, "Select" on the others), or its video button (a theme that needs a video and is not
// unlocked). Centring a theme, by a swipe or a tap on its card, only previews it on the play field;
// its Select button (or a finished video) applies it. While a locked theme is previewed the start tile
// refuses to start a run.
//
// Availability: a free theme always (stored setting "isActiveTheme" + index = 1); a video theme from a
// completed video until the profile's TimeToLockTheme (10 minutes of wall-clock time), and while it is
// the applied theme. The unlocked theme's index is kept in the stored setting UNLOCKED_THEME_SETTING,
// so an unlock outlives a restart of the game.
//
// The item's ThemeItemState base is what the start tile reads through ThemeManager::sharedThemeItem:
// the carousel points it at the centred item and clears it before that item goes.

#include <cstdint>
#include <string>

#include "economy/theme_manager.h"
#include "engine/node.h"

class ThemeCarousel;
class ThemeFishEyeView;

class ThemeItemView final : public Engine::Component, public ThemeItemState {
public:
    static constexpr std::int64_t VIDEO_UNLOCK_SECONDS = 600;
    static constexpr const char* UNLOCKED_THEME_SETTING = "unlockedVideoTheme";

    Engine::NodeId btnSelected, btnSelect, btnAds;
    ThemeManager* themeManager = nullptr;
    bool isCenter = false;
    ThemeFishEyeView* fishEye = nullptr;
    ThemeCarousel* carousel = nullptr;
    std::string nameThemeNeedCheck;

    void OnEnable() override;  // Init
    void Update(float deltaTime) override;
    void OnDestroy() override;

    void Init();
    void ResetUI();
    void SetUnlock();
    void CheckThemeLock();
    // Applies this theme to play.
    void TrySelectedTheme();
    // Shows this theme without applying it.
    void ShowThemeOnLy();
    // The video request: no network or no video shows the carousel's panel; otherwise the video.
    void ThemeAdsUnlock();
    // The video's result: a completed video unlocks the theme for 10 minutes and applies it.
    void CompleteMethode(bool completed);
    // The video button.
    void ChangeTheme();
    // The item's card was tapped: centres it (a preview).
    void SelectTheme();
    // The item's Select button: applies the available theme (and centres it).
    void ApplyTheme();
    // While a video unlock runs and another theme than the first is applied, a video theme other than
    // the unlocked one loses its availability.
    void CheckOneVideoTheme();

    // The two halves of the end of a centring move: the lock checks and the first-show centring, then
    // (when no new move started) applying or previewing the centred item. The carousel runs the first
    // half for every item before the second, so no item applies a theme another is about to replace.
    void FinishCenterCheck();
    void FinishCenterApply();

    // A video unlock is running (now < TimeToLockTheme).
    bool UnlockRunning() const;
    bool IsApplied() const;
    bool IsShowingVideoButton() const;
    bool IsShowingSelected() const;

private:
    Engine::Routine AfterOneStep();
    std::int64_t Now() const;
    bool lastRunning = false;
};
