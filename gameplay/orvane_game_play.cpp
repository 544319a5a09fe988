/*
 * Controls one run of a song: it loads or prepares the tiles, places them one after another, sets
 * the speed, counts stars and moves between the game states. SetLevelData comes first, then
 * PrepareTileData or SetTilesData, then PrepareNewGame, which resets the counters and lays the
 * first tiles; StartGame sets the field moving. Each frame undoes the visual offset, advances the
 * speed ramp, handles touches and scrolls the field. Pressed tiles report back through
 * IncreaseAndShowScore, which also awards stars and raises the speed. Pausing, continuing and game
 * over change currentState, and that state decides whether the field scrolls.
 */
#include "gameplay/orvane_game_play.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <sstream>

#include "audio/audio_manager.h"
#include "audio/play_offsets.h"
#include "data/game_manager.h"
#include "engine/callback.h"
#include "engine/clock.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/world.h"
#include "gameplay/in_game_ui_controller.h"
#include "gameplay/note_effects.h"
#include "gameplay/note_simple.h"
#include "gameplay/run_summary.h"
#include "song/save_binary_song_data_system.h"
#include "song/tile_preparation.h"

namespace Kesto::Orvane {

// Points to the controller enabled last. OnDisable and the destructor clear it only while it still
// points to themselves, so an old controller going away does not unset a newer one.
OrvaneGamePlay* OrvaneGamePlay::instance = nullptr;

OrvaneGamePlay::OrvaneGamePlay() : speedTableNotes(std::make_shared<std::vector<float>>()) {
    speedTableNotes->reserve(6);
}

OrvaneGamePlay::~OrvaneGamePlay() {
    if (instance == this) instance = nullptr;
}

void OrvaneGamePlay::Awake() {
    // A default configuration stands in until UseGameConfig finds the shared one.
    if (!config) config = std::make_shared<GameConfigModel>();
    // When the application comes back, the run continues by itself only if there is no pause menu;
    // with one, it stays paused.
    pauseSubscription = GetWorld().applicationPause.Subscribe([this](bool paused) {
        if (paused)
            PauseGame();
        else if (currentState == GameState::Paused && !pauseMenu)
            ContinueGame(true);
    });
}

void OrvaneGamePlay::OnEnable() { instance = this; }

void OrvaneGamePlay::OnDisable() {
    if (instance == this) instance = nullptr;
    // Takes the shift back while the camera is still the one it was applied to, so it does not
    // outlive the run.
    UndoDrawShift();
    // The offsets belong to the run: the menus' sounds are not moved.
    if (auto* audio = Utils::AudioManager::TryInstance()) {
        audio->soundOffset = 0.0f;
    }
}

// ResetGame calls this, so a changed offset setting takes effect with the next run.
void OrvaneGamePlay::ApplyOffsets() {
    const Utils::PlayOffsets offsets = Utils::PlayOffsets::Load(GetWorld().Settings());
    soundOffsetSeconds = offsets.AudioSeconds();
    visualOffsetSeconds = offsets.VisualSeconds();
    Utils::AudioManager::Instance().soundOffset = soundOffsetSeconds;
}

// Takes back the camera shift that LateUpdate added for drawing only. It has to run before the
// frame's logic, or touches and scrolling would work on the shifted position and the shift would
// add up from frame to frame.
void OrvaneGamePlay::UndoDrawShift() {
    if (drawShift == 0.0f || !isInit) return;
    Engine::Camera& camera = Field().NoteCamera();
    // Something else placed the camera since (the failure animation): nothing of the shift is left.
    if (camera.position.y == shiftedCameraY) camera.position.y -= drawShift;
    drawShift = 0.0f;
}

// Moves the camera by the distance the field scrolls during the visual offset: at speed 10 an
// offset of 0.05 s gives -0.5. The leading UndoDrawShift removes a shift still in place, so two
// never add up.
void OrvaneGamePlay::LateUpdate(float) {
    UndoDrawShift();
    if (!isInit || visualOffsetSeconds == 0.0f) return;
    if (currentState != GameState::Playing && currentState != GameState::AutoPlay) return;
    Engine::Camera& camera = Field().NoteCamera();
    drawShift = -currentRunSpeed * visualOffsetSeconds;
    camera.position.y += drawShift;
    // Read back after the addition, so the exact comparison in UndoDrawShift holds as long as
    // nothing else has moved the camera.
    shiftedCameraY = camera.position.y;
}

// Must come before PrepareTileData, which cuts the tiles with the tick window computed here. A
// level without its song is still stored, and the methods that need the song test for it again.
void OrvaneGamePlay::SetLevelData(std::shared_ptr<LevelDataModel> dat) {
    currentLevelData = std::move(dat);
    if (!currentLevelData || !currentLevelData->songData) {
        Engine::Log::Error("OrvaneGamePlay: SetLevelData needs a level with its song");
        return;
    }
    ticksPerTile = currentLevelData->songData->tickPerTile;
    denominator = currentLevelData->denominator;
    speedModifier = currentLevelData->songData->speedModifier;
    const TileWindow window = TileWindowFor(ticksPerTile, tickTolerance);
    minTickPerTile = window.minTickPerTile;
    maxTickPerTile = window.maxTickPerTile;
}

// Takes over tiles prepared elsewhere, but only for the same song version; other data is ignored
// without a message. A set without a song counts as version 0 and leaves ticksPerTile at 0, which
// ResetGame turns into a speed of 0.
void OrvaneGamePlay::SetTilesData(const SongTileData* levelData) {
    if (!levelData || !currentLevelData || !currentLevelData->songData) return;
    const SongDataModel* setSong = levelData->songDataModel.get();
    const std::int32_t setVersion = setSong ? setSong->version : 0;
    if (setVersion != currentLevelData->songData->version) return;
    listTilesData = levelData->titledata ? levelData->titledata : std::make_shared<TileList>();
    ticksPerTile = setSong ? setSong->tickPerTile : 0;
    currentLevelData->BPM = levelData->BPM;
    denominator = levelData->denominator;
    currentLevelData->denominator = levelData->denominator;
    currentLevelData->tickPerQuarterNote = levelData->tickPerQuarterNote;
}

void OrvaneGamePlay::PrepareTileData(std::function<void(float)> onProgress, std::function<void()> onComplete,
                                     std::function<void(const std::string&)> /*onError*/) {
    if (!currentLevelData || !currentLevelData->songData) {
        Engine::Log::Error("OrvaneGamePlay: PrepareTileData before SetLevelData");
        return;
    }
    // An older preparation still running would go on filling its own list and later call its own
    // onComplete.
    StopRoutine(preparation);
    preparation = {};
    const SongDataModel& song = *currentLevelData->songData;
    std::optional<SongTileData> stored = SaveBinarySongDataSystem::LoadTileData(GetWorld().DataFolder(), song.storeID);
    // Stored tiles are used only for the same song version. In that case onComplete runs before
    // this method returns and no progress is reported; otherwise the tiles are made anew and saved
    // under the same storeID.
    if (stored && stored->songDataModel->version == song.version) {
        listTilesData = stored->titledata;
        Helpers::Callback(onComplete);
        return;
    }
    preparation = StartRoutine(PrepareTilesRoutine(currentLevelData, std::move(onProgress), std::move(onComplete)));
}

// Spreads the preparation over several frames. The parameters are taken by value because the
// coroutine outlives the call that started it; references to the caller's objects could be gone
// after the first co_await.
Engine::Routine OrvaneGamePlay::PrepareTilesRoutine(std::shared_ptr<LevelDataModel> level,
                                                    std::function<void(float)> onProgress,
                                                    std::function<void()> onComplete) {
    const std::shared_ptr<NoteList> notes = level->noteData ? level->noteData : std::make_shared<NoteList>();
    const std::shared_ptr<NoteList> playback = level->playbackData ? level->playbackData : std::make_shared<NoteList>();
    const auto tiles = std::make_shared<TileList>();
    tiles->reserve(1000);
    // The run's list is this same list while it is still being filled, so the tile count is not
    // final until onComplete.
    listTilesData = tiles;

    TilePreparation work(*notes, *playback, TileWindow{minTickPerTile, maxTickPerTile}, *tiles);
    const Engine::Time& time = GetWorld().GetTime();
    const std::function<double()> now = [&time] { return time.RealtimeSinceStartup(); };
    // Each pass works for about PREPARATION_BUDGET_SECONDS and then gives the frame back. Progress
    // is reported only between passes, so short songs that finish in the first one report none.
    while (!work.PrepareFor(PREPARATION_BUDGET_SECONDS, now)) {
        Helpers::Callback(onProgress, static_cast<float>(work.Position()) / static_cast<float>(work.NoteCount()));
        co_await Engine::NextFrame{};
    }

    SongTileData prepared;
    prepared.songDataModel = level->songData;
    prepared.titledata = tiles;
    SaveBinarySongDataSystem::SaveTileData(GetWorld().DataFolder(), prepared, level->songData->storeID);
    co_await Engine::NextFrame{};
    Helpers::Callback(onComplete);
}

// Without a song the built-in table is copied. ResetGame calls this after UseGameConfig, so that a
// newly found configured table is already in place.
void OrvaneGamePlay::PrepareSpeedTableNotes() {
    if (!currentLevelData || !currentLevelData->songData) {
        speedTableNotes = std::make_shared<std::vector<float>>(BuiltInSpeedTable());
        return;
    }
    speedTableNotes = SpeedTableFor(*currentLevelData->songData, configuredSpeedTable);
}

// ---- run ----------------------------------------------------------------------------------------

namespace {

// The speed table of a song without one (also the value of any element a short table lacks).
const std::vector<float>& FallbackSpeedTable() {
    static const std::vector<float> table = BuiltInSpeedTable();
    return table;
}

}  // namespace

const GameConfigModel& OrvaneGamePlay::Config() const {
    static const GameConfigModel defaults;
    return config ? *config : defaults;
}

// The field assigned to this controller wins over the shared instance.
InGameUIController& OrvaneGamePlay::Field() const { return field ? *field : InGameUIController::Instance(); }

// Runs once; later calls return at the flag. PrepareNewGame calls it when nobody has done so
// before.
void OrvaneGamePlay::Initialize() {
    if (isInit) return;
    isInit = true;
    if (!field) field = &InGameUIController::Instance();
    field->Setup(*this);
    // The judgement display belongs to the play screen; a screen without one gets it here, on the UI layer.
    if (!PerfectSystem::Instance()) {
        Engine::Node& judge = GetNode().AddChild("PerfectSystem");
        judge.renderLayer = 0;
        judge.SetDrawOrder(20);
        judge.AddComponent<PerfectSystem>();
    }
}

void OrvaneGamePlay::Update(float deltaTime) {
    // Measured on the steady clock: the frame's logic cost, not game time.
    const auto began = frameTimes ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
    RunFrame(deltaTime);
    if (frameTimes) {
        const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - began;
        frameTimes->Record(spent.count());
    }
}

// The order matters: the draw shift is undone before anything reads the camera, the ramp sets this
// frame's speed, touches are judged on the field as it stood before this frame's scroll, and the
// scroll comes last.
void OrvaneGamePlay::RunFrame(float deltaTime) {
    UndoDrawShift();
    AdvanceSpeedRamp(deltaTime);
    if (!isInit) return;
    InGameUIController& noteField = Field();
    // Notes played by this frame's touches belong to the moment of the touch, not of the frame: a tile
    // places its notes at its own touch (NoteSimple::SoundNotes), the wrong-touch note at its touch.
    noteField.OnProcessInputControl();
    // Before the start tile is touched there is nothing to pause: the screen decides what back does.
    if (GetWorld().GetInput().KeyDown(Engine::Key::Escape) && currentState != GameState::Initialized) {
        if (currentState != GameState::Paused)
            PauseGame();
        else if (!pauseMenu)
            ContinueGame(true);
    }
    // The state is read after touches and the Escape key, so a pause made above already stops this
    // frame's scroll.
    if (currentState == GameState::Playing || currentState == GameState::AutoPlay)
        noteField.ProcessUpdate(currentRunSpeed);
}

std::int32_t OrvaneGamePlay::GetTotalTitles() const {
    return listTilesData ? static_cast<std::int32_t>(listTilesData->size()) : 0;
}

// A table that is too short is filled up from the built-in one; an index beyond both gives 0.
float OrvaneGamePlay::SpeedTableValue(std::size_t index) const {
    if (speedTableNotes && index < speedTableNotes->size()) return (*speedTableNotes)[index];
    const auto& fallback = FallbackSpeedTable();
    return index < fallback.size() ? fallback[index] : 0.0f;
}

// The last element of a full table of six or more is no speed factor but the growth per step after
// the sixth star; TryIncreaseSpeed adds 1 to it, so 0.05 means five percent more.
float OrvaneGamePlay::SpeedTableIncrement() const {
    if (speedTableNotes && speedTableNotes->size() >= 6) return speedTableNotes->back();
    return FallbackSpeedTable().back();
}

float OrvaneGamePlay::ConvertTilePerSec2Speed(float tilesPerSecond) const {
    return tileLengthInUnit * tilesPerSecond * speedModifier;
}

void OrvaneGamePlay::UseGameConfig() {
    const GameManager* manager = GameManager::TryInstance();
    if (!manager || !manager->configs) return;
    // The configuration is compared by pointer and its speed table copied, so the copy is renewed
    // only when a different configuration object arrives.
    if (config != manager->configs || !configuredSpeedTable) {
        config = manager->configs;
        configuredSpeedTable = std::make_shared<std::vector<float>>(manager->configs->defaultSpeedTable);
    }
    if (isInit) {
        InGameUIController& noteField = Field();
        noteField.startToOverlap = config->startSpeedToOverlap;
        noteField.maxSpeedOverlap = config->maxSpeedOverlapRect;
        noteField.maxRect = config->maxRectTouch;
    }
}

// Puts the run back to its start. The configuration comes before the speed table, the table before
// the speeds, and the song's speed limit before the ramp that is capped by it. The listening mode
// is switched off here, so it has to be chosen after this call and before StartGame.
void OrvaneGamePlay::ResetGame() {
    UseGameConfig();
    Counter::Clear();
    ramp = {};
    isIncreasingSpeed = false;
    isListenThisSong = false;
    if (display) display->ShowStopAutoPlay(false);

    PrepareSpeedTableNotes();
    if (display) display->HideRecords();
    currentNumStar = 0;
    tileRowHeight = normalTileHeightScreenRatio169;

    const std::int32_t n = GetTotalTitles();
    // For 100 tiles the thresholds are 33, 66, 100, 132, 200 and 300 finished tiles. For a single
    // tile the raw values 0, 0, 1, 0, 2, 3 are raised by the loop below to 1, 2, 3, 4, 5, 6.
    const std::int32_t third = n / 3;
    // Computed in 64 bits, as 100000 x 30000 tiles would already overflow 32. It fills the slot
    // after the sixth star, which TryIncreaseSpeed does not test.
    const std::int64_t sentinel = std::min<std::int64_t>(100000LL * n, INT32_MAX);
    starRecords[0] = third;
    starRecords[1] = third * 2;
    starRecords[2] = n;
    starRecords[3] = third * 4;
    starRecords[4] = static_cast<std::int32_t>(std::min<std::int64_t>(2LL * n, INT32_MAX));
    starRecords[5] = static_cast<std::int32_t>(std::min<std::int64_t>(3LL * n, INT32_MAX));
    starRecords[6] = static_cast<std::int32_t>(sentinel);
    // Each star and crown takes at least one tile more than the one before (a song of one or two tiles).
    for (int i = 0; i < 6; ++i)
        starRecords[i] = std::max(starRecords[i], i == 0 ? 1 : std::min(starRecords[i - 1] + 1, INT32_MAX - 1));

    numTileConsumed = 0;
    numTileGenerated = 0;
    // With -1, the tiles 0 and 1 can already form a pair, as GenerateNextTile asks for a distance
    // of more than 1; starting from 0 would refuse them.
    lastDualTileIndex = -1;
    // Shows a score of 0. The star test behind it finds nothing, because the finished tiles and
    // stars were set to zero above.
    IncreaseAndShowScore(0);
    numContinue = 0;
    diamondDropped = 0;
    speedAtFirstTouch = 0.0f;

    if (display) {
        display->SetBackground(1);
        display->SetBubbles(false, 0);
        display->SetSnow(false);
        const SongDataModel* song = currentLevelData ? currentLevelData->songData.get() : nullptr;
        const std::int32_t best = song && links.highScore ? links.highScore(song->storeID) : 0;
        display->SetSongInfo(song ? song->name : std::string(), best);
    }

    // The two row markers are one normal row apart.
    tileLengthInUnit = InGameUIController::rowHeight * InGameUIController::FIELD_TO_SCENE;

    const float bpm = currentLevelData ? currentLevelData->BPM : 0.0f;
    const float quarter = currentLevelData ? static_cast<float>(currentLevelData->tickPerQuarterNote) : 0.0f;
    // Tiles per second. The denominator is an exponent of two: 120 BPM, 480 ticks per quarter,
    // denominator 2 and 480 ticks per tile give 2 x 480 x 4 / 4 / 480 = 2. Without ticks per tile
    // the speed is 0 and no division takes place.
    const float tps = ticksPerTile > 0 ? (bpm / 60.0f) * quarter * 4.0f / std::ldexp(1.0f, denominator) /
                                             static_cast<float>(ticksPerTile)
                                       : 0.0f;
    baseRunSpeed = speedModifier * tileLengthInUnit * tps;
    currentRunSpeed = targetSpeed = baseRunSpeed * SpeedTableValue(0);
    // The same speed in field units, which GenerateNextTile uses to turn a pause in the song into
    // a distance: 2 tiles a second with rows of 480 make 960 units a second.
    baseLocalRunSpeed = speedModifier * tps * static_cast<float>(tileRowHeight);
    // This song's limit, before the opening ramp that it caps: a first run climbs as far as a replay.
    const float maxBpm = currentLevelData && currentLevelData->songData ? currentLevelData->songData->maxBPM : 0.0f;
    if (bpm > 0.0f) {
        // A song of 120 BPM with a maxBPM of 150 may reach 1.25 times its base speed.
        maxRunSpeed = baseRunSpeed * (maxBpm / bpm);
    } else {
        Engine::Log::Warning("OrvaneGamePlay: the song has no tempo; its speed stays at the start speed");
        maxRunSpeed = baseRunSpeed;
    }

    // A fast song opens at speedAfterContinue and climbs to its start speed. The ramp moves only
    // while Playing, so waiting at the start tile uses none of it; targetSpeed keeps the full
    // start speed, which the listening mode takes at once.
    if (currentRunSpeed >= speedAfterContinue)
        IncreaseGameSpeed(speedAfterContinue, currentRunSpeed, SPEED_RAMP_SECONDS, SPEED_STEP_SECONDS);
    else
        isIncreasingSpeed = false;
    speedRatio = speedModifier;

    currentState = GameState::Initialized;
    ApplyOffsets();

    // The nearest multiple of three, so that a third of the song is a whole number of tiles in
    // TryIncreaseSpeed: 99 stays 99, 100 becomes 99 and 101 becomes 102. A song of one tile gives
    // 0, which is tested for there.
    const std::int32_t rest = n % 3;
    dataCountUsedInSpeedCalculating = rest == 0 ? n : (rest == 1 ? n - 1 : n + 1);

    if (display) display->ShowBanners(true);
    Field().ResetForNewGame();
}

// ResetGame has to come first: the tiles made here use its row height, speed and counters. Its
// state, Initialized, also keeps bonus tiles out of this first batch.
void OrvaneGamePlay::PrepareNewGame() {
    if (!isInit) Initialize();
    ResetGame();
    for (int i = 0; i < LIVE_TILES; ++i) GenerateNextTile();
    // A prepared run takes touches (the start tile first).
    Field().gameStarted = true;
    StopRoutine(loading);
    loading = StartRoutine(LoadingRoutine());
}

Engine::Routine OrvaneGamePlay::LoadingRoutine() {
    NoteStartBase* start = Field().StartTile();
    if (start) start->SetLoading(true);
    const Engine::Wait wait{1.0f};
    co_await wait;
    // Asked for again after the wait, so that a pointer from before the wait is not used on a
    // start tile that has been replaced meanwhile.
    start = Field().StartTile();
    if (start) start->SetLoading(false);
}

void OrvaneGamePlay::StartGame() {
    // Recorded only on the first start of a run, so a start after a continue keeps the first
    // value.
    if (currentState == GameState::Initialized) speedAtFirstTouch = currentRunSpeed;
    if (isListenThisSong) {
        SetAutoPlayUI();
        currentState = GameState::AutoPlay;
        // The listening mode skips the opening ramp and plays at full start speed from the first
        // moment.
        currentRunSpeed = targetSpeed;
    } else {
        currentState = GameState::Playing;
        Field().gameStarted = true;
    }
    if (display) display->ShowBanners(false);
}

void OrvaneGamePlay::SetAutoPlayUI() {
    if (!display) return;
    display->SetBubbles(true, 0);
    display->SetBackground(4);
    display->SetSnow(true);
    display->ShowStopAutoPlay(true);
}

// Places the next tile of the song above the last one. The song repeats without end: after n tiles
// the index wraps to 0, with an extra 1500 units before the first tile of each repeat.
void OrvaneGamePlay::GenerateNextTile() {
    const std::int32_t n = GetTotalTitles();
    if (n == 0) return;
    if (numTileGenerated < 0) numTileGenerated = 0;
    const std::int32_t i = numTileGenerated % n;
    TileData& tile = (*listTilesData)[static_cast<std::size_t>(i)];
    zz_rest_distance = (i == 0 && numTileGenerated != 0) ? 1500 : 0;

    InGameUIController& noteField = Field();
    Engine::Random& random = GetWorld().GetRandom();
    const NoteSimple* previous = numTileGenerated < 1 ? nullptr : noteField.GetLastNoteGenerate();
    std::int32_t column = 0;
    // The first tile has no predecessor and starts in column 0. PlaceOnField adds fixStartHeight
    // to this value, which is why the positions below have it subtracted.
    float s = -660.0f;
    if (previous && previous->data) {
        const TileData& p = *previous->data;
        const float yP = previous->Bottom();
        const float hP = static_cast<float>(previous->height);
        const float rest = static_cast<float>(zz_rest_distance);
        // The second tile of a dual pair stands at the same height as the first, two columns on.
        // The distance test stops chains: of four dual tiles in a row, 0 and 1 form a pair, 2
        // opens a new row and 3 joins it.
        if (p.subType == TileType::Dual && tile.subType == TileType::Dual && numTileGenerated - lastDualTileIndex > 1) {
            lastDualTileIndex = numTileGenerated;
            column = (lastGeneratedTileColumn + 2) % TILE_COLUMN;
            s = yP - InGameUIController::fixStartHeight + rest;
        } else {
            if (p.subType == TileType::Dual || tile.subType == TileType::Dual) {
                // Next to a pair the column moves on by one. With four columns, a pair in 0 and 2
                // puts the following tile in 3, away from both.
                column = (lastGeneratedTileColumn + 1) % TILE_COLUMN;
            } else {
                column = random.Range(0, TILE_COLUMN);
                if (column == lastGeneratedTileColumn) column = (column + random.Range(1, 3)) % TILE_COLUMN;
            }
            const float endP = p.startTime + p.duration;
            s = yP + hP - InGameUIController::fixStartHeight + rest;
            // A pause of 0.5 s at 960 units a second adds 480 units; pauses up to
            // MINIMUM_TIME_DIFFERENT are dropped and the tiles touch. At a repeat the first tile's
            // start time is normally earlier than endP, so only the rest distance separates them.
            if (tile.startTime > endP + MINIMUM_TIME_DIFFERENT) s += (tile.startTime - endP) * baseLocalRunSpeed;
        }
    }
    lastGeneratedTileColumn = column;

    std::int32_t tileHeight = tileRowHeight;
    if (tile.type == TileType::LongNote && ticksPerTile > 0) {
        // A note of 1200 ticks at 480 ticks per tile is 2.5 rows: with rows of 480 it is 1200
        // high, and its score is 2, as nearbyint by default rounds halves to the even number. The
        // score is written before CreateNewNote because the long tile's Setup reads it.
        const double rows = static_cast<double>(tile.durationInTicks) / static_cast<double>(ticksPerTile);
        tile.score = static_cast<std::int32_t>(std::nearbyint(rows));
        tileHeight = static_cast<std::int32_t>(std::nearbyint(rows * tileRowHeight));
    } else {
        tile.score = 1;
    }

    const GameConfigModel& cfg = Config();
    // Bonuses appear only once the song repeats, next to tiles that are not dual, and above the
    // configured speed and score. The limit counts diamonds placed, picked up or not.
    bool withBonus = currentState == GameState::Playing && numTileGenerated > n && tile.subType != TileType::Dual &&
                     diamondDropped < cfg.maxDiamondPerGame && currentRunSpeed >= cfg.speedToDropDiamond &&
                     Counter::GetQuantity(Counter::KeyScore) >= cfg.scoreToDropDiamond;
    if (withBonus) withBonus = random.Range(0.0f, 1.001f) <= cfg.diamondChance;
    if (withBonus) diamondDropped += 1;

    noteField.CreateNewNote(tile, {0.0f, s}, numTileGenerated, column, tileHeight, withBonus, BonusType::Diamond);
    numTileGenerated = numTileGenerated == INT32_MAX ? 0 : numTileGenerated + 1;
}

// ---- speed --------------------------------------------------------------------------------------

void OrvaneGamePlay::IncreaseGameSpeed(float startSpeed, float targetSpeeds, float duration, float timeStep) {
    // Refused calls leave speed and ramp as they were. Past this test duration is positive, so the
    // step in C_SmoothIncreasingSpeed does not divide by zero.
    if (timeStep > duration || timeStep <= 0.0f || duration < 0.0f) {
        std::ostringstream text;
        text << "Invalid arguments when trying to increase game speed. Duration: " << duration
             << ", TimeStep: " << timeStep;
        Engine::Log::Warning(text.str());
        return;
    }
    // The song's limit caps any target. If the start is already there, no ramp begins and
    // currentRunSpeed stays unchanged.
    const float t = std::min(targetSpeeds, maxRunSpeed);
    if (t <= startSpeed) {
        isIncreasingSpeed = false;
        return;
    }
    C_SmoothIncreasingSpeed(startSpeed, t, duration, timeStep);
}

// Replaces a ramp that is still running. From 5 to 8 in 3 s with a time step of 0.5 s, each step
// adds 0.5.
void OrvaneGamePlay::C_SmoothIncreasingSpeed(float startSpeed, float target, float duration, float timeStep) {
    isIncreasingSpeed = true;
    currentRunSpeed = startSpeed;
    ramp.active = true;
    ramp.target = target;
    ramp.step = (target - startSpeed) / duration * timeStep;
    ramp.timeStep = timeStep;
    ramp.waited = 0.0;
    if (currentRunSpeed >= target) {
        isIncreasingSpeed = false;
        ramp.active = false;
    }
}

void OrvaneGamePlay::AdvanceSpeedRamp(float deltaTime) {
    if (!ramp.active) return;
    ramp.waited += deltaTime;
    // Adding up frame times can end a hair below the time step; the small tolerance keeps that
    // from costing one more frame. Time beyond the step is dropped, so one call makes at most one
    // step.
    if (ramp.waited + 1e-6 < ramp.timeStep) return;
    ramp.waited = 0.0;
    // Outside Playing the speed holds still and the ramp stays active, so a pause does not skip
    // any of the climb.
    if (currentState == GameState::Playing) {
        currentRunSpeed = std::min(currentRunSpeed + ramp.step, ramp.target);
        // The speed relative to the song's own tempo, which also sets the pace of the notes and
        // the size of new touch areas: 6 against a base of 5 gives 1.2 with a modifier of 1.
        speedRatio = baseRunSpeed > 0.0f ? currentRunSpeed / baseRunSpeed * speedModifier : speedModifier;
    }
    if (currentRunSpeed >= ramp.target) {
        isIncreasingSpeed = false;
        ramp.active = false;
    }
}

void OrvaneGamePlay::TryIncreaseSpeed() {
    // Nothing is awarded while the speed climbs; a star reached meanwhile comes with the first
    // score after the ramp, one star for each call.
    if (isIncreasingSpeed) return;
    std::int32_t k = currentNumStar;
    // A reached threshold is awarded even when the count has run past the next one during a speed change,
    // and at the song's top speed too (a song that starts at its limit still earns its stars).
    if (k < 6 && numTileConsumed > 0 && starRecords[k] <= numTileConsumed) {
        k = Counter::Count(Counter::KeyStar, 1);
        currentNumStar = k;
        ShowRecordProgress(k);
        // The first two stars leave the speed alone. The third takes element 1 of the speed table
        // and the sixth element 4, each a factor of the base speed.
        if (k >= 3 && currentRunSpeed < maxRunSpeed) {
            targetSpeed = baseRunSpeed * SpeedTableValue(static_cast<std::size_t>(k - 2));
            IncreaseGameSpeed(currentRunSpeed, targetSpeed, SPEED_RAMP_SECONDS, SPEED_STEP_SECONDS);
        }
        return;
    }
    if (currentRunSpeed >= maxRunSpeed) return;
    const std::int32_t d3 = dataCountUsedInSpeedCalculating;
    // After the sixth star the speed grows at each third of the song. With d3 = 99 that is every
    // 33 tiles: at 330, (330 - 99) x 3 = 693 divides evenly by 99. The growth builds on the
    // current speed, so 10 becomes 10.5 and then 11.025 at five percent.
    if (k >= 6 && d3 > 0 && ((static_cast<std::int64_t>(numTileConsumed) - d3) * 3) % d3 == 0) {
        targetSpeed = currentRunSpeed * (SpeedTableIncrement() + 1.0f);
        IncreaseGameSpeed(currentRunSpeed, targetSpeed, SPEED_RAMP_SECONDS, SPEED_STEP_SECONDS);
    }
}

// ---- scoring ------------------------------------------------------------------------------------

void OrvaneGamePlay::IncreaseAndShowScore(std::int32_t score) {
    // The listening mode stops here, so it earns no score or stars and its speed does not rise. A
    // score of 0 passes and still tests for a star.
    if (isListenThisSong || score < 0) return;
    const std::int32_t total = Counter::Count(Counter::KeyScore, score);
    if (display) display->ShowScore(total, true);
    TryIncreaseSpeed();
}

void OrvaneGamePlay::PerfactSystemShow(const TouchCover* touch) {
    PerfectSystem* judge = PerfectSystem::Instance();
    // A press without a touch, as in the listening mode, gets no judgement.
    if (judge && touch) judge->CheckNoteGoInLineAndShowPerfact(*touch);
}

void OrvaneGamePlay::ProcessBonusTile(const NoteBonus& tile) {
    if (links.addBonus) links.addBonus(tile.bonusType == BonusType::Life);
}

void OrvaneGamePlay::ShowRecordProgress(std::int32_t k) {
    if (display) {
        // The scenery builds up star by star; a value without a case leaves it alone, yet the
        // progress below is still shown.
        switch (k) {
            case 1: display->SetBackground(2); break;
            case 2: display->SetBubbles(true, 10); break;
            case 3: display->SetBubbles(true, 50); break;
            case 4:
                display->SetBackground(3);
                display->SetSnow(true);
                break;
            case 5: display->SetBackground(4); break;
            case 6: display->SetBackground(5); break;
            default: break;
        }
        display->ShowRecordProgress(k);
        if (k == 3) display->ShowEndlessLabel(1.25f);
    }
}

// With 100 tiles and 40 finished, star 1 gives 66 - 40 = 26. A threshold already passed gives a
// negative number, and -1 also answers an index out of range.
std::int32_t OrvaneGamePlay::GetNumTileTillNextStar(std::int32_t currentStar) const {
    if (currentStar < 0 || currentStar >= 7) return -1;
    return starRecords[currentStar] - numTileConsumed;
}

// ---- continue and pause -------------------------------------------------------------------------

bool OrvaneGamePlay::CanContinue() const {
    if (currentState == GameState::AutoPlay) return false;
    return numContinue < Config().maxContinuePerGame;
}

std::int32_t OrvaneGamePlay::GetPriceForContinuePlaying() const {
    // The price is a power of the starting price: 10 gives 10, then 100, then 1000 as continues
    // are used up.
    const double price = std::pow(static_cast<double>(Config().startingPriceToContinue), numContinue + 1.0);
    // Written as a negated comparison so that a price that is not a number also ends here;
    // converting a value outside the 32-bit range would be undefined.
    if (!(price < static_cast<double>(INT32_MAX))) return INT32_MAX;
    if (price <= static_cast<double>(INT32_MIN)) return INT32_MIN;
    return static_cast<std::int32_t>(price);
}

// Only a continue after a failure counts against the limit and drops the speed back to
// speedAfterContinue, from where it climbs to the last target. After a pause the speed stays. A
// second call restarts the half-second wait.
void OrvaneGamePlay::ContinueGame(bool afterPausing) {
    if (!afterPausing) {
        numContinue += 1;
        if (currentRunSpeed > speedAfterContinue)
            IncreaseGameSpeed(speedAfterContinue, targetSpeed, CONTINUE_RAMP_SECONDS, SPEED_STEP_SECONDS);
    }
    StopRoutine(continuing);
    continuing = StartRoutine(C_RoutineContinueGame());
}

Engine::Routine OrvaneGamePlay::C_RoutineContinueGame() {
    const Engine::Wait wait{0.5f};
    co_await wait;
    // The field does not scroll in this state; StartGame brings the run back to Playing.
    currentState = GameState::Continue;
}

void OrvaneGamePlay::PauseGame() {
    // A run that has ended stays ended: pausing must not open a way back into it.
    if (currentState == GameState::GameOver || currentState == GameState::Invalid) return;
    // A continue still waiting would otherwise turn the pause into Continue half a second later.
    StopRoutine(continuing);
    continuing = {};
    currentState = GameState::Paused;
    OnPaused.Emit();
}

// The run is over before its listeners hear of it, so one that prepares the next run keeps it.
void OrvaneGamePlay::StopAutoPlay() {
    currentState = GameState::GameOver;
    OnGameOver.Emit();
}

// Ends the run without telling the listeners, unlike ProcessGameOverEvent.
void OrvaneGamePlay::ChangeStatusToGameOver() { currentState = GameState::GameOver; }

void OrvaneGamePlay::ProcessGameOverEvent() {
    // Set before the event, so that a listener that prepares a new run does not have its state
    // overwritten.
    currentState = GameState::GameOver;
    OnGameOver.Emit();
}

}  // namespace Kesto::Orvane
