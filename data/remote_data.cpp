#include "data/remote_data.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

#include "data/content_server.h"
#include "data/data_files.h"
#include "data/store_data_model.h"
#include "engine/callback.h"
#include "engine/log.h"

namespace Kesto::Orvane {

RemoteData::RemoteData(Engine::World& owner, GameRecords& gameRecords, const bool& debugSwitch)
    : configURL(ContentServer::Url("/Tavik/Lyrastep/config.txt")),
      gameVersionURL(ContentServer::Url("/Tavik/Lyrastep/version.txt")),
      world(owner),
      records(gameRecords),
      printDebug(debugSwitch),
      liveToken(std::make_shared<bool>(true)) {}

RemoteData::~RemoteData() = default;

bool RemoteData::IsOnline(const Engine::World& in) {
    Engine::IReachability* reachability = in.Reachability();
    return reachability && reachability->IsReachable();
}

void RemoteData::Print(std::string_view message) const {
    if (printDebug) Engine::Log::Info(message);
}

void RemoteData::Download(const std::string& url, std::function<void(const Engine::WebResponse&)> onDone) {
    Engine::IWebClient* web = world.Web();
    if (!web) {
        Engine::WebResponse offline;
        offline.error = "offline";
        onDone(offline);
        return;
    }
    std::weak_ptr<bool> alive = liveToken;
    web->Get(
        url, nullptr,
        [alive, onDone = std::move(onDone)](const Engine::WebResponse& response) {
            if (alive.lock()) onDone(response);
        },
        std::chrono::seconds(DOWNLOAD_TIMEOUT_SECONDS));
}

void RemoteData::RefreshGameVersionsData(std::function<void()> onComplete,
                                         std::function<void(const std::string&)> onError) {
    const bool needDownload = !records.versionsData;
    if (!IsOnline(world)) {
        if (needDownload) {
            Helpers::Callback(onError, std::string("Fail to initial game version file"));
        } else {
            Helpers::Callback(onComplete);
            Print("Can not connect to the Internet, using local game version data");
        }
        return;
    }
    Download(gameVersionURL, [this, needDownload, onComplete, onError](const Engine::WebResponse& response) {
        if (!response.Ok()) {
            const std::string error =
                response.error.empty() ? "HTTP " + std::to_string(response.status) : response.error;
            if (needDownload) {
                Helpers::Callback(onError, "Error trying to download game versions data \n " + error);
            } else {
                Print("Failed to download game versions data from the Internet, using local one");
                Helpers::Callback(onComplete);
            }
            return;
        }
        Print("Successfully download game versions from the internet");
        std::optional<GameVersionModel> parsed = Engine::Json::ReadRecord<GameVersionModel>(response.body);
        if (!parsed) {
            Print("Could not de-serialize game version data downloaded from server");
            if (needDownload) {
                Helpers::Callback(onError, std::string("Error trying to parse game version data \n "));
                return;
            }
            Print("Failed to download game version data from the Internet, using local game version");
        } else {
            records.versionsData = std::make_shared<GameVersionModel>(std::move(*parsed));
            DataFiles::Instance().SaveGameVersionsData(records.versionsData.get());
        }
        Helpers::Callback(onComplete);
    });
}

void RemoteData::RefreshGameConfigData(std::function<void(bool)> onComplete,
                                       std::function<void(const std::string&)> onError) {
    const bool needDownload = !records.configs || records.configs->configVersion == 0;
    const std::int32_t wanted = records.VersionsData().config;
    if (!needDownload && records.configs->configVersion == wanted) {
        Print("No changed in game config version, skipping updates...");
        Helpers::Callback(onComplete, false);
        return;
    }
    if (!IsOnline(world)) {
        if (needDownload) {
            Helpers::Callback(onError, std::string("Fail to load configuration file"));
        } else {
            Print("Can not connect to the Internet, using local game config");
            Helpers::Callback(onComplete, false);
        }
        return;
    }
    Download(configURL, [this, needDownload, wanted, onComplete, onError](const Engine::WebResponse& response) {
        if (!response.Ok()) {
            const std::string error =
                response.error.empty() ? "HTTP " + std::to_string(response.status) : response.error;
            if (needDownload) {
                Helpers::Callback(onError, "Error trying to download config data \n " + error);
            } else {
                Print("Failed to download game data from the Internet, using local game config");
                Helpers::Callback(onComplete, false);
            }
            return;
        }
        Print("Successfully download game config");
        std::optional<GameConfigModel> parsed = Engine::Json::ReadRecord<GameConfigModel>(response.body);
        if (!parsed) {
            Print("Could not de-serialize game data downloaded from server");
            if (needDownload) {
                Helpers::Callback(onError, std::string("Error trying to parse config data \n "));
            } else {
                Print("Failed to download game data from the Internet, using local game config");
                Helpers::Callback(onComplete, false);
            }
            return;
        }
        parsed->configVersion = wanted;
        records.configs = std::make_shared<GameConfigModel>(std::move(*parsed));
        DataFiles::Instance().SaveGameConfigData(records.configs.get());
        Print("New game config data loaded, version: " + std::to_string(wanted));
        Helpers::Callback(onComplete, true);
    });
}

void RemoteData::RefreshStoreData(std::function<void(bool)> onComplete,
                                  std::function<void(const std::string&)> onError) {
    if (!records.configs) {
        Helpers::Callback(onError, std::string("Config is null"));
        return;
    }
    const bool needDownload = !records.storeData;
    const std::int32_t wanted = records.VersionsData().store;
    if (!needDownload && records.storeData->version == wanted) {
        Print("No changes to store data, skipping updates...");
        Helpers::Callback(onComplete, false);
        return;
    }
    if (!IsOnline(world)) {
        if (needDownload) {
            Helpers::Callback(onError, std::string("Fail to load store data file"));
        } else {
            Engine::Log::Info("Can not connect to the Internet, using local game store data");
            Helpers::Callback(onComplete, false);
        }
        return;
    }
    Download(records.configs->storeDataURL, [this, needDownload, wanted, onComplete,
                                             onError](const Engine::WebResponse& response) {
        if (!response.Ok()) {
            const std::string error =
                response.error.empty() ? "HTTP " + std::to_string(response.status) : response.error;
            if (needDownload) {
                Helpers::Callback(onError, "Error trying to download store data \n " + error);
            } else {
                Engine::Log::Info("Failed to download game data from the Internet, using local game store data");
                Helpers::Callback(onComplete, false);
            }
            return;
        }
        Engine::Log::Info("Successfully download store data");
        auto loaded = std::make_shared<StoreDataModel>();
        if (!ParseStoreData(response.body, *loaded)) {
            Engine::Log::Info("Could not de-serialize game data downloaded from server");
            if (needDownload) {
                Helpers::Callback(onError, std::string("Error trying to parse store data"));
            } else {
                Engine::Log::Info("Failed to download game data from the Internet, using local store data");
                Helpers::Callback(onComplete, false);
            }
            return;
        }
        loaded->version = wanted;
        records.storeData = std::move(loaded);
        DataFiles::Instance().SaveStoreData(records.storeData.get());
        Engine::Log::Info("New game store data loaded, version: " + std::to_string(wanted));
        Helpers::Callback(onComplete, true);
    });
}

void RemoteData::RefreshRemoteData(std::function<void()> onDone) {
    auto failed = [](std::string_view what) {
        return [what](const std::string& error) { Engine::Log::Warning(std::string(what) + ": " + error); };
    };
    auto storeStep = [this, onDone, failed] {
        std::shared_ptr<StoreDataModel> before = records.storeData;
        RefreshStoreData(
            [this, before, onDone](bool changed) {
                if (changed && before && records.storeData)
                    records.storeData = WithServedSongs(*before, *records.storeData);
                Helpers::Callback(onDone);
            },
            [onDone, failed](const std::string& error) {
                failed("Store data refresh failed")(error);
                Helpers::Callback(onDone);
            });
    };
    auto configStep = [this, storeStep, failed] {
        RefreshGameConfigData([storeStep](bool) { storeStep(); },
                              [storeStep, failed](const std::string& error) {
                                  failed("Game config refresh failed")(error);
                                  storeStep();
                              });
    };
    RefreshGameVersionsData(configStep, [configStep, failed](const std::string& error) {
        failed("Game versions refresh failed")(error);
        configStep();
    });
}

bool RemoteData::LoadRefreshedStoreData() {
    std::optional<std::pair<StoreDataModel, GameVersionModel>> stored = DataFiles::Instance().ReadRefreshedCatalogue();
    if (!stored) return false;
    const auto& [saved, versions] = *stored;
    if (saved.version != versions.store || saved.version < records.VersionsData().store) return false;

    records.storeData = WithServedSongs(records.storeData ? *records.storeData : StoreDataModel{}, saved);
    records.versionsData = std::make_shared<GameVersionModel>(versions);
    return true;
}

std::shared_ptr<StoreDataModel> RemoteData::WithServedSongs(const StoreDataModel& packaged,
                                                            const StoreDataModel& served) {
    auto merged = std::make_shared<StoreDataModel>();
    auto add = [&merged](const std::shared_ptr<SongDataModel>& song) {
        merged->listAllSongs.push_back(song);
        if (song->type == SongItemType::Hot) merged->listHotSongs.push_back(song);
        if (song->type == SongItemType::New) merged->listNewSongs.push_back(song);
    };
    for (const std::shared_ptr<SongDataModel>& song : packaged.listAllSongs)
        if (song && song->songURL.empty()) add(song);
    const std::size_t shipped = merged->listAllSongs.size();
    for (const std::shared_ptr<SongDataModel>& song : served.listAllSongs) {
        if (!song) continue;
        const auto end = merged->listAllSongs.begin() + static_cast<std::ptrdiff_t>(shipped);
        const bool known = std::any_of(merged->listAllSongs.begin(), end,
                                       [&song](const auto& listed) { return listed->storeID == song->storeID; });
        if (!known) add(song);
    }
    merged->version = served.version;
    return merged;
}

}  // namespace Kesto::Orvane
