#include "economy/theme_item_view.h"

#include "data/profile_helper.h"
#include "economy/theme_carousel.h"
#include "economy/theme_fish_eye.h"
#include "engine/log.h"
#include "engine/routine.h"
#include "engine/stored_settings.h"
#include "engine/world.h"
#include "services/rewarded_video.h"

namespace {

void Show(Engine::World& world, Engine::NodeId id, bool shown) {
    if (Engine::Node* node = world.Find(id)) node->SetActive(shown);
}

bool Shown(Engine::World& world, Engine::NodeId id) {
    const Engine::Node* node = world.Find(id);
    return node && node->IsActiveSelf();
}

// The theme a running video unlock belongs to (-1: none recorded).
int UnlockedTheme(Engine::World& world) { return world.Settings().GetInt(ThemeItemView::UNLOCKED_THEME_SETTING, -1); }

}  // namespace

void ThemeItemView::OnEnable() {
    if (!themeManager) themeManager = &ThemeManager::Instance();
    Init();
}

void ThemeItemView::OnDestroy() {
    if (ThemeManager* manager = ThemeManager::TryInstance(); manager && manager->sharedThemeItem == this)
        manager->sharedThemeItem = nullptr;
}

void ThemeItemView::Init() {
    nameThemeNeedCheck = "isActiveTheme" + std::to_string(themeIndex);
    Engine::StoredSettings& settings = GetWorld().Settings();
    if (!adsBlock) settings.SetInt(nameThemeNeedCheck, 1);
    isThisThemeUnlock = settings.GetInt(nameThemeNeedCheck, 0) == 1;
    lastRunning = UnlockRunning();
    ResetUI();
}

void ThemeItemView::Update(float) {
    // An unlock that ran out while the carousel is open takes the item back to its video button.
    const bool running = UnlockRunning();
    if (running != lastRunning) {
        lastRunning = running;
        ResetUI();
    }
}

std::int64_t ThemeItemView::Now() const { return GetWorld().GetTime().UnixNow(); }

bool ThemeItemView::UnlockRunning() const { return Now() < Kesto::Orvane::ProfileHelper::Instance().TimeToLockTheme(); }

bool ThemeItemView::IsApplied() const { return themeManager && themeManager->idTheme == themeIndex; }

void ThemeItemView::ResetUI() {
    if (isThisThemeUnlock) SetUnlock();
    if (!adsBlock) return;
    CheckThemeLock();
    if (!UnlockRunning() && !IsApplied() && !isThisThemeUnlock) {
        Show(GetWorld(), btnSelected, false);
        Show(GetWorld(), btnSelect, false);
        Show(GetWorld(), btnAds, true);
    } else if (isThisThemeUnlock) {
        SetUnlock();
    }
}

void ThemeItemView::SetUnlock() {
    // "Selected" marks the theme applied to play, wherever it is in the strip; any other available
    // theme offers "Select", which applies it.
    Engine::World& world = GetWorld();
    Show(world, btnSelected, IsApplied());
    Show(world, btnSelect, !IsApplied());
    Show(world, btnAds, false);
}

void ThemeItemView::CheckThemeLock() {
    const bool running = UnlockRunning();
    if (!running && !IsApplied()) isThisThemeUnlock = false;
    // The theme whose video unlock is running stays available, applied or not, across restarts too.
    if (running && (IsApplied() || UnlockedTheme(GetWorld()) == themeIndex)) isThisThemeUnlock = true;
}

void ThemeItemView::TrySelectedTheme() {
    isThisThemeUnlock = true;
    themeManager->idTheme = themeIndex;
    themeManager->currentTheme = themeIndex;
    themeManager->ChangeTheme(themeIndex);
    themeManager->isThemeUnlock = true;
}

void ThemeItemView::ShowThemeOnLy() {
    themeManager->ShowThemeDemo(themeIndex);
    themeManager->isThemeUnlock = false;
}

void ThemeItemView::ChangeTheme() {
    if (themeManager->centering) return;
    themeManager->centering = true;
    StartRoutine(AfterOneStep());
}

Engine::Routine ThemeItemView::AfterOneStep() {
    co_await Engine::NextFrame{};
    ThemeAdsUnlock();
    if (!isCenter && fishEye) fishEye->RecenterItemView();
    // Already centred: no move will end, so nothing else would let the next tap through.
    else
        themeManager->centering = false;
}

