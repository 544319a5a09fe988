// The play screen's logic per frame at the hardest: the fastest scroll, twelve live tiles (long ones
// among them, one held), diamond tiles dropping, touches every few frames and their effects. Each
// iteration is one whole world frame (input, run controller, tiles, routines, tweens); max_us is the
// slowest frame seen.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "audio/capturing_audio_plugin.h"
#include "engine/log.h"
#include "engine/touch_area.h"
#include "engine/world.h"
#include "gameplay/in_game_ui_controller.h"
#include "gameplay/note_simple.h"
#include "gameplay/orvane_game_play.h"

namespace {

using namespace Kesto::Orvane;

class BenchStart final : public NoteStartBase {
public:
    void Press(const TouchCover*) override {
        if (!isClickable) return;
        field->isGameStarted = true;
        field->gameplay->StartGame();
        isClickable = false;
    }
    void ResetForNewGame() override { isClickable = true; }
    void SetLoading(bool show) override { isClickable = !show; }
};

struct Play {
    Kesto::Utils::CapturingAudioPlugin plugin;
    std::unique_ptr<Engine::World> world;
    InGameUIController* field = nullptr;
    OrvaneGamePlay* run = nullptr;
    BenchStart* start = nullptr;
    bool fingerDown = false;
    int failures = 0;

    Play() {
        world = std::make_unique<Engine::World>();
        world->Services().Register<Kesto::Utils::IAudioPlugin>(&plugin);
        Engine::Node& root = world->Root().AddChild("MainGame");
        field = &root.AddChild("NoteField").AddComponent<InGameUIController>();
        Engine::Node& startNode = root.AddChild("NoteStart");
        startNode.AddComponent<Engine::TouchArea>().layer = NoteSimple::TILE_LAYER;
        start = &startNode.AddComponent<BenchStart>();
        field->SetStartTile(start);
        run = &root.AddChild("GamePlay").AddComponent<OrvaneGamePlay>();
        auto config = std::make_shared<GameConfigModel>();
        config->diamondChance = 1.0f;
        config->scoreToDropDiamond = 0;
        config->speedToDropDiamond = 0.0f;
        config->maxDiamondPerGame = 8;  // the field keeps room for eight bonus tiles a run
        run->config = config;
        run->field = field;

        auto song = std::make_shared<SongDataModel>();
        song->storeID = "bench";
        song->version = 1;
        song->tickPerTile = 480;
        song->speedModifier = 1.0f;
        song->maxBPM = 1200.0f;
        auto level = std::make_shared<LevelDataModel>();
        level->songData = song;
        level->BPM = 120.0f;
        level->tickPerQuarterNote = 480;
        level->denominator = 2;
        auto tiles = std::make_shared<TileList>();
        for (int i = 0; i < 60; ++i) {
            TileData tile;
            tile.type = i % 5 == 2 ? TileType::LongNote : TileType::Normal;
            tile.subType = i % 7 == 3 || i % 7 == 4 ? TileType::Dual : TileType::Normal;
            if (tile.type == TileType::LongNote) tile.subType = TileType::Normal;
            tile.durationInTicks = tile.type == TileType::LongNote ? 960 : 480;
            tile.startTime = 0.5f * static_cast<float>(i);
            tile.duration = tile.type == TileType::LongNote ? 1.0f : 0.5f;
            NoteData note;
            note.nodeID = 60 + i % 12;
            note.volume = 0.8f;
            tile.notes.push_back(note);
            tiles->push_back(tile);
        }
        run->Initialize();
        run->SetLevelData(level);
        run->listTilesData = tiles;
        run->PrepareNewGame();
        for (int i = 0; i < 61; ++i) world->Step(1.0f / 60.0f);
        start->Press(nullptr);
        run->maxRunSpeed = 100.0f;
    }

    // One frame of play at the fastest speed: the next tile is touched as it nears the bottom, a finger
    // holds the long tiles, and the run never ends.
    void Frame() {
        run->currentRunSpeed = 5.0f;  // five rows a second: the fastest the configured speeds reach
        Engine::Input& input = world->GetInput();
        if (fingerDown) {
            input.QueueTouch(0, Engine::TouchPhase::Ended, {0.0f, 0.0f}, 0.0);
            fingerDown = false;
        } else if (NoteSimple* next = field->GetLastNoteCanTouch();
                   next && next->Bottom() < field->GetBottomPosition().y + 700.0f) {
            const Engine::Vec2 at = field->FieldToScreen({next->Left() + 136.0f, next->Bottom() + 60.0f});
            input.QueueTouch(0, Engine::TouchPhase::Began, at, 0.0);
            fingerDown = true;
        }
        for (NoteBonus* bonus : field->BonusTiles())
            if (bonus->IsClickable() && bonus->Bottom() < field->GetBottomPosition().y + 300.0f) bonus->Press(nullptr);
        world->Step(1.0f / 60.0f);
        if (run->CurrentGameStage() != GameState::Playing) ++failures;
    }
};

void BM_PlayFrameAtFullSpeed(benchmark::State& state) {
    Engine::LogCapture quiet;
    Play play;
    for (int i = 0; i < 600; ++i) play.Frame();  // warm up the pools
    std::vector<double> frames;
    frames.reserve(static_cast<std::size_t>(state.max_iterations));
    for (auto _ : state) {
        const auto began = std::chrono::steady_clock::now();
        play.Frame();
        const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - began;
        frames.push_back(spent.count());
    }
    std::sort(frames.begin(), frames.end());
    state.counters["p99_us"] = frames[frames.size() * 99 / 100];
    state.counters["max_us"] = frames.back();
    state.counters["failed_frames"] = play.failures;
    state.counters["tiles"] = static_cast<double>(play.run->numTileConsumed);
    state.counters["bonus_tiles"] = static_cast<double>(play.field->BonusTiles().size());
    state.counters["live_tiles"] = static_cast<double>(play.field->GetCountNoteActive());
}
BENCHMARK(BM_PlayFrameAtFullSpeed)->Unit(benchmark::kMicrosecond)->Iterations(6000);

}  // namespace

BENCHMARK_MAIN();
