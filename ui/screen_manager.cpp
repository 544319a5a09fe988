#include "ui/screen_manager.h"

#include <algorithm>
#include <climits>

#include "engine/input.h"
#include "engine/log.h"
#include "engine/world.h"
#include "ui/ui_input.h"
#include "ui/widget.h"

namespace Ui {

ScreenManager::ScreenManager() : self(std::make_shared<ScreenManager*>(this)) {}

ScreenManager::~ScreenManager() { *self = nullptr; }

void ScreenManager::Awake() {
    UiInput::Instance();
    loadedSubscription = GetWorld().sceneLoaded.Subscribe([this](const std::string& name) { OnSceneLoaded(name); });
}

void ScreenManager::Start() { OnFirstSceneLoaded(); }

void ScreenManager::OnDestroy() {
    loadedSubscription.Reset();
    *self = nullptr;
    if (Engine::Node* overlay = loadingNode.IsValid() ? GetWorld().Find(loadingNode) : nullptr) overlay->Destroy();
}

// ---- requests ----------------------------------------------------------------------------------

void ScreenManager::ShowScreen(std::string name, SceneData data) {
    Queue({Op::Kind::Screen, std::move(name), std::move(data)});
}

void ScreenManager::PushPopup(std::string name, SceneData data) {
    Queue({Op::Kind::Popup, std::move(name), std::move(data)});
}

void ScreenManager::CloseTop() { Queue({Op::Kind::Close, {}, {}}); }

void ScreenManager::LoadMenu(std::string name) { Queue({Op::Kind::Menu, std::move(name), {}}); }

void ScreenManager::Queue(Op op) {
    pending.push_back(std::move(op));
    if (flushQueued) return;
    flushQueued = true;
    std::weak_ptr<ScreenManager*> weak = self;
    GetWorld().Defer([weak] {
        if (auto alive = weak.lock(); alive && *alive) (*alive)->Flush();
    });
}

void ScreenManager::Flush() {
    flushQueued = false;
    std::vector<Op> ops = std::move(pending);
    pending.clear();
    for (Op& op : ops) Apply(op);
}

void ScreenManager::Apply(Op& op) {
    switch (op.kind) {
        case Op::Kind::Screen: ApplyScreen(std::move(op.name), std::move(op.data)); break;
        case Op::Kind::Popup: ApplyPopup(std::move(op.name), std::move(op.data)); break;
        case Op::Kind::Close: ApplyClose(); break;
        case Op::Kind::Menu:
            if (!menu.name.empty()) {
                Engine::Log::Warning("Menu scene already loaded: " + menu.name);
                return;
            }
            if (!GetWorld().HasScene(op.name)) {
                Engine::Log::Error("Scene is not registered: " + op.name);
                return;
            }
            menu = Entry{op.name, {}};
            GetWorld().LoadScene(menu.name, true);
            break;
    }
}

// ---- applying changes at the end of the frame --------------------------------------------------

void ScreenManager::ApplyScreen(std::string name, SceneData data) {
    Engine::World& world = GetWorld();
    if (!world.HasScene(name)) {
        Engine::Log::Error("Scene is not registered: " + name);
        return;
    }
    if (name == screen.name) return;

    auto it = std::find_if(history.begin(), history.end(), [&](const HistoryItem& h) { return h.name == name; });
    if (it != history.end()) {
        history.erase(it + 1, history.end());
        it->data = data;
    } else {
        history.push_back({name, data});
    }

    if (!screen.name.empty()) {
        Hide(screen.name, screen.loaded);
        if (screen.loaded) world.UnloadScene(screen.name);
    }
    screen = Entry{std::move(name), std::move(data)};
    world.LoadScene(screen.name, true);
}

void ScreenManager::ApplyPopup(std::string name, SceneData data) {
    Engine::World& world = GetWorld();
    if (!world.HasScene(name)) {
        Engine::Log::Error("Scene is not registered: " + name);
        return;
    }
    if (std::any_of(popups.begin(), popups.end(), [&](const Entry& e) { return e.name == name; })) {
        Engine::Log::Warning("Popup already open: " + name);
        return;
    }
    // Still fading out from its last close: finish that close first.
    if (auto it = std::find_if(closing.begin(), closing.end(), [&](const Closing& c) { return c.name == name; });
        it != closing.end()) {
        closing.erase(it);
        world.UnloadScene(name);
    }
    popups.push_back(Entry{std::move(name), std::move(data)});
    world.LoadScene(popups.back().name, true);
}

void ScreenManager::ApplyClose() {
    if (!popups.empty()) {
        Entry top = std::move(popups.back());
        popups.pop_back();
        Hide(top.name, top.loaded);
        if (top.loaded && popupFadeSeconds > 0.0f) {
            if (Engine::Node* root = GetWorld().SceneRoot(top.name)) {
                if (auto* group = root->GetComponent<InputGroup>()) group->interactable = false;
                closing.push_back({top.name, popupFadeSeconds * root->alpha});
            }
        } else if (top.loaded) {
            GetWorld().UnloadScene(top.name);
        }
        UpdateShields();
        AnnounceTop();
        return;
    }
    if (history.size() < 2) return;  // nothing to go back to
    history.pop_back();
    HistoryItem previous = history.back();
    ApplyScreen(std::move(previous.name), std::move(previous.data));
}

// Tells a scene's controller it goes away; a scene whose load has not finished is unloaded when it does.
void ScreenManager::Hide(const std::string& name, bool loaded) {
    if (!loaded) {
        unloadWhenLoaded.push_back(name);
        return;
    }
    if (SceneController* controller = ControllerOf(name); controller && controller->shown) {
        controller->shown = false;
        controller->OnHidden();
    }
}

void ScreenManager::OnSceneLoaded(const std::string& name) {
    Engine::World& world = GetWorld();
    Engine::Node* root = world.SceneRoot(name);
    if (!root) return;

    if (screen.name == name && !screen.loaded) {
        std::erase(unloadWhenLoaded, name);
        screen.loaded = true;
        root->SetDrawOrder(SCREEN_ORDER);
        Reveal(screen, false);
        sceneActivated.Emit(name);
        return;
    }
    for (std::size_t i = 0; i < popups.size(); ++i) {
        Entry& entry = popups[i];
        if (entry.name != name || entry.loaded) continue;
        std::erase(unloadWhenLoaded, name);
        entry.loaded = true;
        root->SetDrawOrder(POPUP_ORDER + static_cast<int>(i) * sceneDistance);
        root->AddComponent<InputGroup>();
        Engine::Node& shieldNode = root->AddChild("PopupShield");
        shieldNode.SetDrawOrder(INT_MIN);
        shieldNode.AddComponent<Shield>().color = shieldColor;
        entry.shield = shieldNode.Id();
        if (popupFadeSeconds > 0.0f) {
            root->alpha = 0.0f;
            entry.fadeIn = popupFadeSeconds;
        }
        UpdateShields();
        Reveal(entry, true);
        sceneActivated.Emit(name);
        return;
    }
    if (menu.name == name && !menu.loaded) {
        menu.loaded = true;
        root->SetDrawOrder(MENU_ORDER);
        Reveal(menu, false);
        return;
    }
    if (auto it = std::find(unloadWhenLoaded.begin(), unloadWhenLoaded.end(), name); it != unloadWhenLoaded.end()) {
        unloadWhenLoaded.erase(it);
        world.UnloadScene(name);
    }
}

void ScreenManager::Reveal(Entry& entry, bool popup) {
    SceneController* controller = ControllerOf(entry.name);
    if (!controller) {
        Engine::Log::Warning("Scene has no controller: " + entry.name);
        return;
    }
    controller->sceneName = entry.name;
    controller->popup = popup;
    controller->shown = true;
    controller->OnShown();
    if (controller->shown) controller->OnSet(entry.data);
}

SceneController* ScreenManager::ControllerOf(const std::string& name) const {
    Engine::Node* root = GetWorld().SceneRoot(name);
    return root ? root->GetComponentInChildren<SceneController>() : nullptr;
}

void ScreenManager::UpdateShields() {
    int top = -1;
    for (int i = static_cast<int>(popups.size()) - 1; i >= 0; --i)
        if (popups[i].loaded) {
            top = i;
            break;
        }
    for (int i = 0; i < static_cast<int>(popups.size()); ++i)
        if (Engine::Node* shield = popups[i].shield.IsValid() ? GetWorld().Find(popups[i].shield) : nullptr)
            shield->SetActive(i == top);
}

void ScreenManager::AnnounceTop() {
    const std::string top = TopSceneName();
    if (!top.empty()) sceneActivated.Emit(top);
}

// ---- loading overlay ---------------------------------------------------------------------------

void ScreenManager::ShowLoading(float opacity, float delaySeconds) {
    loadingOpacity = std::clamp(opacity, 0.0f, 1.0f);
    if (++loadingCount == 1 && !loadingVisible) loadingDelay = std::max(0.0f, delaySeconds);
    SyncLoadingNode();
}

void ScreenManager::HideLoading() {
    if (loadingCount == 0) return;
    if (--loadingCount > 0) return;
    const bool wasVisible = loadingVisible;
    loadingVisible = false;
    SyncLoadingNode();
    if (wasVisible) AnnounceTop();
}

void ScreenManager::SyncLoadingNode() {
    Engine::World& world = GetWorld();
    Engine::Node* node = loadingNode.IsValid() ? world.Find(loadingNode) : nullptr;
    if (!node) {
        if (!loadingVisible) return;
        // The overlay is a root-level node above every scene; it is made at the end-of-frame point so
        // that no loop over the root's children sees it appear.
        std::weak_ptr<ScreenManager*> weak = self;
        world.Defer([weak] {
            auto alive = weak.lock();
            if (!alive || !*alive) return;
            ScreenManager& manager = **alive;
            Engine::World& w = manager.GetWorld();
            if (manager.loadingNode.IsValid() && w.Find(manager.loadingNode)) return;
            Engine::Node& overlay = w.Root().AddChild(LOADING_NAME);
            overlay.SetDrawOrder(LOADING_ORDER);
            overlay.renderLayer = 0;
            overlay.AddComponent<Shield>();
            manager.loadingNode = overlay.Id();
            manager.SyncLoadingNode();
        });
        return;
    }
    if (auto* shield = node->GetComponent<Shield>()) shield->color = Engine::Color{0.0f, 0.0f, 0.0f, loadingOpacity};
    if (node->IsActiveSelf() != loadingVisible) node->SetActive(loadingVisible);
}

// ---- per frame ---------------------------------------------------------------------------------

void ScreenManager::Update(float) {
    Engine::World& world = GetWorld();
    const float dt = world.GetTime().UnscaledDeltaTime();
    if (loadingCount > 0 && !loadingVisible) {
        loadingDelay -= dt;
        if (loadingDelay <= 0.0f) {
            loadingVisible = true;
            SyncLoadingNode();
            sceneActivated.Emit(LOADING_NAME);
        }
    }
    UpdateFades(dt);
    const Engine::Input& input = world.GetInput();
    if (input.KeyDown(Engine::Key::Escape) || input.KeyDown(Engine::Key::Back)) HandleBackKey();
}

void ScreenManager::UpdateFades(float dt) {
    Engine::World& world = GetWorld();
    for (Entry& entry : popups) {
        if (entry.fadeIn <= 0.0f) continue;
        entry.fadeIn = std::max(0.0f, entry.fadeIn - dt);
        if (Engine::Node* root = world.SceneRoot(entry.name)) root->alpha = 1.0f - entry.fadeIn / popupFadeSeconds;
    }
    for (Closing& c : closing) {
        c.left -= dt;
        if (Engine::Node* root = world.SceneRoot(c.name)) root->alpha = std::max(0.0f, c.left / popupFadeSeconds);
        if (c.left <= 0.0f) world.UnloadScene(c.name);
    }
    std::erase_if(closing, [](const Closing& c) { return c.left <= 0.0f; });
}

void ScreenManager::HandleBackKey() {
    if (SceneController* controller = TopController()) controller->OnKeyBack();
}

// ---- state -------------------------------------------------------------------------------------

std::string ScreenManager::CurrentScreen() const { return screen.loaded ? screen.name : std::string(); }

std::vector<std::string> ScreenManager::ScreenHistory() const {
    std::vector<std::string> names;
    for (const auto& h : history) names.push_back(h.name);
    return names;
}

std::vector<std::string> ScreenManager::PopupNames() const {
    std::vector<std::string> names;
    for (const auto& p : popups)
        if (p.loaded) names.push_back(p.name);
    return names;
}

std::string ScreenManager::TopSceneName() const {
    for (auto it = popups.rbegin(); it != popups.rend(); ++it)
        if (it->loaded) return it->name;
    return CurrentScreen();
}

SceneController* ScreenManager::TopController() const {
    const std::string top = TopSceneName();
    return top.empty() ? nullptr : ControllerOf(top);
}

}  // namespace Ui
