#pragma once
// Shared records of a run: its state machine (GameState), the kinds of bonus tile, the run-wide totals
// (Counter) and the note field's record of one finger (TouchCover).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/types.h"

namespace Kesto::Orvane {

enum class GameState : std::int32_t {
    Invalid = 0,
    Initialized = 1,
    Playing = 2,
    Paused = 3,
    GameOver = 4,
    Continue = 5,
    AutoPlay = 6,
};

std::string_view GameStateName(GameState state);

enum class BonusType : std::int32_t { Diamond = 0, Life = 1 };

// Run-wide integer totals by key, read after the run by the continue offer and the result screen.
class Counter {
public:
    static constexpr const char* KeyScore = "Score";
    static constexpr const char* KeyStar = "Star";  // stars and crowns together, 1 to 6

    // Adds `value` to the total of `key` (created with `value` when absent) and returns the new total.
    static std::int32_t Count(std::string_view key, std::int32_t value);
    // The total of `key`, or 0.
    static std::int32_t GetQuantity(std::string_view key);
    static void Clear();

private:
    static std::map<std::string, std::int32_t, std::less<>> countData;
};

// One finger on the field: phases began 0, moved 1, stationary 2, ended 3, cancelled 4; position in
// reference-screen pixels; the real time (IClock::Realtime) of the finger's or key's event the field
// routed last, none for a record that stands for no event (the listening mode's presses).
struct TouchCover {
    enum Phase : std::int32_t { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };
    std::int32_t phase = Began;
    Engine::Vec2 position{0.0f, 0.0f};
    std::int32_t fingerId = 0;
    std::optional<double> timestamp;

    TouchCover() = default;
    explicit TouchCover(std::int32_t id) : fingerId(id) {}
    void Reset() {
        phase = Began;
        position = {0.0f, 0.0f};
        timestamp.reset();
    }
};

}  // namespace Kesto::Orvane
