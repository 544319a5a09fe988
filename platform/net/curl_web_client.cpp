#include "platform/net/curl_web_client.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include <curl/curl.h>

#include "engine/log.h"

namespace Net {

struct CurlWebClient::Job {
    std::string url;
    bool post = false;
    std::string body;
    std::string contentType;
    Engine::WebProgress onProgress;
    Engine::WebDone onDone;
    long long timeoutMs = 0;
    std::shared_ptr<Engine::WebRequestState> state = std::make_shared<Engine::WebRequestState>();
};

namespace {

struct Transfer {
    CurlWebClient::Job& job;
    std::size_t maxBodyBytes;
    const std::atomic<bool>& abandon;
    std::function<void(float)> report;
    std::string body;
    bool tooLarge = false;
    float lastReported = -1.0f;
    curl_off_t lastReportedBytes = 0;
};

// A download of unknown size reports bytes / (bytes + UNKNOWN_SIZE_HALF_BYTES): it keeps growing while
// bytes arrive, so a stall time-out sees a live transfer, and reaches 1 only when the download ends.
constexpr double UNKNOWN_SIZE_HALF_BYTES = 256.0 * 1024.0;
constexpr float LAST_FRACTION_BEFORE_END = 0.999999f;
// A report comes when the fraction grew by a thousandth or REPORT_BYTES more arrived: fine enough for
// any progress bar and for slow large files, few enough to keep the main-thread queue short.
constexpr float REPORT_STEP = 0.001f;
constexpr curl_off_t REPORT_BYTES = 64 * 1024;

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    if (transfer.body.size() + bytes > transfer.maxBodyBytes) {
        transfer.tooLarge = true;
        return 0;  // stops the transfer
    }
    transfer.body.append(data, bytes);
    return bytes;
}

int OnTransferInfo(void* user, curl_off_t downloadTotal, curl_off_t downloadNow, curl_off_t, curl_off_t) {
    auto& transfer = *static_cast<Transfer*>(user);
    if (transfer.abandon.load(std::memory_order_acquire) ||
        transfer.job.state->cancelled.load(std::memory_order_acquire))
        return 1;  // aborts the transfer
    if (!transfer.job.onProgress || downloadNow <= 0) return 0;
    const double now = static_cast<double>(downloadNow);
    const float fraction =
        downloadTotal > 0
            ? std::clamp(static_cast<float>(now / static_cast<double>(downloadTotal)), 0.0f, 1.0f)
            : std::min(static_cast<float>(now / (now + UNKNOWN_SIZE_HALF_BYTES)), LAST_FRACTION_BEFORE_END);
    // Never backwards: a size learnt late can make the known-size fraction smaller for a while.
    if (!(fraction > transfer.lastReported)) return 0;
    if (fraction >= transfer.lastReported + REPORT_STEP || fraction == 1.0f ||
        downloadNow - transfer.lastReportedBytes >= REPORT_BYTES) {
        transfer.lastReported = fraction;
        transfer.lastReportedBytes = downloadNow;
        transfer.report(fraction);
    }
    return 0;
}

std::string Describe(CURLcode code, const char* detail) {
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT: return "timed out";
        case CURLE_UNSUPPORTED_PROTOCOL: return "unsupported address";
        default: break;
    }
    if (detail && detail[0] != '\0') return detail;
    return curl_easy_strerror(code);
}

void InitialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

bool IsWebAddress(std::string_view url) {
    std::string lower(url.substr(0, 8));
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    std::size_t hostStart = 0;
    if (lower.starts_with("http://"))
        hostStart = 7;
    else if (lower.starts_with("https://"))
        hostStart = 8;
    else
        return false;
    if (url.size() <= hostStart) return false;
    const char first = url[hostStart];
    if (first == '/' || first == '?' || first == '#' || first == ':') return false;
    return url.find_first_of(std::string_view(" \t\r\n\0", 5)) == std::string_view::npos;
}

CurlWebClient::CurlWebClient(CurlWebClientOptions clientOptions)
    : options(std::move(clientOptions)), timeoutMs(options.timeout.count()) {
    InitialiseCurlOnce();
    const int count = std::max(1, options.workers);
    for (int i = 0; i < count; ++i) workers.emplace_back([this] { WorkerLoop(); });
}

