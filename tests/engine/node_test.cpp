#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/routine.h"
#include "engine/tween.h"
#include "tests/support/world_fixture.h"

namespace {

using Log = std::vector<std::string>;
using LogPtr = std::shared_ptr<Log>;  // outlives the fixture's world, whose teardown still logs

// Writes every hook it receives, prefixed with its tag, to a shared log.
class Recorder : public Engine::Component {
public:
    Recorder(LogPtr sharedLog, std::string recorderTag) : log(std::move(sharedLog)), tag(std::move(recorderTag)) {}
    void Awake() override { Write("Awake"); }
    void OnEnable() override { Write("OnEnable"); }
    void OnDisable() override { Write("OnDisable"); }
    void Start() override { Write("Start"); }
    void Update(float) override {
        Write("Update");
        if (onUpdate) onUpdate(*this);
    }
    void LateUpdate(float) override { Write("LateUpdate"); }
    void OnDestroy() override { Write("OnDestroy"); }

    std::function<void(Recorder&)> onUpdate;

private:
    void Write(const char* hook) { log->push_back(tag + " " + hook); }
    LogPtr log;
    std::string tag;
};

Log Only(const Log& log, const std::string& hook) {
    Log out;
    for (const auto& line : log)
        if (line.size() > hook.size() && line.compare(line.size() - hook.size(), hook.size(), hook) == 0 &&
            line[line.size() - hook.size() - 1] == ' ')
            out.push_back(line.substr(0, line.size() - hook.size() - 1));
    return out;
}

class NodeTest : public Testing::WorldFixture {};

TEST_F(NodeTest, UpdateRunsInTreeOrderWithSiblingsByDrawOrder) {
    LogPtr logPtr = std::make_shared<Log>();
    Log& log = *logPtr;
    Engine::Node& a = AddNode("a");
    Engine::Node& b = AddNode("b");
    Engine::Node& a1 = a.AddChild("a1");
    Engine::Node& a2 = a.AddChild("a2");
    b.AddComponent<Recorder>(logPtr, "b");
    a.AddComponent<Recorder>(logPtr, "a");
    a1.AddComponent<Recorder>(logPtr, "a1");
    a2.AddComponent<Recorder>(logPtr, "a2");
    a2.SetDrawOrder(-1);  // before a1 from now on
    b.SetDrawOrder(-5);   // before a
    StepFrames(1);
    EXPECT_EQ(Only(log, "Update"), (Log{"b", "a", "a2", "a1"}));
    EXPECT_EQ(Only(log, "LateUpdate"), (Log{"b", "a", "a2", "a1"}));
}

TEST_F(NodeTest, LifecycleHooksComeInOrderAndStartPrecedesTheFirstUpdate) {
    LogPtr logPtr = std::make_shared<Log>();
    Log& log = *logPtr;
    Engine::Node& node = AddNode();
    node.AddComponent<Recorder>(logPtr, "c");
    EXPECT_EQ(log, (Log{"c Awake", "c OnEnable"}));
    StepFrames(2);
    EXPECT_EQ(log, (Log{"c Awake", "c OnEnable", "c Start", "c Update", "c LateUpdate", "c Update", "c LateUpdate"}));
}

TEST_F(NodeTest, ComponentAddedDuringUpdateStartsAndUpdatesFromTheNextFrame) {
    LogPtr logPtr = std::make_shared<Log>();
    Log& log = *logPtr;
    Engine::Node& node = AddNode();
    auto& first = node.AddComponent<Recorder>(logPtr, "first");
    first.onUpdate = [logPtr](Recorder& self) {
        self.GetNode().AddComponent<Recorder>(logPtr, "late");
        self.onUpdate = nullptr;
    };
    StepFrames(1);
    EXPECT_EQ(Only(log, "Update"), (Log{"first"}));
    EXPECT_EQ(Only(log, "LateUpdate"), (Log{"first"}));  // not started: no per-frame hooks yet
    StepFrames(1);
    EXPECT_EQ(Only(log, "Start"), (Log{"first", "late"}));
    EXPECT_EQ(Only(log, "Update"), (Log{"first", "first", "late"}));
}

TEST_F(NodeTest, InactiveComponentStartsWhenFirstActive) {
    LogPtr logPtr = std::make_shared<Log>();
    Log& log = *logPtr;
    Engine::Node& node = AddNode();
    node.SetActive(false);
    node.AddComponent<Recorder>(logPtr, "c");
    StepFrames(3);
    EXPECT_TRUE(Only(log, "Start").empty());
    node.SetActive(true);
    StepFrames(1);
    EXPECT_EQ(Only(log, "Start"), (Log{"c"}));
    EXPECT_EQ(Only(log, "Update"), (Log{"c"}));
}

TEST_F(NodeTest, ActivationPairsEnableAndDisableDownTheTree) {
    LogPtr logPtr = std::make_shared<Log>();
    Log& log = *logPtr;
    Engine::Node& parent = AddNode("parent");
    Engine::Node& child = parent.AddChild("child");
    Engine::Node& hidden = parent.AddChild("hidden");
    hidden.SetActive(false);
    parent.AddComponent<Recorder>(logPtr, "parent");
    child.AddComponent<Recorder>(logPtr, "child");
    hidden.AddComponent<Recorder>(logPtr, "hidden");
    log.clear();
    parent.SetActive(false);
    parent.SetActive(false);
    EXPECT_EQ(log, (Log{"parent OnDisable", "child OnDisable"}));
    EXPECT_FALSE(child.IsActiveInHierarchy());
    EXPECT_TRUE(child.IsActiveSelf());
    log.clear();
    parent.SetActive(true);
    EXPECT_EQ(log, (Log{"parent OnEnable", "child OnEnable"}));
    EXPECT_FALSE(hidden.IsActiveInHierarchy());
}

TEST_F(NodeTest, DestroyDuringUpdateDisablesAtOnceAndFreesAtTheEndOfTheFrame) {
    LogPtr logPtr = std::make_shared<Log>();
    Log& log = *logPtr;
    Engine::Node& killer = AddNode("killer");
    Engine::Node& victim = AddNode("victim");
    Engine::Node& victimChild = victim.AddChild("victimChild");
    auto& k = killer.AddComponent<Recorder>(logPtr, "killer");
    victim.AddComponent<Recorder>(logPtr, "victim");
    victimChild.AddComponent<Recorder>(logPtr, "victimChild");
    StepFrames(1);
    const Engine::NodeId victimId = victim.Id();
    const Engine::NodeId childId = victimChild.Id();
    bool aliveDuringFrame = false;
    k.onUpdate = [&](Recorder& self) {
        Engine::Node* v = self.GetWorld().Find(victimId);
        v->Destroy();
        v->Destroy();  // twice is harmless
        aliveDuringFrame = self.GetWorld().Find(victimId) != nullptr && v->IsDestroyed();
        self.onUpdate = nullptr;
    };
    log.clear();
    StepFrames(1);
    EXPECT_TRUE(aliveDuringFrame);
    EXPECT_EQ(Only(log, "Update"), (Log{"killer"}));
    EXPECT_EQ(Only(log, "OnDisable"), (Log{"victim", "victimChild"}));
    EXPECT_EQ(Only(log, "OnDestroy"), (Log{"victimChild", "victim"}));
    EXPECT_EQ(world.Find(victimId), nullptr);
    EXPECT_EQ(world.Find(childId), nullptr);
    EXPECT_EQ(Scene().Find("victim"), nullptr);
}

TEST_F(NodeTest, WorldRootsRefuseDestruction) {
    Engine::LogCapture capture;
    world.Root().Destroy();
    world.PersistentRoot().Destroy();
    StepFrames(1);
    EXPECT_FALSE(world.Root().IsDestroyed());
    EXPECT_FALSE(world.PersistentRoot().IsDestroyed());
    EXPECT_EQ(capture.Count(Engine::LogLevel::Error), 2);
}

TEST_F(NodeTest, RemoveComponentRunsDisableAndDestroyAtTheEndOfTheFrame) {
    LogPtr logPtr = std::make_shared<Log>();
    Log& log = *logPtr;
    Engine::Node& node = AddNode();
    auto& c = node.AddComponent<Recorder>(logPtr, "c");
    StepFrames(1);
    log.clear();
    node.RemoveComponent(c);
    EXPECT_FALSE(c.IsActiveAndEnabled());
    EXPECT_TRUE(log.empty());
    StepFrames(1);
    EXPECT_EQ(log, (Log{"c OnDisable", "c OnDestroy"}));  // no Update after the request
    EXPECT_TRUE(node.Components().empty());
}

TEST_F(NodeTest, FindsByPathNameAndId) {
    Engine::Node& a = AddNode("a");
    Engine::Node& b = a.AddChild("b");
    Engine::Node& c = b.AddChild("c");
    EXPECT_EQ(a.Find("b/c"), &c);
    EXPECT_EQ(a.Find("b"), &b);
    EXPECT_EQ(a.Find("b/x"), nullptr);
    EXPECT_EQ(a.Find(""), nullptr);
    EXPECT_EQ(world.FindByName("c"), &c);
    EXPECT_EQ(world.Find(c.Id()), &c);
    const Engine::NodeId old = c.Id();
    c.Destroy();
    StepFrames(1);
    Engine::Node& reused = b.AddChild("d");
    EXPECT_EQ(world.Find(old), nullptr);  // even when the slot is reused
    EXPECT_EQ(world.Find(reused.Id()), &reused);
}

TEST_F(NodeTest, SetParentMovesTheNodeAndRefusesCycles) {
    LogPtr logPtr = std::make_shared<Log>();
    Log& log = *logPtr;
    Engine::Node& a = AddNode("a");
    Engine::Node& b = AddNode("b");
    Engine::Node& child = a.AddChild("child");
    child.AddComponent<Recorder>(logPtr, "child");
    b.SetActive(false);
    log.clear();
    child.SetParent(b);
    EXPECT_EQ(child.Parent(), &b);
    EXPECT_EQ(log, (Log{"child OnDisable"}));
    Engine::LogCapture capture;
    b.SetParent(child);
    EXPECT_EQ(b.Parent(), &Scene());
    EXPECT_TRUE(capture.Contains(Engine::LogLevel::Error, "cannot move"));
}

TEST_F(NodeTest, WorldTransformsComposeAndInvert) {
    Engine::Node& parent = AddNode("parent");
    parent.transform.position = {100, 50};
    parent.transform.scale = {2, 2};
    parent.transform.rotation = 90;
    parent.alpha = 0.5f;
    Engine::Node& child = parent.AddChild("child");
    child.transform.position = {10, 0};
    child.alpha = 0.5f;
    const Engine::Vec2 p = child.WorldPosition();
    EXPECT_NEAR(p.x, 100.0f, 1e-3f);
    EXPECT_NEAR(p.y, 70.0f, 1e-3f);
    EXPECT_EQ(child.WorldScale(), (Engine::Vec2{2, 2}));
    EXPECT_FLOAT_EQ(child.WorldAlpha(), 0.25f);
    child.SetWorldPosition({80, 50});
    EXPECT_NEAR(child.WorldPosition().x, 80.0f, 1e-3f);
    EXPECT_NEAR(child.WorldPosition().y, 50.0f, 1e-3f);
    EXPECT_NEAR(child.transform.position.y, 10.0f, 1e-3f);
}

TEST_F(NodeTest, FramePhasesRunInTheDocumentedOrder) {
    struct Phases : Engine::Component {
        Log* log = nullptr;
        void Start() override {
            GetWorld().Tweens().Value(GetNode(), 0, 1, 10, [this](float) { log->push_back("tween"); });
            StartRoutine(Body());
        }
        Engine::Routine Body() {
            for (;;) {
                co_await Engine::NextFrame{};
                log->push_back("routine");
            }
        }
        void Update(float) override { log->push_back("update"); }
        void LateUpdate(float) override { log->push_back("late"); }
    };
    LogPtr logPtr = std::make_shared<Log>();
    Log& log = *logPtr;
    AddNode().AddComponent<Phases>().log = &log;
    StepFrames(1);
    log.clear();
    StepFrames(1);
    EXPECT_EQ(log, (Log{"update", "routine", "tween", "late"}));
}

}  // namespace
