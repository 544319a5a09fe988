#include "tests/support/world_fixture.h"

namespace Testing {

WorldFixture::WorldFixture() {
    world.RegisterScene("Test", [](Engine::Node&) {});
    world.LoadScene("Test");
    world.ApplyStructureChanges();
}

void WorldFixture::StepFrames(int frames) {
    for (int i = 0; i < frames; ++i) world.Step();
}

Engine::Node& WorldFixture::Scene() { return *world.SceneRoot("Test"); }

Engine::Node& WorldFixture::AddNode(std::string name) { return Scene().AddChild(std::move(name)); }

}  // namespace Testing
