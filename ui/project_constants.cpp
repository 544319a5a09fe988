#include "ui/project_constants.h"

#include <array>
#include <utility>

namespace ProjectConstants::SceneNames {
namespace {

using Entry = std::pair<Scenes, std::string_view>;
constexpr std::array<Entry, 23> NAMES{{
    {Scenes::SSEmpty, "SSEmpty"},
    {Scenes::SplashScreen, "SplashScreen"},
    {Scenes::WelcomPanel, "WelcomPanel"},
    {Scenes::MainMenu, "MainMenu"},
    {Scenes::HomeUI, "HomeUI"},
    {Scenes::MainGame, "MainGame"},
    {Scenes::SongList, "SongList"},
    {Scenes::SettingUI, "SettingUI"},
    {Scenes::ResultUI, "ResultUI"},
    {Scenes::Loading, "Loading"},
    {Scenes::ContinuePopup, "ContinuePopup"},
    {Scenes::AchievementListUI, "AchievementListUI"},
    {Scenes::MessageBoxPopup, "MessageBoxPopup"},
    {Scenes::LivesPopup, "LivesPopup"},
    {Scenes::DailyRewardPopUp, "DailyRewardPopUp"},
    {Scenes::ChooseLanguagePopUp, "ChooseLanguagePopUp"},
    {Scenes::RatePopUp, "RatePopUp"},
    {Scenes::PrivacyPopUp, "PrivacyPopUp"},
    {Scenes::TermsPopUp, "TermsPopUp"},
    {Scenes::SpinWheel, "SpinWheel"},
    {Scenes::SongUnlockedPopup, "SongUnlockedPopup"},
    {Scenes::ScenesManager, INVALID_SCENE},  // the package's own scene is never opened by name
    {Scenes::END, INVALID_SCENE},
}};

}  // namespace

std::string_view GetSceneName(Scenes scene) {
    for (const auto& [value, name] : NAMES)
        if (value == scene) return name;
    return INVALID_SCENE;
}

Scenes FromName(std::string_view name) {
    if (name == INVALID_SCENE) return Scenes::ScenesManager;
    for (const auto& [value, entryName] : NAMES)
        if (entryName == name) return value;
    return Scenes::ScenesManager;
}

}  // namespace ProjectConstants::SceneNames
