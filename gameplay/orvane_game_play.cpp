#include "gameplay/orvane_game_play.h"

#include "engine/callback.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/world.h"
#include "song/save_binary_song_data_system.h"
#include "song/tile_preparation.h"

namespace Kesto::Orvane {

OrvaneGamePlay* OrvaneGamePlay::instance = nullptr;

OrvaneGamePlay::OrvaneGamePlay() : speedTableNotes(std::make_shared<std::vector<float>>()) {
    speedTableNotes->reserve(6);
}

OrvaneGamePlay::~OrvaneGamePlay() {
    if (instance == this) instance = nullptr;
}

void OrvaneGamePlay::OnEnable() { instance = this; }

void OrvaneGamePlay::OnDisable() {
    if (instance == this) instance = nullptr;
}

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
    StopRoutine(preparation);
    preparation = {};
    const SongDataModel& song = *currentLevelData->songData;
    std::optional<SongTileData> stored = SaveBinarySongDataSystem::LoadTileData(GetWorld().DataFolder(), song.storeID);
    if (stored && stored->songDataModel->version == song.version) {
        listTilesData = stored->titledata;
        Helpers::Callback(onComplete);
        return;
    }
    preparation = StartRoutine(PrepareTilesRoutine(currentLevelData, std::move(onProgress), std::move(onComplete)));
}

Engine::Routine OrvaneGamePlay::PrepareTilesRoutine(std::shared_ptr<LevelDataModel> level,
                                                    std::function<void(float)> onProgress,
                                                    std::function<void()> onComplete) {
    const std::shared_ptr<NoteList> notes = level->noteData ? level->noteData : std::make_shared<NoteList>();
    const std::shared_ptr<NoteList> playback = level->playbackData ? level->playbackData : std::make_shared<NoteList>();
    const auto tiles = std::make_shared<TileList>();
    tiles->reserve(1000);
    listTilesData = tiles;

    TilePreparation work(*notes, *playback, TileWindow{minTickPerTile, maxTickPerTile}, *tiles);
    const Engine::Time& time = GetWorld().GetTime();
    const std::function<double()> now = [&time] { return time.RealtimeSinceStartup(); };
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

void OrvaneGamePlay::PrepareSpeedTableNotes() {
    if (!currentLevelData || !currentLevelData->songData) {
        speedTableNotes = std::make_shared<std::vector<float>>(BuiltInSpeedTable());
        return;
    }
    speedTableNotes = SpeedTableFor(*currentLevelData->songData, configuredSpeedTable);
}

} // namespace Kesto::Orvane
