#include "data/asset_downloader.h"

#include <array>
#include <ctime>
#include <memory>
#include <system_error>

#include <openssl/evp.h>

#include "data/file_utilities.h"
#include "engine/callback.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/web.h"
#include "engine/world.h"

// The cache password is a build setting: the CMake cache variable ORVANE_CACHE_PASSWORD.
#ifndef ORVANE_CACHE_PASSWORD
#error "ORVANE_CACHE_PASSWORD is not set"
#endif

namespace Kesto::Orvane {

namespace {

constexpr bool IsCachePasswordShape(std::string_view password) {
    if (password.size() != 7) return false;
    for (std::size_t i = 0; i < 3; ++i)
        if (password[i] < 'a' || password[i] > 'z') return false;
    for (std::size_t i = 3; i < 7; ++i)
        if (password[i] < '0' || password[i] > '9') return false;
    return true;
}
static_assert(IsCachePasswordShape(ORVANE_CACHE_PASSWORD),
              "ORVANE_CACHE_PASSWORD must be three lower-case letters followed by four digits");

std::string Sha256Hex(std::string_view text) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1) {
        Engine::Log::Error("SHA-256 failed");
        return {};
    }
    static constexpr char HEX[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        hex += HEX[digest[i] >> 4];
        hex += HEX[digest[i] & 15];
    }
    return hex;
}

std::string UtcNow(const Engine::World& world) {
    const std::time_t now = static_cast<std::time_t>(world.GetTime().UnixNow());
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

std::string ErrorText(const Engine::WebResponse& response) {
    if (!response.error.empty()) return response.error;
    return "HTTP status " + std::to_string(response.status);
}

// A request still running when its routine ends (stall, world torn down) is dropped.
struct RequestOwner {
    Engine::WebRequest request;
    RequestOwner() = default;
    RequestOwner(const RequestOwner&) = delete;
    RequestOwner& operator=(const RequestOwner&) = delete;
    ~RequestOwner() {
        if (request.Active()) request.Cancel();
    }
};

struct Transfer {
    float progress = 0.0f;
    bool done = false;
    Engine::WebResponse response;
};

}  // namespace

std::string_view AssetDownloader::DatabasePassword() { return ORVANE_CACHE_PASSWORD; }

void AssetDownloader::Initialize() { Instance().LoadDatabase(); }

const DownloadedAssetDatabase& AssetDownloader::Database() {
    LoadDatabase();
    return database;
}

std::filesystem::path AssetDownloader::DatabasePath() const { return GetWorld().DataFolder() / DATABASE_FILE; }

std::string AssetDownloader::CachedFileName(std::string_view url, bool hideRealFileName) {
    std::string name = Sha256Hex(url);
    if (hideRealFileName) return name;
    // The last segment, kept only in characters that are safe in a file name.
    const std::size_t slash = url.rfind('/');
    const std::string_view segment = slash == std::string_view::npos ? url : url.substr(slash + 1);
    std::string shown;
    for (char c : segment) {
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                          c == '-' || c == '_';
        if (safe && shown.size() < 96) shown += c;
    }
    if (!shown.empty()) name += "-" + shown;
    return name;
}

void AssetDownloader::LoadDatabase() {
    if (isInitialized) return;
    isInitialized = true;
    database = {};
    const std::filesystem::path path = DatabasePath();
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return;

    std::optional<std::string> text = FileUtilities::LoadFileWithPassword(path, DatabasePassword(), true);
    std::optional<DownloadedAssetDatabase> loaded;
    if (text) {
        std::string reason;
        loaded = Engine::Json::ReadRecord<DownloadedAssetDatabase>(*text, &reason);
        if (!loaded) Engine::Log::Error("Download cache database cannot be read: " + reason);
    }
    if (!loaded) {
        Engine::Files::SetAside(path);
        return;
    }
    // Only copies directly in this data folder are ever read or deleted.
    const std::filesystem::path folder = GetWorld().DataFolder();
    for (auto& [url, item] : loaded->assets) {
        const std::filesystem::path copy = std::filesystem::path(item.localPath).lexically_normal();
        const bool named =
            copy.filename() == CachedFileName(url, true) || copy.filename() == CachedFileName(url, false);
        if (item.url != url || (folder / copy.filename()).lexically_normal() != copy || !named) {
            Engine::Log::Warning("Download cache entry ignored: " + url);
            continue;
        }
        database.assets.emplace(url, std::move(item));
    }
}

void AssetDownloader::SaveDatabase() {
    if (!FileUtilities::SaveFileWithPassword(Engine::Json::WriteRecord(database), DatabasePath(), DatabasePassword(),
                                             true))
        Engine::Log::Error("Download cache database not written");
}

void AssetDownloader::Forget(const std::string& url, bool deleteCopy) {
    auto it = database.assets.find(url);
    if (it == database.assets.end()) return;
    if (deleteCopy) {
        std::error_code error;
        std::filesystem::remove(it->second.localPath, error);
    }
    database.assets.erase(it);
}

