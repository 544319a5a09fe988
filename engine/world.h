#pragma once
// The world: the composition root of a running game (or of one test). It owns, in this order, the clock
// view, input, the long-lived engine services, the node tree and the scenes, and tears them down in
// reverse. One world is current at a time (World::Current); services and routines find it there.
//
// Sections: WorldOptions · ServiceRegistry · SceneRegistry · World.
//
// Frame order of Step(realDelta), fixed:
//   1. time: BeginFrame (game delta = real delta x time scale; 0 while the application is paused)
//   2. main-thread queue drained (web, advert and worker callbacks)
//   3. input: this frame's touches and keys
//   4. Start for components added since the last frame, then Update on every active component, in tree
//      order (siblings by draw order)
//   5. routine phase: due routines resumed (Scheduler::Tick)
//   6. tweens advanced
//   7. LateUpdate on every active component
//   8. end-of-frame structure changes: scene loads/unloads, node and component destruction
//   9. draw: the draw list rebuilt from every active node's components, camera by camera (ascending
//      Camera::depth, then layer), and handed to the graphics when there is one
// A step requested from inside a step (a component calling Step) is refused with a log line.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/camera.h"
#include "engine/clock.h"
#include "engine/draw_list.h"
#include "engine/input.h"
#include "engine/node.h"
#include "engine/signal.h"
#include "engine/touch_area.h"

namespace Engine {

class Scheduler;
class TweenManager;
class IGraphics;
class MainThreadQueue;
class StoredSettings;
class Resources;
class Random;
class IWebClient;
class IReachability;

struct WorldOptions {
    // Time source; null: the world makes its own FakeClock (tests, headless).
    IClock* clock = nullptr;
    // Writable data folder; empty: a fresh temporary folder removed with the world (tests).
    std::filesystem::path dataFolder;
    // Packaged resources; empty: the source tree's assets/.
    std::filesystem::path assetsRoot;
    IGraphics* graphics = nullptr;          // null: nothing is rendered (logic-only tests)
    IWebClient* web = nullptr;              // null: the world's own client, failing every request with "offline"
    IReachability* reachability = nullptr;  // null: never reachable
    std::uint64_t randomSeed = 0x5EED;
};

// Registered singleton services and other world-wide objects by type. Find/Register/Unregister<T> keep a
// T*. An Engine::Service<T> registers its Service<T> base (T is not built yet while that base's
// constructor runs): reach those through T::Instance() / T::TryInstance(), which turn it back into a T.
class ServiceRegistry {
public:
    template <typename T>
    T* Find() const {
        return static_cast<T*>(FindRaw(std::type_index(typeid(T))));
    }
    template <typename T>
    void Register(T* instance) {
        RegisterRaw(std::type_index(typeid(T)), instance);
    }
    template <typename T>
    void Unregister(T* instance) {
        UnregisterRaw(std::type_index(typeid(T)), instance);
    }

