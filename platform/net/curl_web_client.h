#pragma once
// Web requests over libcurl: a few worker threads serve the requests in the order they were made;
// callbacks reach the game on the main thread (see engine/web.h).
//
// Only http and https are fetched, also across redirects (at most 5), and a request made over https
// follows only https redirects; certificates are verified.
// A response body larger than the size limit fails the request with "response too large".
// Progress grows in steps of a thousandth (or every 64 KiB); a download of unknown size reports a fraction
// that grows with the bytes received and stays below 1 until the download ends.
// Errors: "unsupported address" (another scheme or no host), "timed out", "response too large", or the
// transport's own description (connection refused, host not found, ...).

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/web.h"

namespace Net {

struct CurlWebClientOptions {
    int workers = 2;
    std::chrono::milliseconds timeout{30000};  // whole request
    std::chrono::milliseconds connectTimeout{10000};
    std::size_t maxBodyBytes = 64u * 1024u * 1024u;
    std::string userAgent = "Orvane";
    std::string caFile;  // certificates trusted besides the system's bundle in its place; empty: the system's
};

class CurlWebClient : public Engine::IWebClient {
public:
    explicit CurlWebClient(CurlWebClientOptions options = {});
    // Abandons the requests still running or waiting (they never call back) and joins the workers.
    ~CurlWebClient() override;

    Engine::WebRequest Get(const std::string& url, Engine::WebProgress onProgress, Engine::WebDone onDone) override;
    Engine::WebRequest Get(const std::string& url, Engine::WebProgress onProgress, Engine::WebDone onDone,
                           std::chrono::milliseconds timeout) override;
    Engine::WebRequest Post(const std::string& url, const std::string& body, const std::string& contentType,
                            Engine::WebDone onDone) override;
    void SetTimeout(std::chrono::milliseconds timeout) override;

    struct Job;

private:
    Engine::WebRequest Start(std::unique_ptr<Job> job);
    void WorkerLoop();
    void Run(Job& job);

    CurlWebClientOptions options;
    std::atomic<long long> timeoutMs;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::unique_ptr<Job>> jobs;  // guarded by mutex
    bool stopping = false;                  // guarded by mutex
    std::atomic<bool> abandon{false};
    std::vector<std::thread> workers;
};

// True when `url` is an http or https address with a host.
bool IsWebAddress(std::string_view url);

}  // namespace Net
