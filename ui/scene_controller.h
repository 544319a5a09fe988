#pragma once
// The controller base of every screen and popup scene. The screen manager finds the first
// SceneController in a scene's tree when the scene has loaded and calls its hooks on the main thread:
// OnShown when the scene comes on screen, then OnSet with the opening data, OnHidden before it goes
// away, and OnKeyBack when the back key is pressed while it is the topmost scene.

#include <any>
#include <string>

#include "engine/node.h"

namespace Ui {

// Opening data of a scene: whatever record the opener passes (empty when none).
using SceneData = std::any;

class SceneController : public Engine::Component {
public:
    virtual void OnShown() {}
    virtual void OnSet(const SceneData& /*data*/) {}
    virtual void OnHidden() {}
    // Popups close themselves by default; screens ignore the key unless they override this.
    virtual void OnKeyBack();

    const std::string& SceneName() const { return sceneName; }
    bool IsPopup() const { return popup; }
    bool IsShown() const { return shown; }
    // Closes this scene when it is the topmost popup (or the top screen with no popup over it).
    void Close();

private:
    friend class ScreenManager;
    std::string sceneName;
    bool popup = false;
    bool shown = false;
};

}  // namespace Ui
