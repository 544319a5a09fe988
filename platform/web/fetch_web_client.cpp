#include "platform/web/fetch_web_client.h"

#include <emscripten/emscripten.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

namespace Net {

struct FetchWebClient::Job {
    FetchWebClient* client = nullptr;
    std::string url;
    bool post = false;
    std::string body;
    std::string contentType;
    Engine::WebProgress onProgress;
    Engine::WebDone onDone;
    long long timeoutMs = 0;
    double startedMs = 0.0;
    float lastReported = -1.0f;
    std::shared_ptr<Engine::WebRequestState> state = std::make_shared<Engine::WebRequestState>();
    emscripten_fetch_t* fetch = nullptr;
};

namespace {

bool IsHttp(const std::string& url) {
    std::string lower = url.substr(0, 8);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    const std::size_t schemeEnd = lower.rfind("//") == std::string::npos ? 0 : lower.find("//") + 2;
    const bool scheme = lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
    return scheme && url.size() > schemeEnd && url[schemeEnd] != '/';
}

FetchWebClient::Job* JobOf(emscripten_fetch_t* fetch) { return static_cast<FetchWebClient::Job*>(fetch->userData); }

void OnSuccess(emscripten_fetch_t* fetch) {
    FetchWebClient::Job* job = JobOf(fetch);
    job->client->Finished(job, true, fetch->status, fetch->data, static_cast<std::size_t>(fetch->numBytes));
}

void OnError(emscripten_fetch_t* fetch) {
    FetchWebClient::Job* job = JobOf(fetch);
    job->client->Finished(job, false, fetch->status, fetch->data, static_cast<std::size_t>(fetch->numBytes));
}

void OnProgress(emscripten_fetch_t* fetch) {
    FetchWebClient::Job* job = JobOf(fetch);
    job->client->Progressed(job, static_cast<std::size_t>(fetch->dataOffset + fetch->numBytes),
                            static_cast<std::size_t>(fetch->totalBytes));
}

}  // namespace

FetchWebClient::FetchWebClient(FetchWebClientOptions clientOptions) : options(clientOptions) {}

FetchWebClient::~FetchWebClient() {
    // Closing a running fetch aborts it; its job is gone from `running` first, so nothing calls back.
    std::set<Job*> left;
    left.swap(running);
    for (Job* job : left) {
        job->state->cancelled.store(true);
        emscripten_fetch_t* fetch = job->fetch;
        job->fetch = nullptr;
        if (fetch) {
            fetch->userData = nullptr;
            fetch->__attributes.onsuccess = nullptr;
            fetch->__attributes.onerror = nullptr;
            fetch->__attributes.onprogress = nullptr;
            emscripten_fetch_close(fetch);
        }
        delete job;
    }
}

Engine::WebRequest FetchWebClient::Get(const std::string& url, Engine::WebProgress onProgress, Engine::WebDone onDone) {
    return Get(url, std::move(onProgress), std::move(onDone), options.timeout);
}

Engine::WebRequest FetchWebClient::Get(const std::string& url, Engine::WebProgress onProgress, Engine::WebDone onDone,
                                       std::chrono::milliseconds timeout) {
    auto* job = new Job;
    job->url = url;
    job->onProgress = std::move(onProgress);
    job->onDone = std::move(onDone);
    job->timeoutMs = timeout.count();
    return Start(job);
}

Engine::WebRequest FetchWebClient::Post(const std::string& url, const std::string& body, const std::string& contentType,
                                        Engine::WebDone onDone) {
    auto* job = new Job;
    job->url = url;
    job->post = true;
    job->body = body;
    job->contentType = contentType;
    job->onDone = std::move(onDone);
    job->timeoutMs = options.timeout.count();
    return Start(job);
}

void FetchWebClient::SetTimeout(std::chrono::milliseconds timeout) { options.timeout = timeout; }

Engine::WebRequest FetchWebClient::Start(Job* job) {
    Engine::WebRequest handle(job->state);
    if (!IsHttp(job->url)) {
        DeliverDone(job->state, std::move(job->onDone), Engine::WebResponse{0, "", "unsupported address"});
        delete job;
        return handle;
    }
    job->client = this;
    job->startedMs = emscripten_get_now();
    emscripten_fetch_attr_t attributes;
    emscripten_fetch_attr_init(&attributes);
    std::strcpy(attributes.requestMethod, job->post ? "POST" : "GET");
    attributes.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attributes.timeoutMSecs = static_cast<unsigned long>(std::max<long long>(job->timeoutMs, 0));
    attributes.onsuccess = OnSuccess;
    attributes.onerror = OnError;
    attributes.onprogress = job->onProgress ? OnProgress : nullptr;
    attributes.userData = job;
    // Kept by the job until the fetch ends: the fetch reads them when it starts.
    static const char* const NO_HEADERS[] = {nullptr};
    const char* postHeaders[] = {"Content-Type", job->contentType.c_str(), nullptr};
    attributes.requestHeaders = job->post && !job->contentType.empty() ? postHeaders : NO_HEADERS;
    if (job->post) {
        attributes.requestData = job->body.data();
        attributes.requestDataSize = job->body.size();
    }
    running.insert(job);
    job->fetch = emscripten_fetch(&attributes, job->url.c_str());
    return handle;
}

void FetchWebClient::Progressed(Job* job, std::size_t received, std::size_t total) {
    if (!running.count(job) || !job->onProgress || total == 0) return;
    const float fraction =
        std::clamp(static_cast<float>(static_cast<double>(received) / static_cast<double>(total)), 0.0f, 1.0f);
    if (fraction < job->lastReported + 0.001f && fraction < 1.0f) return;
    job->lastReported = fraction;
    DeliverProgress(job->state, job->onProgress, fraction);
}

void FetchWebClient::Finished(Job* job, bool succeeded, int status, const char* data, std::size_t bytes) {
    if (!running.erase(job)) return;
    Engine::WebResponse response;
    if (bytes > options.maxBodyBytes) {
        response.error = "response too large";
    } else if (succeeded || status != 0) {
        // An answer arrived, whatever its status.
        response.status = status;
        if (data && bytes) response.body.assign(data, bytes);
    } else if (job->timeoutMs > 0 && emscripten_get_now() - job->startedMs >= static_cast<double>(job->timeoutMs)) {
        response.error = "timed out";
    } else {
        response.error = "offline";
    }
    DeliverDone(job->state, std::move(job->onDone), std::move(response));
    emscripten_fetch_t* fetch = job->fetch;
    job->fetch = nullptr;
    delete job;
    if (fetch) emscripten_fetch_close(fetch);
}

}  // namespace Net
