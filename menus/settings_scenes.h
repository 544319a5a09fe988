#pragma once
// Registers the settings screen (SettingUI) and the language chooser (ChooseLanguagePopUp) with the
// world. The game calls it once, next to the other modules' scene registrations.

namespace Engine {
class World;
}

namespace Kesto::Orvane {

void RegisterSettingsScenes(Engine::World& world);

}  // namespace Kesto::Orvane
