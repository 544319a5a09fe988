#pragma once
// Scene identifiers. The scene name handed to the scene-manager package is the member's name as
// written; installed games and analytics reports depend on both the values and the names.

#include <cstdint>
#include <string_view>

namespace ProjectConstants {

enum class Scenes : std::int32_t {
    ScenesManager = 0,
    SSEmpty = 1,
    SplashScreen = 2,
    WelcomPanel = 3,
    MainMenu = 4,
    HomeUI = 5,
    MainGame = 6,
    SongList = 7,
    SettingUI = 8,
    ResultUI = 10,
    Loading = 11,
    ContinuePopup = 12,
    AchievementListUI = 13,
    MessageBoxPopup = 14,
    LivesPopup = 15,
    DailyRewardPopUp = 17,
    ChooseLanguagePopUp = 18,
    RatePopUp = 20,
    PrivacyPopUp = 21,
    TermsPopUp = 22,
    SpinWheel = 23,
    SongUnlockedPopup = 24,
    END = 25,
};

// The same identifiers under their second name.
using SceneIDs = Scenes;

namespace SceneNames {
inline constexpr std::string_view INVALID_SCENE = "InvalidScene";
// The scene's name; "InvalidScene" for ScenesManager (0), negative values, unassigned values and END.
std::string_view GetSceneName(Scenes scene);
// The scene whose name is `name`, or ScenesManager when there is none.
Scenes FromName(std::string_view name);
}  // namespace SceneNames

namespace ExtentionHelpers {
inline std::string_view GetName(Scenes scene) { return SceneNames::GetSceneName(scene); }
}  // namespace ExtentionHelpers

}  // namespace ProjectConstants

namespace Kesto::Orvane {

// Which bars of the persistent menu scene are visible.
enum class MainMenuState : std::int32_t {
    HideAll = 0,
    ShowTopBar = 1,
    ShowBottomBar = 2,
    ShowAll = 3,
};

}  // namespace Kesto::Orvane
