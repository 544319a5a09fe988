#pragma once
// The language chooser (popup scene ChooseLanguagePopUp): one row per configured language
// (configs.localizeConfig, "Name#Second name" entries, the part before '#' being the localisation
// table's language). A tap switches the toolkit's language, which re-texts every bound label, and
// announces LanguageChanged; while shown, the popup answers that announcement by installing the
// language's font, moving the markers, storing "cache_language" and reporting the change.

#include <string>
#include <vector>

#include "engine/signal.h"
#include "ui/scene_controller.h"

namespace Ui {
class Label;
class Button;
}  // namespace Ui

namespace Kesto::Utils {
class Message;
}

class ChooseLanguageItemView final : public Engine::Component {
public:
    // Remembers `myLanguage` and marks the row when it is `currLanguage` (letter case ignored).
    void InitUI(const std::string& currLanguage, const std::string& myLanguage);
    void LanguageSelected(bool isSelected);
    void Refesh(const std::string& currLanguage);
    // The row's tap: switches the toolkit to this row's language and announces it.
    void ChooseLanguageClick();

    Ui::Label* lbLanguage = nullptr;
    Engine::Node* selected = nullptr;
    Engine::Node* chooseLanuage = nullptr;
    Ui::Button* btnChoose = nullptr;
    std::string language;

    void Start() override;

private:
    Engine::Subscription tapSubscription;
};

class ChooseLanguagePopUp final : public Ui::SceneController {
public:
    static constexpr const char* SCENE_NAME = "ChooseLanguagePopUp";

    // Builds the popup under `sceneRoot`, one row per configured language.
    static void Build(Engine::Node& sceneRoot);

    void OnLanguageChanged(const Kesto::Utils::Message& msg);
    void SelectLanguageController(const std::string& currLanguage);
    void ClosePopUp();

    void Start() override;
    void OnShown() override;
    void OnHidden() override;

    std::vector<ChooseLanguageItemView*> listLanguage;

private:
    // Each row's language, in configuration order ("" for an entry without '#').
    std::vector<std::string> configured;
    Engine::Subscription languageSubscription;
    Engine::Subscription closeSubscription;
};
