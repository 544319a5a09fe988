#pragma once
// The run controller of the play screen. This file holds the song set-up of a run: the current song,
// its tiles in play order (from a ready tile set, a tile file or fresh preparation of the song's notes),
// the song's tile length and the speed table.
//
// Order of use by the play scene: SetLevelData, then SetTilesData or PrepareTileData, then the start of
// the run, whose reset calls PrepareSpeedTableNotes. Everything runs on the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/node.h"
#include "engine/routine.h"
#include "song/song_data_model.h"

namespace Kesto::Orvane {

class OrvaneGamePlay : public Engine::Component {
public:
    // The controller of the active play screen, or null: set while its node is active.
    static OrvaneGamePlay* Instance() { return instance; }

    OrvaneGamePlay();
    ~OrvaneGamePlay() override;
    void OnEnable() override;
    void OnDisable() override;

    // Makes `dat` (its songData set) the current song and derives the accepted tile-note lengths.
    void SetLevelData(std::shared_ptr<LevelDataModel> dat);
    // Applies a ready tile set (shared, not copied) when it belongs to the current song version; an
    // absent set or another version changes nothing.
    void SetTilesData(const SongTileData* levelData);
    // Produces listTilesData for the current song: from its tile file when that has the current version
    // (onComplete at once), else by preparing the song's sorted noteData and playbackData across frames
    // within a real-time budget per frame, reporting progress in [0, 1) at each pause, then saving the
    // tile file and calling onComplete a frame later. onError is never called.
    void PrepareTileData(std::function<void(float)> onProgress, std::function<void()> onComplete,
                         std::function<void(const std::string&)> onError);
    // Sets speedTableNotes from the song, else the configured default, else the built-in table.
    void PrepareSpeedTableNotes();

    // Real seconds of preparation per frame before the routine waits for the next frame.
    static constexpr double PREPARATION_BUDGET_SECONDS = 0.004;

    std::shared_ptr<LevelDataModel> currentLevelData;
    std::shared_ptr<TileList> listTilesData;
    std::int32_t ticksPerTile = 96;
    std::int32_t denominator = 2;
    float speedModifier = 1.0f;
    float tickTolerance = 0.125f;
    std::int32_t minTickPerTile = 0;
    std::int32_t maxTickPerTile = 0;
    std::shared_ptr<std::vector<float>> speedTableNotes;
    // The configuration's default speed table; set by the play scene when the configuration is loaded.
    std::shared_ptr<std::vector<float>> configuredSpeedTable;

private:
    Engine::Routine PrepareTilesRoutine(std::shared_ptr<LevelDataModel> level, std::function<void(float)> onProgress,
                                        std::function<void()> onComplete);

    static OrvaneGamePlay* instance;
    Engine::RoutineHandle preparation;
};

} // namespace Kesto::Orvane
