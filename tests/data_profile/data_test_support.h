#pragma once
// Fixtures of the player-data tests: a temporary data folder that outlives the worlds opened on it (so
// a test can start the game twice), plain file helpers, and the profile loaded the way start-up does.

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "data/game_manager.h"
#include "data/high_score_manager.h"
#include "data/message_bus.h"
#include "data/profile_helper.h"
#include "engine/files.h"
#include "engine/world.h"

namespace DataTest {

namespace fs = std::filesystem;

class TempFolder {
public:
    TempFolder() {
        std::random_device seed;
        path = fs::temp_directory_path() / ("orvane-data-" + std::to_string(seed()) + "-" + std::to_string(seed()));
        fs::create_directories(path);
    }
    ~TempFolder() {
        std::error_code error;
        fs::remove_all(path, error);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const fs::path& Path() const { return path; }
    fs::path operator/(std::string_view name) const { return path / std::string(name); }

private:
    fs::path path;
};

inline void WriteFile(const fs::path& path, std::string_view content) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

// What the disk holds once the pending saves are written.
inline std::optional<std::string> ReadFile(const fs::path& path) {
    Engine::Files::DrainWrites();
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// The profile stored in `path`, or nullopt when there is none or it does not parse.
inline std::optional<Kesto::Orvane::UserDataModel> StoredProfile(const fs::path& path) {
    std::optional<std::string> text = ReadFile(path);
    if (!text) return std::nullopt;
    return Engine::Json::ReadRecord<Kesto::Orvane::UserDataModel>(*text);
}

inline Engine::WorldOptions OptionsFor(const fs::path& dataFolder, const fs::path& assetsRoot = {}) {
    Engine::WorldOptions options;
    options.dataFolder = dataFolder;
    options.assetsRoot = assetsRoot;
    return options;
}

// Loads the profile as the user-data step of start-up does.
inline void LoadProfile() {
    using namespace Kesto::Orvane;
    ProfileHelper::Instance().Initialize();
    ProfileHelper::Instance().InitializeUserData();
    HighScoreManager::Instance().Initialize();
}

// A world on a data folder of its own (or a given one) with the bus running and GameManager set up.
class DataWorld {
public:
    explicit DataWorld(const fs::path& dataFolder, const fs::path& assetsRoot = {})
        : world(std::make_unique<Engine::World>(OptionsFor(dataFolder, assetsRoot))) {
        Kesto::Utils::MessageBus::Instance().Initialize();
        Kesto::Orvane::GameManager::Instance().Initialize();
    }
    Engine::World& operator*() { return *world; }
    Engine::World* operator->() { return world.get(); }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world->Step(1.0f / 60.0f);
    }

private:
    std::unique_ptr<Engine::World> world;
};

}  // namespace DataTest
