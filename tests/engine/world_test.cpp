#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/log.h"
#include "engine/main_thread_queue.h"
#include "engine/service.h"
#include "engine/stored_settings.h"
#include "engine/web.h"
#include "tests/support/world_fixture.h"

namespace {

class Jukebox : public Engine::Service<Jukebox> {
public:
    int plays = 0;
};

class Counter : public Engine::Component {
public:
    int updates = 0;
    void Update(float) override { ++updates; }
};

class WorldTest : public Testing::WorldFixture {};

TEST_F(WorldTest, ScenesLoadAtTheEndOfTheFrameAndReplaceEachOther) {
    std::vector<std::string> loaded;
    Engine::Subscription sub = world.sceneLoaded.Subscribe([&](const std::string& name) { loaded.push_back(name); });
    world.RegisterScene("Menu", [](Engine::Node& root) { root.AddChild("menu panel").AddComponent<Counter>(); });
    world.RegisterScene("Popup", [](Engine::Node& root) { root.AddChild("popup panel"); });
    Engine::Node& kept = world.PersistentRoot().AddChild("kept");

    world.LoadScene("Menu");
    EXPECT_FALSE(world.IsSceneLoaded("Menu"));  // not before the end of the frame
    StepFrames(1);
    EXPECT_TRUE(world.IsSceneLoaded("Menu"));
    EXPECT_FALSE(world.IsSceneLoaded("Test"));  // a non-additive load unloads the others
    EXPECT_NE(world.SceneRoot("Menu")->Find("menu panel"), nullptr);

    world.LoadScene("Popup", true);
    StepFrames(1);
    EXPECT_TRUE(world.IsSceneLoaded("Menu"));
    EXPECT_TRUE(world.IsSceneLoaded("Popup"));
    EXPECT_EQ(loaded, (std::vector<std::string>{"Menu", "Popup"}));

    world.UnloadScene("Popup");
    world.UnloadScene("Nowhere");
    StepFrames(1);
    EXPECT_FALSE(world.IsSceneLoaded("Popup"));
    EXPECT_EQ(world.FindByName("popup panel"), nullptr);

    // Reloading a loaded scene without `additive` builds it afresh.
    Engine::Node* before = world.SceneRoot("Menu")->Find("menu panel");
    before->GetComponent<Counter>()->updates = 100;
    world.LoadScene("Menu");
    StepFrames(2);
    EXPECT_EQ(world.SceneRoot("Menu")->Find("menu panel")->GetComponent<Counter>()->updates, 1);
    EXPECT_EQ(world.PersistentRoot().Find("kept"), &kept);
}

TEST_F(WorldTest, BadSceneRequestsChangeNothing) {
    Engine::LogCapture capture;
    world.LoadScene("Missing");
    StepFrames(1);
    EXPECT_TRUE(world.IsSceneLoaded("Test"));
    EXPECT_TRUE(capture.Contains(Engine::LogLevel::Error, "Missing"));
    world.LoadScene("Test", true);
    StepFrames(1);
    EXPECT_TRUE(capture.Contains(Engine::LogLevel::Warning, "already loaded"));
    EXPECT_EQ(world.Root().Children().size(), 2u);  // persistent root and one "Test"
}

TEST_F(WorldTest, ServiceIsFoundOrCreatedUnderThePersistentRoot) {
    EXPECT_EQ(Jukebox::TryInstance(), nullptr);
    Jukebox& first = Jukebox::Instance();
    EXPECT_EQ(&Jukebox::Instance(), &first);
    EXPECT_EQ(Jukebox::TryInstance(), &first);
    EXPECT_EQ(first.GetNode().Name(), "Jukebox");
    EXPECT_EQ(first.GetNode().Parent(), &world.PersistentRoot());

    world.RegisterScene("Other", [](Engine::Node&) {});
    world.LoadScene("Other");
    StepFrames(1);
    EXPECT_EQ(&Jukebox::Instance(), &first);  // survives scene changes

    first.GetNode().Destroy();
    StepFrames(1);
    EXPECT_EQ(Jukebox::TryInstance(), nullptr);
    Jukebox& second = Jukebox::Instance();
    EXPECT_EQ(second.plays, 0);
    EXPECT_EQ(world.PersistentRoot().Children().size(), 1u);
}

TEST_F(WorldTest, ServicePlacedInASceneIsTheInstance) {
    world.RegisterScene("Hall", [](Engine::Node& root) { root.AddChild("speaker").AddComponent<Jukebox>().plays = 7; });
    world.LoadScene("Hall");
    StepFrames(1);
    EXPECT_EQ(Jukebox::Instance().plays, 7);
    EXPECT_EQ(world.PersistentRoot().Children().size(), 0u);
}

TEST_F(WorldTest, EveryWorldHasItsOwnServices) {
    Jukebox::Instance().plays = 3;
    {
        Engine::World other;
        EXPECT_EQ(Jukebox::TryInstance(), nullptr);
        EXPECT_EQ(Jukebox::Instance().plays, 0);
    }
    EXPECT_EQ(&Engine::World::Current(), &world);
    EXPECT_EQ(Jukebox::Instance().plays, 3);
}

TEST_F(WorldTest, SecondLiveServiceInstanceIsCaught) {
    Jukebox& first = Jukebox::Instance();
#ifdef NDEBUG
    Engine::LogCapture capture;
    AddNode().AddComponent<Jukebox>();
    EXPECT_TRUE(capture.Contains(Engine::LogLevel::Error, "second live instance"));
    EXPECT_EQ(&Jukebox::Instance(), &first);
#else
    EXPECT_DEATH(AddNode().AddComponent<Jukebox>(), "second live instance");
    (void)first;
#endif
}

TEST_F(WorldTest, MainThreadWorkRunsBeforeUpdateInTheNextStep) {
    std::vector<std::string> order;
    struct Probe : Engine::Component {
        std::vector<std::string>* order = nullptr;
        void Update(float) override { order->push_back("update"); }
    };
    AddNode().AddComponent<Probe>().order = &order;
    StepFrames(1);
    order.clear();
    std::thread worker([&] { world.MainThread().Post([&] { order.push_back("posted"); }); });
    worker.join();
    EXPECT_TRUE(order.empty());
    StepFrames(1);
    EXPECT_EQ(order, (std::vector<std::string>{"posted", "update"}));
}

TEST_F(WorldTest, TimeAndLifecycleSignals) {
    StepFrames(60);
    EXPECT_NEAR(world.GetTime().GameTime(), 1.0, 1e-4);
    EXPECT_NEAR(world.GetTime().RealtimeSinceStartup(), 1.0, 1e-4);
    world.GetTime().SetTimeScale(0.5f);
    StepFrames(60);
    EXPECT_NEAR(world.GetTime().GameTime(), 1.5, 1e-4);
    std::vector<bool> pauses;
    Engine::Subscription sub = world.applicationPause.Subscribe([&](bool p) { pauses.push_back(p); });
    world.SetApplicationPaused(true);
    world.SetApplicationPaused(true);
    StepFrames(60);
    EXPECT_NEAR(world.GetTime().GameTime(), 1.5, 1e-4);
    EXPECT_NEAR(world.GetTime().RealtimeSinceStartup(), 3.0, 1e-4);
    world.SetApplicationPaused(false);
    EXPECT_EQ(pauses, (std::vector<bool>{true, false}));
    world.Step(-1.0f);  // a clock running backwards moves nothing
    EXPECT_NEAR(world.GetTime().GameTime(), 1.5, 1e-4);
    EXPECT_EQ(world.GetTime().UnixNow(), 1767225600 + 3);
}

TEST_F(WorldTest, QuitIsAnnouncedOnceAndSavesTheSettings) {
    int announced = 0;
    Engine::Subscription sub = world.quitting.Subscribe([&] {
        ++announced;
        world.Settings().SetInt("last", 5);
    });
    world.RequestQuit();
    world.RequestQuit();
    EXPECT_EQ(announced, 1);
    EXPECT_TRUE(world.QuitRequested());
    EXPECT_TRUE(std::filesystem::exists(world.DataFolder() / Engine::StoredSettings::FILE_NAME));
}

// A changed setting is on the disk at the end of its frame, and going to the background writes them
// all; a failing write is tried again a second later, not every frame.
TEST_F(WorldTest, ChangedSettingsAreWrittenAtTheEndOfTheFrameAndOnPause) {
    const std::filesystem::path file = world.DataFolder() / Engine::StoredSettings::FILE_NAME;
    const auto stored = [&] { return Engine::StoredSettings(world.DataFolder()).GetInt("WelcomePanel", -1); };
    world.Settings().SetInt("WelcomePanel", 1);
    EXPECT_EQ(stored(), -1);
    StepFrames(1);
    EXPECT_EQ(stored(), 1);
    const auto written = std::filesystem::last_write_time(file);
    StepFrames(3);
    EXPECT_EQ(std::filesystem::last_write_time(file), written) << "nothing changed, nothing written";

    world.Settings().SetInt("WelcomePanel", 2);
    world.SetApplicationPaused(true);
    EXPECT_EQ(stored(), 2);
    world.SetApplicationPaused(false);

    std::filesystem::create_directories(world.DataFolder() / ".settings.json.tmp");
    Engine::LogCapture log;
    world.Settings().SetInt("WelcomePanel", 3);
    StepFrames(30);
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 1);
    std::filesystem::remove(world.DataFolder() / ".settings.json.tmp");
    StepFrames(40);
    EXPECT_EQ(stored(), 3);
}

