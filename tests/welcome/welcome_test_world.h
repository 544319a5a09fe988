#pragma once
// The game world of the settings tests with the unlocked-songs popup and the welcome panel registered
// and a small catalogue in place.

#include <memory>
#include <string>

#include "data/game_manager.h"
#include "data/store_data_model.h"
#include "menus/unlocked_songs_scenes.h"
#include "menus/welcome_panel_scenes.h"
#include "tests/settings/settings_test_world.h"

namespace WelcomeTest {

using Kesto::Orvane::SongDataModel;
using Kesto::Orvane::SongItemType;

class SongsWorld : public SettingsTest::GameWorld {
protected:
    SongsWorld()
        : GameWorld([](Engine::World& w) {
              Kesto::Orvane::RegisterUnlockedSongsScenes(w);
              Kesto::Orvane::RegisterWelcomePanelScene(w);
          }) {
        auto store = std::make_shared<Kesto::Orvane::StoreDataModel>();
        struct Row {
            int id;
            const char* name;
            int stars;
            SongItemType type;
        };
        for (const Row r :
             {Row{1, "Little Star", 0, SongItemType::Normal}, Row{2, "Morning Waltz", 3, SongItemType::New},
              Row{3, "River Song", 5, SongItemType::Hot}, Row{4, "Night Rain", 8, SongItemType::Normal},
              Row{5, "Paper Moon", 12, SongItemType::New}, Row{6, "Bought Only", -1, SongItemType::Hot}}) {
            auto song = std::make_shared<SongDataModel>();
            song->ID = r.id;
            song->name = r.name;
            song->author = std::string("Composer ") + std::to_string(r.id);
            song->storeID = "song" + std::to_string(r.id);
            song->starsToUnlock = r.stars;
            song->type = r.type;
            store->listAllSongs.push_back(song);
        }
        Kesto::Orvane::GameManager::Instance().storeData = store;
    }

    const Kesto::Orvane::SongList& Catalogue() {
        return Kesto::Orvane::GameManager::Instance().StoreData().listAllSongs;
    }
    std::shared_ptr<SongDataModel> CurrentSong() {
        const auto& level = Kesto::Orvane::GameManager::Instance().SessionData().currentLevel;
        return level ? level->songData : nullptr;
    }
    bool Loaded(const char* scene) { return world.SceneRoot(scene) != nullptr; }
};

}  // namespace WelcomeTest
