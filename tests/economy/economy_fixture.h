#pragma once
// A world with the event bus running, the configuration's defaults and a loaded profile whose lives,
// diamonds and countdown start the test chooses.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "data/game_config_model.h"
#include "data/game_manager.h"
#include "data/message_bus.h"
#include "data/profile_helper.h"
#include "engine/input.h"
#include "engine/node.h"
#include "engine/world.h"
#include "flow/scene_manager.h"

namespace Testing {

inline constexpr std::int64_t NOW = 1772524800;  // 2026-03-03T08:00:00Z

class EconomyFixture : public ::testing::Test {
public:
    // Makes `w` a running game: bus, configuration, profile (the profile's own values until SetProfile).
    static void Boot(Engine::World& w) {
        w.MakeCurrent();
        w.OwnFakeClock()->SetUnixSeconds(NOW);
        Kesto::Utils::MessageBus::Instance().Initialize();
        Kesto::Orvane::GameManager::Instance().configs = std::make_shared<Kesto::Orvane::GameConfigModel>();
        Kesto::Orvane::ProfileHelper::Instance().InitializeUserData();
        Kesto::Orvane::SceneManager::Instance();  // the game's navigation, which opens the popups
    }

protected:
    EconomyFixture() { Boot(world); }

    static void SetProfile(std::int32_t life, std::int32_t diamond, double countdownStart) {
        Kesto::Orvane::UserDataModel data;
        data.life = life;
        data.diamond = diamond;
        data.timeStartCountdown = countdownStart;
        Kesto::Orvane::ProfileHelper::Instance().SetRawUserData(data);
    }
    Kesto::Orvane::GameConfigModel& Config() { return *Kesto::Orvane::GameManager::Instance().configs; }
    Kesto::Orvane::ProfileHelper& Profile() { return Kesto::Orvane::ProfileHelper::Instance(); }
    std::int64_t UnixNow() const { return world.GetTime().UnixNow(); }
    // Runs `seconds` of whole-second frames (each frame one second of real and wall-clock time).
    void RunSeconds(int seconds) {
        for (int i = 0; i < seconds; ++i) world.Step(1.0f);
    }
    void StepFrames(int frames) {
        for (int i = 0; i < frames; ++i) world.Step();
    }
    // A finger put down and lifted on the centre of `node`, as a player taps a button.
    void Tap(const Engine::Node& node) {
        const Engine::Vec2 at = node.WorldPosition();
        world.GetInput().QueueTouch(0, Engine::TouchPhase::Began, at, world.GetTime().RealtimeSinceStartup());
        world.Step();
        world.GetInput().QueueTouch(0, Engine::TouchPhase::Ended, at, world.GetTime().RealtimeSinceStartup());
        world.Step();
    }

    Engine::World world;
};

}  // namespace Testing