    // The registered Service<T> base of type T's instance, or null.
    void* FindRaw(std::type_index type) const {
        auto it = services.find(type);
        return it == services.end() ? nullptr : it->second;
    }
    void RegisterRaw(std::type_index type, void* instance);  // asserts no other live instance
    void UnregisterRaw(std::type_index type, void* instance);

private:
    std::unordered_map<std::type_index, void*> services;
};

// Scenes by name: a scene is a function that builds nodes under its root node.
using SceneBuilder = std::function<void(Node& sceneRoot)>;

class World {
public:
    explicit World(WorldOptions options = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The live world; asserts one exists. The most recently constructed world is current, and the one
    // stepping is current during its Step; when the current world is destroyed, the one current before
    // it (or else the latest live one) becomes current again.
    static World& Current();
    static World* TryCurrent();
    void MakeCurrent();

    // One frame (see the order above). `realDelta` is the real seconds since the last frame; with the
    // world's own fake clock, Step(realDelta) first advances that clock by realDelta, and Step() is
    // Step(1/60). With an outside clock, Step() measures the delta on it.
    void Step(float realDelta);
    void Step();
    // A frame without its drawing (stages 1 to 8): input handled as soon as it arrives, between drawn
    // frames. The next Step draws the state it left.
    void StepWithoutDrawing(float realDelta);
    // Steady-clock seconds the last step spent before drawing (stages 1 to 8): the frame's logic.
    double LastLogicSeconds() const { return lastLogicSeconds; }

    // Scenes.
    void RegisterScene(std::string name, SceneBuilder builder);
    bool HasScene(std::string_view name) const;
    // Loads at the end of the frame: `additive` false unloads every loaded scene first, this one too
    // (it is built afresh; nodes under the persistent root survive). An unknown name logs an error and
    // changes nothing; an additive load of a loaded scene logs a warning and changes nothing.
    void LoadScene(std::string_view name, bool additive = false);
    // Destroys the scene's nodes at the end of the frame; unknown or unloaded names are ignored.
    void UnloadScene(std::string_view name);
    bool IsSceneLoaded(std::string_view name) const;
    // Root node of a loaded scene, or null.
    Node* SceneRoot(std::string_view name) const;
    // Announced after a scene is loaded, with its name.
    Signal<const std::string&> sceneLoaded;

    // The node tree: Root() holds the scene roots and the persistent root.
    Node& Root() { return *root; }
    Node& PersistentRoot() { return *persistentRoot; }
    // The live node with this id, or null.
    Node* Find(NodeId id) const;
    // First node with this name anywhere in the tree (depth first), or null.
    Node* FindByName(std::string_view name) const;

    // Engine services.
    Time& GetTime() { return time; }
    const Time& GetTime() const { return time; }
    Input& GetInput() { return input; }
    Scheduler& Routines() { return *scheduler; }
    TweenManager& Tweens() { return *tweens; }
    ServiceRegistry& Services() { return services; }
    TouchSpace& Touches() { return touchSpace; }
    MainThreadQueue& MainThread() { return *mainThread; }
    StoredSettings& Settings() { return *settings; }
    Resources& GetResources() { return *resources; }
    Random& GetRandom() { return *random; }
    IGraphics* Graphics() const { return graphics; }
    IWebClient* Web() const { return web; }
    IReachability* Reachability() const { return reachability; }
    const std::filesystem::path& DataFolder() const { return dataFolder; }
    // The fake clock when the world made its own, else null.
    FakeClock* OwnFakeClock() { return ownClock.get(); }

    // Cameras by render layer. Layer 0 is the UI: the reference screen itself (world point = screen
    // pixel, y down). Layer n exists once asked for, with its own scene units and y up (centred on the
    // world origin, 960 units half-height until the game sets it).
    Engine::Camera& Camera(int layer = 0);
    const DrawList& GetDrawList() const { return drawList; }

    // Application lifecycle: the platform reports pause (true) and resume (false). A pause writes the
    // stored settings (so does the end of every frame in which one of them changed) and waits until every
    // background save is on the disk (engine/files.h).
    Signal<bool> applicationPause;
    void SetApplicationPaused(bool paused);
    bool IsApplicationPaused() const { return appPaused; }
    // Asks the frame loop to end after this frame; `quitting` is announced first (save here), then the
    // settings are saved and every background save waited for.
    void RequestQuit();
    bool QuitRequested() const { return quitRequested; }
    Signal<> quitting;

    // Main thread only. Runs `action` at the end-of-frame point (step 8), in request order; used by the
    // scene manager and Destroy. Actions requested by those actions run in the same step 8 (a few rounds
    // at most; the rest wait for the next frame).
    void Defer(std::function<void()> action);
    // Runs the end-of-frame changes now, outside a frame (tests and set-up code).
    void ApplyStructureChanges();

private:
    friend class Node;
    NodeId RegisterNode(Node& node);
    void UnregisterNode(Node& node);
    void QueueStart(Component& component);
    void ForgetComponent(const Component& component);
    void StartPending();
    void UpdateTree(Node& node, float deltaTime, bool late);
    void CollectDraw(Node& node, int inheritedLayer);
    void BuildDrawList();
    void StepFrame(float realDelta, bool draw);
    void LoadNow(const std::string& name, bool additive);
    // End of frame: writes the stored settings when a value changed (step 8 of Step).
    void SaveChangedSettings();
    static constexpr double SETTINGS_RETRY_SECONDS = 1.0;
    void UnloadNow(const std::string& name);

    struct LoadedScene {
        std::string name;
        NodeId root;
    };
    struct DrawItem {
        Node* node;
        int layer;
    };

    WorldOptions options;
    std::unique_ptr<FakeClock> ownClock;
    IClock* clock;
    Time time;
    Input input;
    std::filesystem::path dataFolder;
    bool ownsDataFolder = false;
    IGraphics* graphics;
    IWebClient* web;
    std::unique_ptr<IWebClient> ownWeb;  // the offline client when none was given
    IReachability* reachability;
    std::unique_ptr<MainThreadQueue> mainThread;
    std::unique_ptr<StoredSettings> settings;
    std::unique_ptr<Resources> resources;
    std::unique_ptr<Random> random;
    ServiceRegistry services;
    TouchSpace touchSpace;
    std::map<int, Engine::Camera> cameras;
    DrawList drawList;
    std::unique_ptr<Scheduler> scheduler;
    std::unique_ptr<TweenManager> tweens;
    struct NodeSlot {
        Node* node = nullptr;
        std::uint32_t generation = 0;
    };
    std::vector<NodeSlot> nodeSlots;
    std::vector<std::uint32_t> freeNodeSlots;
    std::unique_ptr<Node> root;
    Node* persistentRoot = nullptr;
    std::map<std::string, SceneBuilder, std::less<>> sceneBuilders;
    std::vector<LoadedScene> loadedScenes;
    std::vector<std::function<void()>> deferred;
    std::vector<std::function<void()>> deferredRunning;
    std::vector<Component*> pendingStart;  // added, not yet started
    std::vector<Component*> startBuffer;   // the ones being started this frame
    std::vector<DrawItem> drawQueue;       // this frame's drawable nodes, in tree order
    std::vector<std::pair<int, Engine::Camera*>> drawCameras;
    World* previousCurrent = nullptr;
    double lastStepRealtime = 0.0;
    double lastLogicSeconds = 0.0;
    double nextSettingsSave = 0.0;  // real time before which no settings save is tried again
    bool appPaused = false;
    bool quitRequested = false;
    bool stepping = false;
    bool tearingDown = false;
};

}  // namespace Engine
