#pragma once
// The scene-manager package: screens by name with opening data, a stack of popups over the current
// screen with a dimming shield behind the topmost one, one persistent menu scene drawn between the
// screens and the popups, a loading overlay, a scene-activated notification, and the back key
// forwarded to the topmost controller.
//
// Scenes are the world's registered scenes, loaded additively. Every structure change (show a screen,
// push or close a popup, load the menu) is recorded when asked for and applied at the world's
// end-of-frame point, in the order asked; controller hooks run when the scene's nodes exist.
//
// Screens: one screen is loaded at a time; showing another unloads it, and showing the screen already
// shown does nothing. The names shown form a history: showing a screen already in it goes back to it
// (dropping the later ones), and closing the top screen with no popup open shows the one before it
// again, built afresh, with the data it was opened with. Popups stay open across screen changes; one
// scene name is open at most once in the popup stack.
//
// Draw order of scene roots: screens 0, the menu 500, popup i at 1000 + i x sceneDistance, the loading
// overlay above everything.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/service.h"
#include "engine/signal.h"
#include "ui/scene_controller.h"

namespace Ui {

class ScreenManager : public Engine::Service<ScreenManager> {
public:
    static constexpr const char* LOADING_NAME = "Loading";
    static constexpr int SCREEN_ORDER = 0;
    static constexpr int MENU_ORDER = 500;
    static constexpr int POPUP_ORDER = 1000;
    static constexpr int LOADING_ORDER = 1 << 20;

    int sceneDistance = 10;  // draw-order distance between stacked popups
    Engine::Color shieldColor{0.0f, 0.0f, 0.0f, 0.25f};
    float popupFadeSeconds = 0.15f;  // opening and closing fade of popups; 0: none

    ScreenManager();
    ~ScreenManager() override;

    void ShowScreen(std::string name, SceneData data = {});
    void PushPopup(std::string name, SceneData data = {});
    // Closes the topmost popup, or with none open goes back to the previous screen.
    void CloseTop();
    void LoadMenu(std::string name);

    // Loading overlay: each Show adds one to the show count; the overlay appears `delaySeconds` (real
    // time) after the first one, at `opacity`. Hide takes one off the count and hides the overlay when it
    // reaches zero; with a zero count it does nothing.
    void ShowLoading(float opacity, float delaySeconds);
    void HideLoading();
    bool IsLoadingVisible() const { return loadingVisible; }
    int LoadingShowCount() const { return loadingCount; }

    // Sends the back key to the topmost popup's controller, else the screen's. Also called by Update
    // when Escape or Back went down this frame.
    void HandleBackKey();

    // Announced with the scene's name when a screen or popup comes on top (opened, or uncovered when
    // the popup over it closed) and with "Loading" when the overlay appears.
    Engine::Signal<const std::string&> sceneActivated;

    // State as applied so far (pending changes not included).
    std::string CurrentScreen() const;
    std::vector<std::string> ScreenHistory() const;
    std::vector<std::string> PopupNames() const;
    std::string TopSceneName() const;
    // The topmost controller (popup first), or null.
    SceneController* TopController() const;
    bool IsMenuLoaded() const { return menu.loaded; }

    void Awake() override;
    void Start() override;
    void Update(float deltaTime) override;
    void OnDestroy() override;

protected:
    // Runs once, in the manager's first frame, after the package's own start-up. Subclasses open the
    // game's first screen here.
    virtual void OnFirstSceneLoaded() {}

private:
    struct Entry {
        std::string name;
        SceneData data;
        bool loaded = false;  // the world has built its nodes
        float fadeIn = 0.0f;  // seconds of opening fade left
        Engine::NodeId shield;
    };
    struct Closing {
        std::string name;
        float left = 0.0f;  // seconds of closing fade left
    };
    struct Op {
        enum class Kind { Screen, Popup, Close, Menu } kind;
        std::string name;
        SceneData data;
    };
    void Queue(Op op);
    void Flush();
    void Apply(Op& op);
    void ApplyScreen(std::string name, SceneData data);
    void ApplyPopup(std::string name, SceneData data);
    void ApplyClose();
    void OnSceneLoaded(const std::string& name);
    SceneController* ControllerOf(const std::string& name) const;
    void Hide(const std::string& name, bool loaded);
    void Reveal(Entry& entry, bool popup);
    void UpdateShields();
    void AnnounceTop();
    void SyncLoadingNode();
    void UpdateFades(float dt);

    std::vector<Op> pending;
    bool flushQueued = false;
    std::shared_ptr<ScreenManager*> self;  // lets queued actions notice the manager is gone
    Entry screen;                          // name empty: none
    struct HistoryItem {
        std::string name;
        SceneData data;
    };
    std::vector<HistoryItem> history;
    std::vector<Entry> popups;
    std::vector<Closing> closing;
    Entry menu;
    std::vector<std::string> unloadWhenLoaded;  // scenes dropped before their load finished
    Engine::Subscription loadedSubscription;

    int loadingCount = 0;
    bool loadingVisible = false;
    float loadingDelay = 0.0f;
    float loadingOpacity = 0.6f;
    Engine::NodeId loadingNode;
};

}  // namespace Ui
