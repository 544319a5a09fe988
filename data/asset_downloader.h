#pragma once
// The download service: fetches a file over the engine's web client (engine/web.h) with progress reports
// and a stall time-out, and optionally keeps a versioned copy in the data folder, so that the next
// request for the same URL and version is served from the device. Songs, the remote configuration and
// catalogue, and pictures come through here.
//
// The cache database (one entry per URL) lives in the data folder file DATABASE_FILE, written through
// FileUtilities' password helpers with the cache password, so it is stored encrypted and authenticated.
// A database file that does not decrypt or read back is logged, set aside (engine/files.h) and replaced
// by an empty database; downloads go on working and the next stored copy writes a new file.
//
// Stored copies are named after the SHA-256 of their URL (hex), so no URL can name a path outside the
// data folder, and every copy is written atomically. The database keeps the SHA-256 of each copy's
// bytes: a copy read back that does not match (damaged, replaced, or stored before the checksums were
// kept) is a cache miss, deleted and fetched again.
//
// Callbacks are optional and always run on the main thread, never inside the call that started the
// download (at the earliest in the next frame).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/json.h"
#include "engine/routine.h"
#include "engine/service.h"

namespace Kesto::Orvane {

// One stored copy.
struct DownloadedAssetItem {
    std::string url;
    std::string localPath;  // absolute path of the copy, directly inside the data folder
    std::int32_t version = 0;
    std::string dateCreated;  // UTC, "2026-12-23T10:30:13Z"
    std::string sha256;       // of the copy's bytes (hex); a copy that does not match is not used
};
ORVANE_JSON_RECORD(DownloadedAssetItem, url, localPath, version, dateCreated, sha256)

struct DownloadedAssetDatabase {
    std::map<std::string, DownloadedAssetItem> assets;  // by URL
};
ORVANE_JSON_RECORD(DownloadedAssetDatabase, assets)

// What a finished download hands over.
struct DownloadResult {
    std::string bytes;
    std::filesystem::path localPath;  // the stored copy; empty when nothing was stored
    bool fromDevice = false;          // served from the stored copy, without a request
};

using DownloadProgress = std::function<void(float fraction)>;
using DownloadFail = std::function<void(const std::string& error)>;
using DownloadFinished = std::function<void(const DownloadResult& result)>;
// Looks at the bytes before they are stored: an error text refuses them (nothing is stored, a refused
// stored copy is dropped, and `fail` gets the text); nullopt accepts them.
using DownloadCheck = std::function<std::optional<std::string>(const std::string& bytes)>;

class AssetDownloader : public Engine::Service<AssetDownloader> {
public:
    static constexpr const char* DATABASE_FILE = "4823754324275785482736";
    static constexpr float POLL_INTERVAL = 0.1f;  // game seconds between two looks at a running request
    static constexpr const char* TIMED_OUT = "Request timed out";

    // Loads the database of the current world's instance, once.
    static void Initialize();

    // Serves `url` from the stored copy of this `version`, or fetches it and (when `finished` is given)
    // stores the copy, replacing a copy of another version. `fail` gets the error text of a failed
    // request (also logged as "Download error: <text>"), TIMED_OUT after `timeout` game seconds without
    // progress, or the refusal of `check`. With `hideRealFileName` false the copy's name also shows the
    // URL's last segment, reduced to safe characters.
    void DownloadAndCacheAsset(std::string url, std::int32_t version, DownloadProgress progress, DownloadFail fail,
                               DownloadFinished finished, bool hideRealFileName = true, float timeout = 15.0f,
                               DownloadCheck check = nullptr);
    // The same without the cache.
    void DownloadAsset(std::string url, DownloadProgress progress, DownloadFail fail, DownloadFinished finished,
                       float timeout = 15.0f);

    bool IsInitialized() const { return isInitialized; }
    // The database as loaded and changed so far (initialises first).
    const DownloadedAssetDatabase& Database();
    std::filesystem::path DatabasePath() const;

    // The stored copy's file name for `url`.
    static std::string CachedFileName(std::string_view url, bool hideRealFileName);
    // The cache password: the build setting ORVANE_CACHE_PASSWORD (three lower-case letters, four digits).
    static std::string_view DatabasePassword();

private:
    struct Job {
        std::string url;
        std::int32_t version = 0;
        bool useCache = false;
        bool hideRealFileName = true;
        float timeout = 15.0f;
        DownloadProgress progress;
        DownloadFail fail;
        DownloadFinished finished;
        DownloadCheck check;
    };

    void LoadDatabase();
    void SaveDatabase();
    void Forget(const std::string& url, bool deleteCopy);
    // Where the request for `job` is served from: the stored copy's path, or empty for the network.
    std::filesystem::path ChooseSource(const Job& job);
    Engine::Routine Run(Job job);
    // `localCopy`: the stored copy the bytes were read from, or empty when they came from the network.
    void Deliver(const Job& job, std::string bytes, const std::filesystem::path& localCopy);

    DownloadedAssetDatabase database;
    bool isInitialized = false;
};

}  // namespace Kesto::Orvane