CurlWebClient::~CurlWebClient() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
        jobs.clear();
    }
    abandon.store(true, std::memory_order_release);
    wake.notify_all();
    for (auto& worker : workers) worker.join();
}

void CurlWebClient::SetTimeout(std::chrono::milliseconds timeout) { timeoutMs.store(timeout.count()); }

Engine::WebRequest CurlWebClient::Get(const std::string& url, Engine::WebProgress onProgress, Engine::WebDone onDone) {
    auto job = std::make_unique<Job>();
    job->url = url;
    job->onProgress = std::move(onProgress);
    job->onDone = std::move(onDone);
    return Start(std::move(job));
}

Engine::WebRequest CurlWebClient::Get(const std::string& url, Engine::WebProgress onProgress, Engine::WebDone onDone,
                                      std::chrono::milliseconds timeout) {
    auto job = std::make_unique<Job>();
    job->url = url;
    job->onProgress = std::move(onProgress);
    job->onDone = std::move(onDone);
    job->timeoutMs = timeout.count();
    return Start(std::move(job));
}

Engine::WebRequest CurlWebClient::Post(const std::string& url, const std::string& body, const std::string& contentType,
                                       Engine::WebDone onDone) {
    auto job = std::make_unique<Job>();
    job->url = url;
    job->post = true;
    job->body = body;
    job->contentType = contentType;
    job->onDone = std::move(onDone);
    return Start(std::move(job));
}

Engine::WebRequest CurlWebClient::Start(std::unique_ptr<Job> job) {
    if (job->timeoutMs <= 0) job->timeoutMs = timeoutMs.load();
    Engine::WebRequest handle(job->state);
    if (!IsWebAddress(job->url)) {
        DeliverDone(job->state, std::move(job->onDone), Engine::WebResponse{0, "", "unsupported address"});
        return handle;
    }
    {
        std::lock_guard lock(mutex);
        jobs.push_back(std::move(job));
    }
    wake.notify_one();
    return handle;
}

void CurlWebClient::WorkerLoop() {
    for (;;) {
        std::unique_ptr<Job> job;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return stopping || !jobs.empty(); });
            if (stopping) return;
            job = std::move(jobs.front());
            jobs.pop_front();
        }
        if (!job->state->cancelled.load(std::memory_order_acquire)) Run(*job);
    }
}

void CurlWebClient::Run(Job& job) {
    CURL* curl = curl_easy_init();
    if (!curl) {
        DeliverDone(job.state, std::move(job.onDone), Engine::WebResponse{0, "", "cannot start a request"});
        return;
    }
    Transfer transfer{job, options.maxBodyBytes, abandon,
                      [this, &job](float fraction) { DeliverProgress(job.state, job.onProgress, fraction); }};
    char errorText[CURL_ERROR_SIZE] = {};
    curl_slist* headers = nullptr;
    curl_easy_setopt(curl, CURLOPT_URL, job.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // A request made over https is never redirected down to plain http.
    const bool secure = job.url.size() >= 8 &&
                        std::equal(job.url.begin(), job.url.begin() + 8, "https://",
                                   [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    if (!options.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, options.caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(job.timeoutMs));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::min<long long>(options.connectTimeout.count(), job.timeoutMs)));
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBodyBytes));
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_USERAGENT, options.userAgent.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnTransferInfo);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    if (job.post) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(job.body.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, job.body.data());
        const std::string header =
            "Content-Type: " + (job.contentType.empty() ? std::string("application/octet-stream") : job.contentType);
        if (header.find_first_of("\r\n") == std::string::npos) headers = curl_slist_append(headers, header.c_str());
        headers = curl_slist_append(headers, "Expect:");
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    }

    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);

    if (job.state->cancelled.load(std::memory_order_acquire) || abandon.load(std::memory_order_acquire)) return;
    Engine::WebResponse response;
    if (code == CURLE_OK) {
        response.status = static_cast<int>(status);
        response.body = std::move(transfer.body);
        if (job.onProgress && transfer.lastReported < 1.0f) DeliverProgress(job.state, job.onProgress, 1.0f);
    } else {
        response.status = 0;
        response.error =
            transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED ? "response too large" : Describe(code, errorText);
    }
    DeliverDone(job.state, std::move(job.onDone), std::move(response));
}

}  // namespace Net
