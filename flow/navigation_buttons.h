#pragma once
// Buttons bound to navigation. A SceneNavigationButton opens its screen with the animated change (a
// tap within another change's 0.12 s is dropped); the song list is marked as chosen from the menu
// first (SceneManager::songListChosen). A PopupButton opens its popup.

#include "ui/project_constants.h"
#include "ui/button.h"

namespace Kesto::Orvane {

class SceneNavigationButton final : public Ui::Button {
public:
    ProjectConstants::Scenes navigateTo = ProjectConstants::Scenes::HomeUI;

protected:
    void Clicked() override;
};

class PopupButton final : public Ui::Button {
public:
    ProjectConstants::Scenes popupScene = ProjectConstants::Scenes::MessageBoxPopup;

protected:
    void Clicked() override;
};

}  // namespace Kesto::Orvane
