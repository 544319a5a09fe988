#pragma once
// Where the game's analytics events go: our own back end, one JSON line per event appended to
// "analytics.jsonl" in the data folder (a plain file, never written through a link; rotated when full), and optionally the same lines posted in batches to an HTTP
// endpoint (off unless the stored setting "analyticsEndpoint" holds an http or https URL).
//
// Line shape: {"time":"2026-01-01T00:00:00Z","name":"Open Scene","parameters":{"Scene name":"Home"}}
// The time is UTC to the second; names and texts are UTF-8 (invalid bytes become U+FFFD). A line holds
// only the event's name and parameters: no device, player or endpoint data.
//
// Threads: SendEvent only formats the line and hands it over; a writer thread appends to the file, and
// uploads go through IWebClient::Post (its own worker), so neither blocks a frame. Sending is
// fire-and-forget: a failed write or upload is logged once and the lines are not retried.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "engine/json.h"

namespace Engine {
class IClock;
class IWebClient;
}  // namespace Engine

namespace Kesto::Utils {

class IAnalyticsBackend {
public:
    virtual ~IAnalyticsBackend() = default;
    // Main thread. `parameters` is a JSON object of texts and integers.
    virtual void SendEvent(std::string_view name, const Engine::Json::Value& parameters) = 0;
    // Main thread, once per frame with the real time: starts an upload when a batch is due.
    virtual void Pump(double /*realtime*/) {}
    // Main thread, at quit: waits until every line sent so far is in the file and starts the upload of
    // the last batch.
    virtual void Flush() = 0;
};

// "2026-01-01T00:00:00Z" for a Unix time in seconds.
std::string FormatUtc(std::int64_t unixSeconds);
// One event as its JSON line, newline included.
std::string AnalyticsLine(std::int64_t unixSeconds, std::string_view name, const Engine::Json::Value& parameters);
// True for an absolute http:// or https:// URL with a host; anything else leaves uploads off.
bool IsUploadEndpoint(std::string_view url);

struct AnalyticsBackendOptions {
    std::filesystem::path file;             // the JSON-lines file (its folder is created when missing)
    const Engine::IClock* clock = nullptr;  // UTC stamps; required
    Engine::IWebClient* web = nullptr;      // null: no uploads
    std::string endpoint;                   // empty or not an http(s) URL: no uploads
    std::size_t uploadBatchEvents = 50;     // an upload starts when this many lines wait ...
    double uploadIntervalSeconds = 30.0;    // ... or when the oldest waiting line is this old
    // A file that would grow past this is renamed to "analytics.1.jsonl" (replacing the older one) and
    // a new file begins: at most two files are kept.
    std::size_t maxFileBytes = std::size_t{4} << 20;
};

class AnalyticsBackend final : public IAnalyticsBackend {
public:
    static constexpr const char* FILE_NAME = "analytics.jsonl";
    static constexpr const char* UPLOAD_CONTENT_TYPE = "application/x-ndjson";

    explicit AnalyticsBackend(AnalyticsBackendOptions options);
    ~AnalyticsBackend() override;  // writes what is left, then stops the writer
    AnalyticsBackend(const AnalyticsBackend&) = delete;
    AnalyticsBackend& operator=(const AnalyticsBackend&) = delete;

    void SendEvent(std::string_view name, const Engine::Json::Value& parameters) override;
    void Pump(double realtime) override;
    void Flush() override;

    bool UploadsEnabled() const { return uploadsOn; }

private:
    struct Upload;
    void WriterLoop();
    void StartUpload();
    void ReportProblems();

    AnalyticsBackendOptions options;
    bool uploadsOn = false;

    // Writer thread hand-over.
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable drained;
    std::string pending;  // lines not yet written
    bool writing = false;
    bool stopping = false;
    bool writeFailed = false;  // set by the writer, reported once on the main thread
    bool writeReported = false;
    std::thread writer;

    // Uploads (main thread).
    std::shared_ptr<Upload> upload;
};

}  // namespace Kesto::Utils
