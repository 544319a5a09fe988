#pragma once
// The run controller of the play screen: the state of one run of one song. It holds the song set-up
// (the current song, its tiles in play order from a ready tile set, a tile file or fresh preparation, the
// tile length and the speed table), the state machine (GameState), the scroll speed and its smooth
// increases, the tile generator over the endlessly repeating tile list, score, stars and crowns (Counter),
// diamond drops, continues and their price, pause, the listening mode and the run-end event OnGameOver.
//
// Sections: song set-up · run · speed · scoring · continue and pause · queries · fields.
//
// Order of use by the play scene: Initialize, SetLevelData, then SetTilesData or PrepareTileData, then
// PrepareNewGame (again for a replay). Every frame the controller lets the note field process this
// frame's touches, then (Playing, AutoPlay) scroll it. Speeds are note-camera scene units (normal rows)
// per second. Everything runs on the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/game_config_model.h"
#include "engine/node.h"
#include "engine/routine.h"
#include "engine/signal.h"
#include "gameplay/game_state.h"
#include "gameplay/play_display.h"
#include "song/song_data_model.h"

namespace Kesto::Orvane {

class InGameUIController;
class NoteSimple;
class NoteBonus;
class FrameTimes;

class OrvaneGamePlay : public Engine::Component {
public:
    // The controller of the active play screen, or null: set while its node is active.
    static OrvaneGamePlay* Instance() { return instance; }

    OrvaneGamePlay();
    ~OrvaneGamePlay() override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    // Touches first, then scrolling in Playing and AutoPlay; Escape pauses (and resumes a pause unless a
    // pause menu is in charge). The notes the touches play are placed at the touch's own moment (the touch's time travels
    // with it to MidiPlayer::PlayPianoNotes).
    void Update(float deltaTime) override;
    // Draws the scrolling field `visualOffsetSeconds` behind the song clock (ahead when negative); the
    // touches are still judged against the field at the song clock.
    void LateUpdate(float deltaTime) override;

    // ---- song set-up ----------------------------------------------------------------------------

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

    // ---- run ------------------------------------------------------------------------------------
    static constexpr std::int32_t TILE_COLUMN = 4;
    static constexpr float MINIMUM_TIME_DIFFERENT = 0.05f;
    static constexpr float SPEED_RAMP_SECONDS = 3.0f;
    static constexpr float CONTINUE_RAMP_SECONDS = 5.0f;
    static constexpr float SPEED_STEP_SECONDS = 0.1f;
    static constexpr int LIVE_TILES = 12;

    // Once per controller: sets up the note field (the scene's, or the service's) and makes the judgement
    // display when the screen has none.
    void Initialize();
    // Resets the run, generates the first twelve tiles, lets the field take touches and keeps the start
    // tile loading for 1.0 s.
    void PrepareNewGame();
    // Reads the configuration in force (UseGameConfig), then resets the run.
    void ResetGame();
    // Where the game's configuration is loaded (GameManager::configs), the run follows it: continue
    // count and price, diamond drops, the touch tolerances and the default speed table.
    void UseGameConfig();
    // Touch on the start tile, or the touch that resumes a continued run.
    void StartGame();
    void SetAutoPlayUI();
    // The next tile of the endless stream (the song repeats, 1500 units further up each time).
    void GenerateNextTile();

    // ---- speed ----------------------------------------------------------------------------------
    // Smoothly from `startSpeed` to min(`targetSpeeds`, maxRunSpeed) in `duration` s, a step every
    // `timeStep` s, advancing only while Playing. A new increase replaces one that is running.
    void IncreaseGameSpeed(float startSpeed, float targetSpeeds, float duration, float timeStep);
    // Awards the next star or crown that has been reached (one per call, none while the speed is
    // changing), raising the speed from the third star on; after the sixth, raises it every third of a
    // song. The speed never rises beyond maxRunSpeed.
    void TryIncreaseSpeed();
    float ConvertTilePerSec2Speed(float tilesPerSecond) const;
    // Element `index` of the speed table; the built-in value where the table is too short.
    float SpeedTableValue(std::size_t index) const;
    // The increment of the endless phase: the last element of a full table.
    float SpeedTableIncrement() const;

    // ---- scoring --------------------------------------------------------------------------------
    void IncreaseAndShowScore(std::int32_t score);
    void TileFinished() { numTileConsumed += 1; }
    void PerfactSystemShow(const TouchCover* touch);
    void ProcessBonusTile(const NoteBonus& tile);
    void ShowRecordProgress(std::int32_t k);
    std::int32_t GetNumTileTillNextStar(std::int32_t currentStar) const;

    // ---- continue and pause -----------------------------------------------------------------------
    bool CanContinue() const;
    std::int32_t GetPriceForContinuePlaying() const;
    // `afterPausing` false: a paid or rewarded continue (counted; the speed drops to speedAfterContinue
    // and climbs back). Either way the run is Continue after 0.5 s and the next touch resumes it.
    void ContinueGame(bool afterPausing);
    Engine::Routine C_RoutineContinueGame();
    void PauseGame();
    void StopAutoPlay();
    void ChangeStatusToGameOver();
    // End of a failure animation: raises OnGameOver.
    void ProcessGameOverEvent();

