#pragma once
// What the profile and the start-up sequence need of the achievement module: its definitions, the dumps
// of its progress and their restore. The achievement module registers its implementation in the world's
// services (World::Services().Register<IAchievementModule>); without one, achievements are skipped:
// nothing is dumped into the profile and the definitions are only kept as text.

#include <string>
#include <string_view>

#include <vector>

#include "engine/world.h"

namespace Kesto::Orvane {

class IAchievementModule {
public:
    virtual ~IAchievementModule() = default;

    // Builds the properties and achievements from their CSV tables (property table first).
    virtual void Initialize(std::string_view propertiesCsv, std::string_view achievementsCsv) = 0;
    virtual bool IsInitialized() const = 0;
    // True once the saved progress has been restored into the definitions (start-up calls
    // RestoreProgress, with empty dumps for a new player). Before that the module holds the tables'
    // starting values, not the player's progress, and nothing of it may be saved.
    virtual bool IsProgressRestored() const { return IsInitialized(); }
    bool HasProgressToSave() const { return IsInitialized() && IsProgressRestored(); }
    // The current property values and the unlocked-and-claimed list, in the module's dump format.
    virtual std::string PropertiesDump() const = 0;
    virtual std::string UnlockedAndClaimedDump() const = 0;
    // Restores saved progress from both dumps (start-up, after every step is done); an empty dump
    // restores nothing.
    virtual void RestoreProgress(std::string_view propertiesDump, std::string_view unlockedAndClaimedDump) = 0;
    // Restores one line (its cells) of the unlocked-and-claimed dump.
    virtual void RestoreFromDumpLine(int lineIndex, const std::vector<std::string>& cells) = 0;

    // The module of the current world, or null.
    static IAchievementModule* Find() {
        Engine::World* world = Engine::World::TryCurrent();
        return world ? world->Services().Find<IAchievementModule>() : nullptr;
    }
};

}  // namespace Kesto::Orvane
