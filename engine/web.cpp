#include "engine/web.h"

#include "engine/main_thread_queue.h"

namespace Engine {

void WebRequest::Cancel() {
    if (state) state->cancelled.store(true, std::memory_order_release);
}

bool WebRequest::Active() const {
    return state && !state->cancelled.load(std::memory_order_acquire) &&
           !state->finished.load(std::memory_order_acquire);
}

bool WebRequest::Cancelled() const { return state && state->cancelled.load(std::memory_order_acquire); }

IWebClient::IWebClient() : delivery(std::make_shared<Delivery>()) {}

IWebClient::~IWebClient() = default;

void IWebClient::AttachMainThread(MainThreadQueue* queue) {
    std::lock_guard lock(delivery->mutex);
    delivery->queue = queue;
}

void IWebClient::Deliver(std::function<void()> action) {
    std::lock_guard lock(delivery->mutex);
    if (delivery->queue) delivery->queue->Post(std::move(action));
}

void IWebClient::DeliverProgress(const std::shared_ptr<WebRequestState>& state, const WebProgress& onProgress,
                                 float fraction) {
    if (!onProgress || state->cancelled.load(std::memory_order_acquire)) return;
    Deliver([state, onProgress, fraction] {
        if (state->cancelled.load(std::memory_order_acquire) || state->finished.load(std::memory_order_acquire)) return;
        onProgress(fraction);
    });
}

void IWebClient::DeliverDone(const std::shared_ptr<WebRequestState>& state, WebDone onDone, WebResponse response) {
    if (state->cancelled.load(std::memory_order_acquire)) return;
    Deliver([state, onDone = std::move(onDone), response = std::move(response)] {
        if (state->cancelled.load(std::memory_order_acquire)) return;
        if (state->finished.exchange(true, std::memory_order_acq_rel)) return;
        if (onDone) onDone(response);
    });
}

WebRequest OfflineWebClient::Get(const std::string&, WebProgress, WebDone onDone) {
    auto state = std::make_shared<WebRequestState>();
    DeliverDone(state, std::move(onDone), WebResponse{0, "", "offline"});
    return WebRequest(state);
}

WebRequest OfflineWebClient::Post(const std::string& url, const std::string&, const std::string&, WebDone onDone) {
    return Get(url, nullptr, std::move(onDone));
}

}  // namespace Engine
