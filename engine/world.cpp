#include "engine/world.h"

#include <algorithm>
#include <chrono>
#include <cassert>
#include <cstdlib>
#include <system_error>

#include "engine/draw_context.h"
#include "engine/files.h"
#include "engine/graphics.h"
#include "engine/log.h"
#include "engine/main_thread_queue.h"
#include "engine/random.h"
#include "engine/resources.h"
#include "engine/scheduler.h"
#include "engine/stored_settings.h"
#include "engine/tween.h"
#include "engine/web.h"

namespace Engine {
namespace {

World* currentWorld = nullptr;
std::vector<World*>& LiveWorlds() {  // in construction order
    static std::vector<World*> worlds;
    return worlds;
}

constexpr float FIXED_STEP = 1.0f / 60.0f;
constexpr int DEFERRED_ROUNDS = 8;

std::filesystem::path MakeTemporaryFolder() {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    std::string pattern = ((error ? std::filesystem::path("/tmp") : base) / "orvane-world-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        Log::Error("World: cannot create a temporary data folder");
        return {};
    }
    return pattern;
}

}  // namespace

// ---- ServiceRegistry ----

void ServiceRegistry::RegisterRaw(std::type_index type, void* instance) {
    auto [it, inserted] = services.try_emplace(type, instance);
    if (inserted || it->second == instance) return;
    // Two live instances of one service: the first stays registered, the one everyone already holds.
    assert(!"a second live instance of a service");
    Log::Error(std::string("Service: a second live instance of ") + type.name() + " was created; the first stays");
}

void ServiceRegistry::UnregisterRaw(std::type_index type, void* instance) {
    auto it = services.find(type);
    if (it != services.end() && it->second == instance) services.erase(it);
}

// ---- World ----

World::World(WorldOptions worldOptions)
    : options(std::move(worldOptions)),
      ownClock(options.clock ? nullptr : std::make_unique<FakeClock>()),
      clock(options.clock ? options.clock : ownClock.get()),
      time(*clock),
      dataFolder(options.dataFolder),
      graphics(options.graphics),
      web(options.web),
      reachability(options.reachability) {
    if (dataFolder.empty()) {
        dataFolder = MakeTemporaryFolder();
        ownsDataFolder = !dataFolder.empty();
    }
    mainThread = std::make_unique<MainThreadQueue>();
    if (!web) {
        ownWeb = std::make_unique<OfflineWebClient>();
        web = ownWeb.get();
    }
    web->AttachMainThread(mainThread.get());
    settings = std::make_unique<StoredSettings>(dataFolder);
    resources = std::make_unique<Resources>(options.assetsRoot.empty() ? FindAssetsRoot({}) : options.assetsRoot);
    random = std::make_unique<Random>(options.randomSeed);
    scheduler = std::make_unique<Scheduler>(*this);
    tweens = std::make_unique<TweenManager>(*this);

    previousCurrent = currentWorld;
    currentWorld = this;
    LiveWorlds().push_back(this);

    root = std::make_unique<Node>(*this, "Root");
    persistentRoot = &root->AddChild("Persistent");
    Engine::Camera& ui = Camera(0);
    ui.position = {ui.viewport.w * 0.5f, ui.viewport.h * 0.5f};
    ui.orthographicSize = ui.viewport.h * 0.5f;
    lastStepRealtime = clock->Realtime();
}

World::~World() {
    tearingDown = true;
    World* const outer = currentWorld;
    currentWorld = this;  // components tearing down may still ask for the world
    // Scenes first (last loaded first), then the persistent root with the services.
    if (root) {
        for (std::size_t i = root->children.size(); i-- > 0;) {
            if (i >= root->children.size() || root->children[i].get() == persistentRoot) continue;
            std::unique_ptr<Node> scene = std::move(root->children[i]);
            root->children.erase(root->children.begin() + static_cast<std::ptrdiff_t>(i));
            scene.reset();
        }
        root.reset();
    }
    persistentRoot = nullptr;
    tweens.reset();
    scheduler.reset();
    deferred.clear();
    web->AttachMainThread(nullptr);
    std::erase(LiveWorlds(), this);
    // The world current before this one, unless it is gone too: then the latest live one.
    if (outer != this) {
        currentWorld = outer;
    } else if (std::find(LiveWorlds().begin(), LiveWorlds().end(), previousCurrent) != LiveWorlds().end()) {
        currentWorld = previousCurrent;
    } else {
        currentWorld = LiveWorlds().empty() ? nullptr : LiveWorlds().back();
    }
    // What its services saved is on the disk before the world is gone.
    Files::DrainWrites();
    if (ownsDataFolder) {
        std::error_code error;
        std::filesystem::remove_all(dataFolder, error);
    }
}

World& World::Current() {
    assert(currentWorld && "no live World");
    return *currentWorld;
}

World* World::TryCurrent() { return currentWorld; }

void World::MakeCurrent() { currentWorld = this; }

NodeId World::RegisterNode(Node& node) {
    std::uint32_t index;
    if (!freeNodeSlots.empty()) {
        index = freeNodeSlots.back();
        freeNodeSlots.pop_back();
    } else {
        index = static_cast<std::uint32_t>(nodeSlots.size());
        nodeSlots.push_back({});
        freeNodeSlots.reserve(nodeSlots.size());
    }
    NodeSlot& slot = nodeSlots[index];
    slot.node = &node;
    if (++slot.generation == 0) slot.generation = 1;
    return {index, slot.generation};
}

void World::UnregisterNode(Node& node) {
    const NodeId id = node.Id();
    if (id.index >= nodeSlots.size() || nodeSlots[id.index].node != &node) return;
    nodeSlots[id.index].node = nullptr;
    freeNodeSlots.push_back(id.index);
}

Node* World::Find(NodeId id) const {
    if (!id.IsValid() || id.index >= nodeSlots.size()) return nullptr;
    const NodeSlot& slot = nodeSlots[id.index];
    return slot.generation == id.generation ? slot.node : nullptr;
}

namespace {
Node* FindByNameIn(Node& node, std::string_view name) {
    if (node.Name() == name) return &node;
    for (const auto& child : node.Children())
        if (Node* found = FindByNameIn(*child, name)) return found;
    return nullptr;
}
}  // namespace

Node* World::FindByName(std::string_view name) const { return root ? FindByNameIn(*root, name) : nullptr; }

Engine::Camera& World::Camera(int layer) {
    auto [it, made] = cameras.try_emplace(layer);
    if (made && layer != 0) it->second.yUp = true;  // scene layers count upwards
    return it->second;
}

void World::QueueStart(Component& component) { pendingStart.push_back(&component); }

void World::ForgetComponent(const Component& component) {
    std::erase(pendingStart, &component);
    for (Component*& c : startBuffer)
        if (c == &component) c = nullptr;
}

void World::Defer(std::function<void()> action) {
    if (action) deferred.push_back(std::move(action));
}

void World::ApplyStructureChanges() {
    for (int round = 0; round < DEFERRED_ROUNDS && !deferred.empty(); ++round) {
        deferredRunning.swap(deferred);
        for (std::size_t i = 0; i < deferredRunning.size(); ++i) deferredRunning[i]();
        deferredRunning.clear();
    }
}

void World::SetApplicationPaused(bool paused) {
    if (appPaused == paused) return;
    appPaused = paused;
    time.SetPaused(paused);
    applicationPause.Emit(paused);
    // A game in the background may be ended without another word: what it stored is written now.
    if (paused) {
        settings->Save();
        Files::DrainWrites();
    }
}

void World::RequestQuit() {
    if (quitRequested) return;
    quitRequested = true;
    quitting.Emit();
    settings->Save();
    Files::DrainWrites();
}

// ---- Scenes ----

void World::RegisterScene(std::string name, SceneBuilder builder) {
    sceneBuilders[std::move(name)] = std::move(builder);
}

bool World::HasScene(std::string_view name) const { return sceneBuilders.find(name) != sceneBuilders.end(); }

void World::LoadScene(std::string_view name, bool additive) {
    Defer([this, sceneName = std::string(name), additive] { LoadNow(sceneName, additive); });
}

void World::UnloadScene(std::string_view name) {
    Defer([this, sceneName = std::string(name)] { UnloadNow(sceneName); });
}

bool World::IsSceneLoaded(std::string_view name) const { return SceneRoot(name) != nullptr; }

Node* World::SceneRoot(std::string_view name) const {
    for (const LoadedScene& scene : loadedScenes)
        if (scene.name == name) return Find(scene.root);
    return nullptr;
}

void World::LoadNow(const std::string& name, bool additive) {
    auto builder = sceneBuilders.find(name);
    if (builder == sceneBuilders.end()) {
        Log::Error("Scene '" + name + "' is not registered; nothing loaded");
        return;
    }
    if (additive && IsSceneLoaded(name)) {
        Log::Warning("Scene '" + name + "' is already loaded");
        return;
    }
    if (!additive) {
        while (!loadedScenes.empty()) UnloadNow(loadedScenes.back().name);
    }
    Node& sceneRoot = root->AddChild(name);
    loadedScenes.push_back({name, sceneRoot.Id()});
    const SceneBuilder build = builder->second;  // the builder may register scenes
    build(sceneRoot);
    sceneLoaded.Emit(name);
}

void World::UnloadNow(const std::string& name) {
    auto it =
        std::find_if(loadedScenes.begin(), loadedScenes.end(), [&](const LoadedScene& s) { return s.name == name; });
    if (it == loadedScenes.end()) return;
    const NodeId id = it->root;
    loadedScenes.erase(it);
    Node* sceneRoot = Find(id);
    if (!sceneRoot) return;
    sceneRoot->Destroy();  // disables and stops routines now
    std::unique_ptr<Node> owned = root->DetachChild(*sceneRoot);
    owned.reset();
}

// ---- Frame ----

void World::StartPending() {
    if (pendingStart.empty()) return;
    startBuffer.swap(pendingStart);
    for (std::size_t i = 0; i < startBuffer.size(); ++i) {
        Component* c = startBuffer[i];
        if (!c || c->started || c->retired) continue;
        if (c->IsActiveAndEnabled()) {
            c->started = true;
            c->Start();
        } else if (!c->removing) {
            pendingStart.push_back(c);
        }
    }
    startBuffer.clear();
}

void World::UpdateTree(Node& node, float deltaTime, bool late) {
    if (!node.IsActiveInHierarchy()) return;
    for (std::size_t i = 0; i < node.components.size(); ++i) {
        Component& c = *node.components[i];
        if (!c.started || !c.enabled || c.removing || c.retired) continue;
        if (late)
            c.LateUpdate(deltaTime);
        else
            c.Update(deltaTime);
        if (!node.IsActiveInHierarchy()) return;
    }
    if (node.childOrderDirty) node.SortChildren();
    for (std::size_t i = 0; i < node.children.size(); ++i) {
        UpdateTree(*node.children[i], deltaTime, late);
        if (!node.IsActiveInHierarchy()) return;
    }
}

void World::CollectDraw(Node& node, int inheritedLayer) {
    if (!node.activeSelf || node.pendingDestroy) return;
    const int layer = node.renderLayer >= 0 ? node.renderLayer : inheritedLayer;
    if (!node.components.empty()) drawQueue.push_back({&node, layer});
    if (node.childOrderDirty) node.SortChildren();
    for (const auto& child : node.children) CollectDraw(*child, layer);
}

void World::BuildDrawList() {
    drawList.Clear();
    drawQueue.clear();
    CollectDraw(*root, 0);
    drawCameras.clear();
    for (auto& [layer, camera] : cameras)
        if (camera.enabled) drawCameras.push_back({layer, &camera});
    // Layers are unique, so (depth, layer) orders fully; std::sort allocates nothing.
    std::sort(drawCameras.begin(), drawCameras.end(), [](const auto& a, const auto& b) {
        return a.second->depth != b.second->depth ? a.second->depth < b.second->depth : a.first < b.first;
    });
    const Rect fullScreen{0.0f, 0.0f, 1080.0f, 1920.0f};
    for (const auto& [layer, camera] : drawCameras) {
        const bool clip = !(camera->viewport == fullScreen);
        if (clip) drawList.PushClip(camera->viewport);
        DrawContext context(drawList, *camera, *root, graphics);
        for (const DrawItem& item : drawQueue) {
            if (item.layer != layer) continue;
            context.SetNode(*item.node);
            for (std::size_t i = 0; i < item.node->components.size(); ++i) {
                Component& c = *item.node->components[i];
                if (c.enabled && !c.removing && !c.retired) c.Draw(context);
            }
        }
        if (clip) drawList.PopClip();
    }
}

void World::Step(float realDelta) { StepFrame(realDelta, true); }

void World::StepWithoutDrawing(float realDelta) { StepFrame(realDelta, false); }

void World::StepFrame(float realDelta, bool draw) {
    if (stepping) {
        Log::Error("World: Step called during a step; ignored");
        return;
    }
    stepping = true;
    if (ownClock && realDelta > 0.0f) ownClock->Advance(realDelta);
    World* const outer = currentWorld;
    currentWorld = this;

    const auto logicStarted = std::chrono::steady_clock::now();
    time.BeginFrame(realDelta);  // 1
    lastStepRealtime = time.FrameRealtime();
    mainThread->Drain();  // 2
    input.BeginFrame();   // 3
    StartPending();       // 4
    UpdateTree(*root, time.DeltaTime(), false);
    scheduler->Tick();                                         // 5
    tweens->Tick(time.DeltaTime(), time.UnscaledDeltaTime());  // 6
    UpdateTree(*root, time.DeltaTime(), true);                 // 7
    ApplyStructureChanges();                                   // 8
    SaveChangedSettings();
    lastLogicSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - logicStarted).count();
    if (draw) {
        BuildDrawList();  // 9
        if (graphics) graphics->Render(drawList);
    }

    currentWorld = outer;
    stepping = false;
}

void World::SaveChangedSettings() {
    // At most one write a frame; after a failed one (already logged) the next try waits a second.
    if (!settings->HasUnsavedChanges() || lastStepRealtime < nextSettingsSave) return;
    if (!settings->Save()) nextSettingsSave = lastStepRealtime + SETTINGS_RETRY_SECONDS;
}

void World::Step() {
    if (ownClock) {
        Step(FIXED_STEP);
        return;
    }
    const double now = clock->Realtime();
    Step(static_cast<float>(now - lastStepRealtime));
}

}  // namespace Engine
