#pragma once
// A play screen reduced to its logic: a world with its own fake clock and a capturing audio plug-in, the
// note field, a plain start tile and the run controller, with helpers that touch the field the way a
// player does (through the world's input, in reference-screen pixels).

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "audio/capturing_audio_plugin.h"
#include "engine/world.h"
#include "gameplay/in_game_ui_controller.h"
#include "gameplay/note_simple.h"
#include "gameplay/orvane_game_play.h"

namespace Kesto::Orvane::Testing {

// A start tile that starts the run when pressed.
class PlainStart final : public NoteStartBase {
public:
    void Press(const TouchCover* touch) override;
    void ResetForNewGame() override;
    void SetLoading(bool show) override { isClickable = !show; }
};

struct TileSpec {
    TileType type = TileType::Normal;
    TileType subType = TileType::Normal;
    float rows = 1.0f;       // length in normal rows
    float gapBefore = 0.0f;  // seconds of silence before the tile
    int pitch = 60;
    bool withNote = true;
};

class PlayFixture : public ::testing::Test {
protected:
    PlayFixture();
    ~PlayFixture() override;

    // Loads a song of these tiles at `bpm` (4/4, 480 ticks a quarter, one quarter a tile) and prepares a
    // run. maxBPM is twice the tempo unless given.
    void Load(const std::vector<TileSpec>& tiles, float bpm = 120.0f, float maxBpm = 0.0f,
              std::shared_ptr<std::vector<float>> speedTable = nullptr);
    // `count` plain one-row tiles, one after the other.
    static std::vector<TileSpec> Plain(int count);

    void Step(int frames = 1);
    // Steps until `done` holds; false after `seconds` of frames.
    bool StepUntil(const std::function<bool()>& done, double seconds);

    // A finger down (and up on the next frame) at a field point.
    void TapField(Engine::Vec2 fieldPoint, int finger = 0);
    void Down(Engine::Vec2 fieldPoint, int finger = 0);
    void Up(int finger = 0);
    void Key(Engine::Key key, bool down);
    // Plays every tile as it comes near the bottom (a finger down for one frame on its lowest row) for
    // `frames` frames or until `done` holds; true when it held.
    bool PlayAlong(int frames, const std::function<bool()>& done = nullptr);
    // Taps the start tile and waits out its loading second first.
    void StartRun();
    // The middle of a tile's lowest row.
    static Engine::Vec2 Middle(const NoteSimple& note);
    NoteSimple& Active(std::size_t i) { return *field->ActiveNotes().at(i); }
    std::vector<int> SoundedKeys() const;

    Utils::CapturingAudioPlugin plugin;
    std::unique_ptr<Engine::World> world;
    InGameUIController* field = nullptr;
    OrvaneGamePlay* gameplay = nullptr;
    PlainStart* start = nullptr;
    std::shared_ptr<GameConfigModel> config;
    int gameOvers = 0;
    Engine::Subscription gameOverSubscription;
    std::vector<Engine::Vec2> fingerAt = std::vector<Engine::Vec2>(8);
};

}  // namespace Kesto::Orvane::Testing
