#pragma once
// Web requests in the browser, over the page's fetch (Emscripten's fetch API): requests start on the
// main thread and finish there asynchronously; callbacks reach the game through the main-thread queue
// at the next frame, as with every client (see engine/web.h). The content server must allow the page's
// origin (CORS).
//
// Only http and https addresses are fetched. A body larger than the size limit fails the request with
// "response too large"; no answer in time fails it with "timed out"; no answer at all with "offline".

#include <chrono>
#include <cstddef>
#include <set>
#include <string>

#include "engine/web.h"

namespace Net {

struct FetchWebClientOptions {
    std::chrono::milliseconds timeout{30000};
    std::size_t maxBodyBytes = 64u * 1024u * 1024u;
};

class FetchWebClient final : public Engine::IWebClient {
public:
    explicit FetchWebClient(FetchWebClientOptions options = {});
    // Abandons the requests still running: they never call back.
    ~FetchWebClient() override;

    Engine::WebRequest Get(const std::string& url, Engine::WebProgress onProgress, Engine::WebDone onDone) override;
    Engine::WebRequest Get(const std::string& url, Engine::WebProgress onProgress, Engine::WebDone onDone,
                           std::chrono::milliseconds timeout) override;
    Engine::WebRequest Post(const std::string& url, const std::string& body, const std::string& contentType,
                            Engine::WebDone onDone) override;
    void SetTimeout(std::chrono::milliseconds timeout) override;

    struct Job;
    // The fetch's callbacks (the page's event loop, main thread).
    void Finished(Job* job, bool succeeded, int status, const char* data, std::size_t bytes);
    void Progressed(Job* job, std::size_t received, std::size_t total);

private:
    Engine::WebRequest Start(Job* job);

    FetchWebClientOptions options;
    std::set<Job*> running;
};

}  // namespace Net