TEST_F(WorldTest, OwnTemporaryDataFolderGoesWithTheWorld) {
    std::filesystem::path folder;
    {
        Engine::World other;
        folder = other.DataFolder();
        EXPECT_TRUE(std::filesystem::is_directory(folder));
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST_F(WorldTest, StepInsideAStepIsRefused) {
    struct Recursive : Engine::Component {
        void Update(float) override { GetWorld().Step(); }
    };
    AddNode().AddComponent<Recursive>();
    Engine::LogCapture capture;
    StepFrames(1);
    EXPECT_EQ(world.GetTime().FrameCount(), 1u);
    EXPECT_TRUE(capture.Contains(Engine::LogLevel::Error, "Step"));
}

// ---- Signals ----

// A name and a number, appended (g++ 12 at -O3 warns falsely on `"literal" + std::string`).
std::string Named(const char* name, int number) {
    std::string text(name);
    text += std::to_string(number);
    return text;
}

TEST(SignalTest, HandlersMayUnsubscribeAndSubscribeDuringEmit) {
    Engine::Signal<int> signal;
    std::vector<std::string> calls;
    Engine::Subscription a, b, c, late;
    a = signal.Subscribe([&](int v) {
        calls.push_back(Named("a", v));
        a.Reset();  // itself
        b.Reset();  // a later handler: not called any more
        late = signal.Subscribe([&](int w) { calls.push_back(Named("late", w)); });
    });
    b = signal.Subscribe([&](int v) { calls.push_back(Named("b", v)); });
    c = signal.Subscribe([&](int v) { calls.push_back(Named("c", v)); });
    signal.Emit(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "c1"}));
    calls.clear();
    signal.Emit(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"c2", "late2"}));
    EXPECT_EQ(signal.HandlerCount(), 2u);
}

