#pragma once
// Web requests and network reachability, as the engine sees them. The platform implements the
// transport (platform/net); the game only uses these interfaces.
//
// Threading: a request runs on a worker thread; its callbacks (progress, done) are always delivered on
// the main thread, through the world's MainThreadQueue, at the next frame (step 2). A request that was
// cancelled never calls back, not even when its result is already waiting in the queue.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace Engine {

class MainThreadQueue;

struct WebResponse {
    int status = 0;  // the HTTP status; 0 when no response arrived
    std::string body;
    std::string error;  // empty when a response arrived, else why not ("timed out", "offline", ...)
    // A response arrived and its status is 2xx.
    bool Ok() const { return error.empty() && status >= 200 && status < 300; }
};

using WebProgress = std::function<void(float fraction)>;  // 0..1, when the size is known
using WebDone = std::function<void(const WebResponse& response)>;

// Shared between a request handle and the worker serving it.
struct WebRequestState {
    std::atomic<bool> cancelled{false};
    std::atomic<bool> finished{false};  // set on the main thread just before onDone runs
};

// Handle of a running request; copying shares it. Dropping the handle does not cancel the request.
class WebRequest {
public:
    WebRequest() = default;
    explicit WebRequest(std::shared_ptr<WebRequestState> requestState) : state(std::move(requestState)) {}
    // Main thread: from now on the request calls back nothing and its transfer is abandoned.
    void Cancel();
    // Neither finished nor cancelled.
    bool Active() const;
    bool Cancelled() const;
    const std::shared_ptr<WebRequestState>& State() const { return state; }

private:
    std::shared_ptr<WebRequestState> state;
};

class IWebClient {
public:
    IWebClient();
    virtual ~IWebClient();
    IWebClient(const IWebClient&) = delete;
    IWebClient& operator=(const IWebClient&) = delete;

    // Main thread. onProgress (optional) reports the body received so far; onDone (optional) runs once.
    virtual WebRequest Get(const std::string& url, WebProgress onProgress, WebDone onDone) = 0;
    virtual WebRequest Post(const std::string& url, const std::string& body, const std::string& contentType,
                            WebDone onDone) = 0;
    // The same request with its own whole-request time limit instead of the client's. Clients without
    // time limits ignore it.
    virtual WebRequest Get(const std::string& url, WebProgress onProgress, WebDone onDone,
                           std::chrono::milliseconds timeout) {
        (void)timeout;
        return Get(url, std::move(onProgress), std::move(onDone));
    }
    // Whole-request time limit for requests started afterwards that do not bring their own.
    virtual void SetTimeout(std::chrono::milliseconds timeout) = 0;

    // The world attaches its queue when it is created and detaches (null) in its teardown. Results that
    // finish while no queue is attached are dropped.
    void AttachMainThread(MainThreadQueue* queue);

protected:
    // Any thread: runs `action` on the main thread at the next drain, unless `state` is cancelled by then.
    // Implementations deliver every callback through these two.
    void DeliverProgress(const std::shared_ptr<WebRequestState>& state, const WebProgress& onProgress, float fraction);
    void DeliverDone(const std::shared_ptr<WebRequestState>& state, WebDone onDone, WebResponse response);

private:
    struct Delivery {
        std::mutex mutex;
        MainThreadQueue* queue = nullptr;
    };
    void Deliver(std::function<void()> action);
    std::shared_ptr<Delivery> delivery;
};

// The client of a game without network access: every request fails with "offline", delivered on the
// main thread like a real reply (at the next drain).
class OfflineWebClient : public IWebClient {
public:
    WebRequest Get(const std::string& url, WebProgress onProgress, WebDone onDone) override;
    WebRequest Post(const std::string& url, const std::string& body, const std::string& contentType,
                    WebDone onDone) override;
    void SetTimeout(std::chrono::milliseconds) override {}
};

// Whether the content server can be reached now. Cheap enough to call every frame: implementations
// answer from a cached result and refresh it off the main thread.
class IReachability {
public:
    virtual ~IReachability() = default;
    virtual bool IsReachable() = 0;
};

}  // namespace Engine
