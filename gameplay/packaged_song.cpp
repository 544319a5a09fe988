#include "gameplay/packaged_song.h"

#include <string>

#include "data/store_data_model.h"
#include "engine/log.h"
#include "song/save_binary_song_data_system.h"

namespace Kesto::Orvane {

std::optional<PackagedSong> LoadPackagedSong(const Engine::Resources& resources, std::string_view storeID) {
    auto tiles = SaveBinarySongDataSystem::LoadTileDataFromResource(
        storeID, [&resources](const std::string& path) { return resources.LoadText(path); });
    if (!tiles || !tiles->songDataModel || !tiles->titledata) {
        Engine::Log::Error("No packaged song " + std::string(storeID));
        return std::nullopt;
    }
    auto tileSet = std::make_shared<SongTileData>(std::move(*tiles));

    std::shared_ptr<SongDataModel> song;
    if (auto csv = resources.LoadText("store")) {
        StoreDataModel store;
        if (ParseStoreData(*csv, store)) {
            for (const auto& entry : store.listAllSongs) {
                if (entry && entry->storeID == storeID && entry->version == tileSet->songDataModel->version) {
                    song = std::make_shared<SongDataModel>(*entry);
                    break;
                }
            }
        }
    }
    if (!song) song = std::make_shared<SongDataModel>(*tileSet->songDataModel);
    if (song->speedModifier <= 0.0f) {
        Engine::Log::Warning("Song " + song->storeID + " has no speed factor; it plays at factor 1");
        song->speedModifier = 1.0f;
    }
    if (song->maxBPM <= 0.0f) {
        Engine::Log::Warning("Song " + song->storeID + " has no tempo limit; its speed stays as it starts");
        song->maxBPM = tileSet->BPM;
    }
    if (song->tickPerTile <= 0) song->tickPerTile = tileSet->songDataModel->tickPerTile;
    tileSet->songDataModel = song;

    auto level = std::make_shared<LevelDataModel>();
    level->songData = song;
    level->BPM = tileSet->BPM;
    level->tickPerQuarterNote = tileSet->tickPerQuarterNote;
    level->denominator = tileSet->denominator;
    return PackagedSong{level, tileSet};
}

}  // namespace Kesto::Orvane