void ThemeItemView::ThemeAdsUnlock() {
    if (!carousel) return;
    const ThemeVideoSource& videos = carousel->videos;
    if (!videos.isOnline || !videos.isOnline()) {
        carousel->ShowPanel(carousel->panelNoNetwork);
        return;
    }
    if (!videos.isAvailable || !videos.isAvailable()) {
        carousel->ShowPanel(carousel->panelNoVideo);
        return;
    }
    // Paid only while this item is still there: the carousel may close during the video.
    videos.show(Kesto::Utils::RewardedVideo::OnFinished(GetNode().Id(), [this] { CompleteMethode(true); }));
}

void ThemeItemView::CompleteMethode(bool completed) {
    if (!completed) {
        Engine::Log::Info("Video closed");
        return;
    }
    Kesto::Orvane::ProfileHelper& profile = Kesto::Orvane::ProfileHelper::Instance();
    profile.SetTimeToLockTheme(Now() + VIDEO_UNLOCK_SECONDS);
    profile.SaveLocalUserData();
    GetWorld().Settings().SetInt(UNLOCKED_THEME_SETTING, themeIndex);
    GetWorld().Settings().Save();
    lastRunning = true;
    isThisThemeUnlock = true;
    TrySelectedTheme();
    if (carousel) carousel->AfterApply();
}

void ThemeItemView::SelectTheme() {
    if (themeManager->centering) return;
    themeManager->centering = true;
    if (!isCenter && fishEye)
        fishEye->RecenterItemView();
    else
        themeManager->centering = false;
}

void ThemeItemView::ApplyTheme() {
    if (themeManager->centering || !isThisThemeUnlock) return;
    TrySelectedTheme();
    if (carousel) {
        carousel->Share(this);
        carousel->AfterApply();
    }
    // An item off the centre glides there; its arrival finds it applied.
    if (!isCenter && fishEye) {
        themeManager->centering = true;
        fishEye->RecenterItemView();
    }
}

void ThemeItemView::CheckOneVideoTheme() {
    const int applied = themeManager->idTheme;
    // One video theme at a time: while an unlock runs, another applied theme (other than the first)
    // takes the availability from video themes that are not the unlocked one.
    if (adsBlock && UnlockRunning() && applied != themeIndex && applied != 0 && isThisThemeUnlock &&
        UnlockedTheme(GetWorld()) != themeIndex) {
        isThisThemeUnlock = false;
        Show(GetWorld(), btnSelected, false);
        Show(GetWorld(), btnSelect, false);
        Show(GetWorld(), btnAds, true);
    }
}

void ThemeItemView::FinishCenterCheck() {
    themeManager->centering = false;
    const bool running = UnlockRunning();
    CheckOneVideoTheme();
    if (!fishEye || fishEye->isSelected) return;
    fishEye->isSelected = true;
    const bool centred = carousel && carousel->CenteredItem() == fishEye;
    if (running && adsBlock && IsApplied()) {
        if (!centred) fishEye->RecenterItemView();
        themeManager->currentTheme = themeManager->idTheme;
        themeManager->GetResourceTheme(themeManager->idTheme);
    } else if (!running && !adsBlock && IsApplied() && !centred) {
        // The carousel opens on the applied free theme.
        fishEye->RecenterItemView();
        themeManager->currentTheme = themeIndex;
        themeManager->GetResourceTheme(themeIndex);
    }
}

void ThemeItemView::FinishCenterApply() {
    const bool centred = carousel && carousel->CenteredItem() == fishEye;
    isCenter = centred;
    if (centred) {
        if (carousel) carousel->Share(this);
        // Centring shows the theme on the field; only the item's Select button (or a finished video)
        // applies it. The applied theme centred again stays applied.
        if (isThisThemeUnlock && IsApplied())
            TrySelectedTheme();
        else
            ShowThemeOnLy();
    }
    if (isThisThemeUnlock) SetUnlock();
}

bool ThemeItemView::IsShowingVideoButton() const { return Shown(GetWorld(), btnAds); }
bool ThemeItemView::IsShowingSelected() const { return Shown(GetWorld(), btnSelected); }
