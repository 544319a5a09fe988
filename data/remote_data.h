#pragma once
// RemoteData: the remote refresh of the game's records. Each refresh fetches a newer copy from the
// content server (time-out DOWNLOAD_TIMEOUT_SECONDS), compares data versions, replaces the record in
// force and keeps the copy in the data folder; each keeps a flag "needDownload" that is true while there
// is no usable record in force, and reports through `onComplete` / `onError`. The start-up sequence asks
// only for RefreshRemoteData and LoadRefreshedStoreData. Part of GameManager, which holds the records.
// Main thread only; replies run on the main thread, never after this part is gone.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "data/game_records.h"
#include "engine/web.h"
#include "engine/world.h"

namespace Kesto::Orvane {

class RemoteData {
public:
    static constexpr int DOWNLOAD_TIMEOUT_SECONDS = 15;

    // `printDebug` is the owner's switch for the debug prints.
    RemoteData(Engine::World& world, GameRecords& records, const bool& printDebug);
    ~RemoteData();
    RemoteData(const RemoteData&) = delete;
    RemoteData& operator=(const RemoteData&) = delete;

    std::string configURL;
    std::string gameVersionURL;

    void RefreshGameVersionsData(std::function<void()> onComplete, std::function<void(const std::string&)> onError);
    void RefreshGameConfigData(std::function<void(bool)> onComplete, std::function<void(const std::string&)> onError);
    void RefreshStoreData(std::function<void(bool)> onComplete, std::function<void(const std::string&)> onError);
    // The three refreshes in turn (versions, configuration, catalogue); `onDone` runs once after the last,
    // whatever each of them reported (a failure is logged and keeps the record in force). A new catalogue
    // from the server adds its songs to the packaged ones: the game keeps every song it ships, and a
    // served song of the same store id as a packaged one is left out.
    void RefreshRemoteData(std::function<void()> onDone);
    // The catalogue of the last remote refresh, read back from the data folder: its songs are added to the
    // packaged catalogue as a refresh adds them, and its data versions replace the packaged ones, so a
    // refresh with nothing new is skipped and those songs stay listed when the server cannot be reached.
    // False (nothing changed) when there is no usable stored copy, or it is older than the packaged
    // catalogue.
    bool LoadRefreshedStoreData();
    // `packaged`'s songs without a songURL, then those of `served` whose store id is not among them, with
    // `served`'s version.
    static std::shared_ptr<StoreDataModel> WithServedSongs(const StoreDataModel& packaged,
                                                           const StoreDataModel& served);

    // Any network reachability in `world`.
    static bool IsOnline(const Engine::World& world);

private:
    // GET with the download time-out; `onDone` runs on the main thread unless this part is gone.
    void Download(const std::string& url, std::function<void(const Engine::WebResponse&)> onDone);
    void Print(std::string_view message) const;

    Engine::World& world;
    GameRecords& records;
    const bool& printDebug;
    std::shared_ptr<bool> liveToken;  // held weakly by download callbacks
};

}  // namespace Kesto::Orvane