std::filesystem::path AssetDownloader::ChooseSource(const Job& job) {
    auto it = database.assets.find(job.url);
    if (it == database.assets.end()) return {};
    if (it->second.version == job.version) {
        std::error_code error;
        if (std::filesystem::is_regular_file(it->second.localPath, error)) return it->second.localPath;
        Forget(job.url, false);
        return {};
    }
    Forget(job.url, true);
    return {};
}

void AssetDownloader::DownloadAndCacheAsset(std::string url, std::int32_t version, DownloadProgress progress,
                                            DownloadFail fail, DownloadFinished finished, bool hideRealFileName,
                                            float timeout, DownloadCheck check) {
    LoadDatabase();
    StartRoutine(Run(Job{std::move(url), version, true, hideRealFileName, timeout, std::move(progress), std::move(fail),
                         std::move(finished), std::move(check)}));
}

void AssetDownloader::DownloadAsset(std::string url, DownloadProgress progress, DownloadFail fail,
                                    DownloadFinished finished, float timeout) {
    StartRoutine(Run(Job{std::move(url), 0, false, true, timeout, std::move(progress), std::move(fail),
                         std::move(finished), nullptr}));
}

Engine::Routine AssetDownloader::Run(Job job) {
    Engine::World& world = GetWorld();
    const std::filesystem::path localCopy = job.useCache ? ChooseSource(job) : std::filesystem::path{};
    if (!localCopy.empty()) {
        // Served from the device, one frame later like any reply.
        co_await Engine::NextFrame{};
        std::optional<std::string> bytes = Engine::Files::Read(localCopy);
        auto it = database.assets.find(job.url);
        const bool known = it != database.assets.end() && it->second.localPath == localCopy.string();
        if (bytes && known && !it->second.sha256.empty() && Sha256Hex(*bytes) == it->second.sha256) {
            Helpers::Callback(job.progress, 1.0f);
            Deliver(job, std::move(*bytes), localCopy);
            co_return;
        }
        if (bytes && known) {
            Engine::Log::Warning("Download cache: the stored copy of " + job.url +
                                 " does not match its checksum; fetching it again");
            Forget(job.url, true);
            SaveDatabase();
        } else if (known) {
            Forget(job.url, false);
        }
    }

    auto transfer = std::make_shared<Transfer>();
    RequestOwner pending;
    Engine::IWebClient* web = world.Web();
    if (!web) {
        Engine::Log::Error("Download error: no web client");
        Helpers::Callback(job.fail, std::string("no web client"));
        co_return;
    }
    pending.request = web->Get(
        job.url, [transfer](float fraction) { transfer->progress = fraction; },
        [transfer](const Engine::WebResponse& response) {
            transfer->response = response;
            transfer->done = true;
        });

    // The time-out measures a stall: the clock restarts whenever the progress has grown.
    float lastProgress = 0.0f;
    float reported = -1.0f;
    double lastChange = world.GetTime().GameTime();
    while (!transfer->done) {
        reported = transfer->progress;
        Helpers::Callback(job.progress, reported);
        const double now = world.GetTime().GameTime();
        if (transfer->progress > lastProgress) {
            lastProgress = transfer->progress;
            lastChange = now;
        } else if (now - lastChange >= job.timeout) {
            pending.request.Cancel();
            Engine::Log::Error(std::string("Download error: ") + TIMED_OUT);
            Helpers::Callback(job.fail, std::string(TIMED_OUT));
            co_return;
        }
        Engine::Wait poll{POLL_INTERVAL};
        co_await poll;
    }

    const Engine::WebResponse& response = transfer->response;
    if (!response.Ok()) {
        const std::string error = ErrorText(response);
        Engine::Log::Error("Download error: " + error);
        Helpers::Callback(job.fail, error);
        co_return;
    }
    // The reply may arrive between two looks at the progress: a complete download always ends at 1.
    if (reported < 1.0f) Helpers::Callback(job.progress, 1.0f);
    Deliver(job, std::move(transfer->response.body), {});
}

void AssetDownloader::Deliver(const Job& job, std::string bytes, const std::filesystem::path& localCopy) {
    const bool fromDevice = !localCopy.empty();
    if (job.check) {
        if (std::optional<std::string> refusal = job.check(bytes)) {
            Engine::Log::Error("Download refused: " + job.url + ": " + *refusal);
            auto it = database.assets.find(job.url);
            if (fromDevice && it != database.assets.end() && it->second.localPath == localCopy.string()) {
                Forget(job.url, true);
                SaveDatabase();
            }
            Helpers::Callback(job.fail, *refusal);
            return;
        }
    }
    if (!job.finished) return;

    DownloadResult result;
    result.fromDevice = fromDevice;
    if (fromDevice) {
        result.localPath = localCopy;
    } else if (job.useCache) {
        const std::filesystem::path path = GetWorld().DataFolder() / CachedFileName(job.url, job.hideRealFileName);
        if (Engine::Files::WriteAtomic(path, bytes)) {
            database.assets[job.url] =
                DownloadedAssetItem{job.url, path.string(), job.version, UtcNow(GetWorld()), Sha256Hex(bytes)};
            SaveDatabase();
            result.localPath = path;
        }
    }
    result.bytes = std::move(bytes);
    job.finished(result);
}

}  // namespace Kesto::Orvane
