#include "gameplay/game_state.h"

namespace Kesto::Orvane {

std::map<std::string, std::int32_t, std::less<>> Counter::countData;

std::string_view GameStateName(GameState state) {
    switch (state) {
        case GameState::Invalid: return "Invalid";
        case GameState::Initialized: return "Initialized";
        case GameState::Playing: return "Playing";
        case GameState::Paused: return "Paused";
        case GameState::GameOver: return "GameOver";
        case GameState::Continue: return "Continue";
        case GameState::AutoPlay: return "AutoPlay";
    }
    return "Invalid";
}

std::int32_t Counter::Count(std::string_view key, std::int32_t value) {
    auto it = countData.find(key);
    if (it == countData.end()) {
        countData.emplace(std::string(key), value);
        return value;
    }
    it->second += value;
    return it->second;
}

std::int32_t Counter::GetQuantity(std::string_view key) {
    auto it = countData.find(key);
    return it == countData.end() ? 0 : it->second;
}

void Counter::Clear() { countData.clear(); }

}  // namespace Kesto::Orvane