TEST(SignalTest, SubscriptionEndsWithItsScopeAndOutlivesItsSignal) {
    int calls = 0;
    Engine::Subscription outliving;
    {
        Engine::Signal<> signal;
        {
            Engine::Subscription scoped = signal.Subscribe([&] { ++calls; });
            signal.Emit();
        }
        signal.Emit();
        outliving = signal.Subscribe([&] { ++calls; });
    }
    outliving.Reset();  // the signal is gone: nothing happens
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(outliving.IsActive());
}

}  // namespace

namespace {

TEST(WorldCurrentTest, DestroyingWorldsOutOfOrderNeverLeavesADanglingCurrent) {
    auto first = std::make_unique<Engine::World>();
    auto second = std::make_unique<Engine::World>();
    EXPECT_EQ(&Engine::World::Current(), second.get());
    first->Step();  // current while it steps, then back
    EXPECT_EQ(&Engine::World::Current(), second.get());
    first.reset();
    EXPECT_EQ(&Engine::World::Current(), second.get());
    second.reset();
    EXPECT_EQ(Engine::World::TryCurrent(), nullptr);

    auto a = std::make_unique<Engine::World>();
    auto b = std::make_unique<Engine::World>();
    auto c = std::make_unique<Engine::World>();
    b.reset();
    c.reset();  // the one before c is gone: the latest live one takes over
    EXPECT_EQ(Engine::World::TryCurrent(), a.get());
}

}  // namespace

namespace {

class Listener : public Engine::Component {
public:
    bool* sawService = nullptr;
    void OnDestroy() override { *sawService = Jukebox::TryInstance() != nullptr; }
};

TEST(WorldTeardownTest, ScenesCloseBeforeThePersistentServices) {
    bool inScene = false, atRoot = false;
    {
        Engine::World world;
        Jukebox::Instance();
        world.RegisterScene(
            "Play", [&](Engine::Node& root) { root.AddChild("l").AddComponent<Listener>().sawService = &inScene; });
        world.LoadScene("Play");
        world.Step();
        Engine::Node& overlay = world.Root().AddChild("overlay");
        overlay.SetDrawOrder(-5);  // sorts before the persistent root
        overlay.AddComponent<Listener>().sawService = &atRoot;
        world.Step();
    }
    EXPECT_TRUE(inScene);
    EXPECT_TRUE(atRoot);
}

}  // namespace

namespace {

TEST(WorldWebTest, WithoutAClientEveryRequestFailsOfflineAtTheNextFrame) {
    Engine::World world;
    ASSERT_NE(world.Web(), nullptr);
    bool done = false;
    Engine::WebResponse answer;
    world.Web()->Get("https://example.org/x", nullptr, [&](const Engine::WebResponse& response) {
        done = true;
        answer = response;
    });
    EXPECT_FALSE(done) << "callbacks wait for the next frame";
    world.Step();
    ASSERT_TRUE(done);
    EXPECT_FALSE(answer.Ok());
    EXPECT_EQ(answer.error, "offline");
}

}  // namespace