    // ---- queries --------------------------------------------------------------------------------
    float GetSpeedRatio() const { return speedRatio; }
    float GetCurrentSpeed() const { return currentRunSpeed; }
    float GetSpeedNotes() const { return currentRunSpeed; }
    GameState CurrentGameStage() const { return currentState; }
    const std::shared_ptr<LevelDataModel>& CachedLevelData() const { return currentLevelData; }
    std::int32_t GetTotalTitles() const;
    InGameUIController& Field() const;

    // Raised when a run ends (after the failure animation, or the listening mode's stop button).
    Engine::Signal<> OnGameOver;
    // Raised by every pause that took effect (Escape, PauseGame, the application to the background).
    Engine::Signal<> OnPaused;
    // Set by a screen that offers its own pause menu: the menu alone leaves a pause, so neither Escape
    // nor the return to the foreground resumes the run by itself.
    bool pauseMenu = false;

    // Set by the play scene; null: nothing shown.
    IPlayDisplay* display = nullptr;
    RunLinks links;
    // The configuration in force: the game's (UseGameConfig) where it is loaded, else the one set here,
    // else the built-in defaults.
    std::shared_ptr<const GameConfigModel> config;
    // The note field to drive; null: the world's InGameUIController service.
    InGameUIController* field = nullptr;
    // When set, each Update's duration (steady clock, microseconds) is recorded here.
    FrameTimes* frameTimes = nullptr;
    // The player's offsets in force for this run (read from the stored settings by ResetGame): notes
    // sound this much later, and the field is drawn this much later than the song clock.
    float soundOffsetSeconds = 0.0f;
    float visualOffsetSeconds = 0.0f;

    // ---- fields ---------------------------------------------------------------------------------
    GameState currentState = GameState::Invalid;
    float tileLengthInUnit = 1.0f;  // one normal row in scene units
    std::int32_t normalTileHeightScreenRatio169 = 484;
    std::int32_t tileRowHeight = 480;
    float baseRunSpeed = 0.75f;
    float currentRunSpeed = 0.75f;
    float maxRunSpeed = 3.0f;
    float speedAfterContinue = 2.0f;
    float speedAtFirstTouch = 0.0f;  // the speed when the start tile was touched; 0 before
    float baseLocalRunSpeed = 0.0f;
    float targetSpeed = 0.0f;
    bool isIncreasingSpeed = false;
    float speedRatio = 1.0f;
    std::int32_t starRecords[7] = {0, 0, 0, 0, 0, 0, 0};
    std::int32_t currentNumStar = 0;
    std::int32_t dataCountUsedInSpeedCalculating = 0;
    std::int32_t numTileGenerated = 0;
    std::int32_t numTileConsumed = 0;
    std::int32_t lastGeneratedTileColumn = 0;
    std::int32_t lastDualTileIndex = -1;
    std::int32_t zz_rest_distance = 0;
    std::int32_t numContinue = 0;
    std::int32_t diamondDropped = 0;
    bool isListenThisSong = false;
    bool isInit = false;

    std::shared_ptr<LevelDataModel> currentLevelData;
    std::shared_ptr<TileList> listTilesData;
    std::int32_t ticksPerTile = 96;
    std::int32_t denominator = 2;
    float speedModifier = 1.0f;
    float tickTolerance = 0.125f;
    std::int32_t minTickPerTile = 0;
    std::int32_t maxTickPerTile = 0;
    std::shared_ptr<std::vector<float>> speedTableNotes;
    // The configuration's default speed table, for songs without their own (UseGameConfig sets it).
    std::shared_ptr<std::vector<float>> configuredSpeedTable;

private:
    // The smooth increase in progress, advanced once per frame from Update (a step at most per frame,
    // each after `timeStep` s of game time), so a speed change allocates nothing.
    struct SpeedRamp {
        bool active = false;
        float target = 0.0f;
        float step = 0.0f;
        float timeStep = 0.1f;
        double waited = 0.0;
    };
    void C_SmoothIncreasingSpeed(float startSpeed, float target, float duration, float timeStep);
    void AdvanceSpeedRamp(float deltaTime);
    void RunFrame(float deltaTime);
    void ApplyOffsets();
    // The note camera's drawing shift: applied after the frame's logic, taken back before the next.
    void UndoDrawShift();
    float drawShift = 0.0f;
    float shiftedCameraY = 0.0f;
    SpeedRamp ramp;
    Engine::Routine LoadingRoutine();
    Engine::Routine RecordProgressRoutine(std::int32_t k);
    const GameConfigModel& Config() const;
    Engine::Routine PrepareTilesRoutine(std::shared_ptr<LevelDataModel> level, std::function<void(float)> onProgress,
                                        std::function<void()> onComplete);

    static OrvaneGamePlay* instance;
    Engine::RoutineHandle preparation;
    Engine::RoutineHandle loading;
    Engine::RoutineHandle continuing;
    Engine::RoutineHandle recordProgress;
    Engine::Subscription pauseSubscription;
};

}  // namespace Kesto::Orvane
