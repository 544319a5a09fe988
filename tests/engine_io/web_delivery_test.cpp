#include "engine/web.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/main_thread_queue.h"

namespace {

using namespace Engine;

// A client whose "transfer" is a worker thread that reports one progress step and a fixed reply.
class WorkerClient : public IWebClient {
public:
    ~WorkerClient() override {
        for (auto& worker : workers) worker.join();
    }
    WebRequest Get(const std::string& url, WebProgress onProgress, WebDone onDone) override {
        auto state = std::make_shared<WebRequestState>();
        workers.emplace_back([this, state, url, onProgress, onDone] {
            DeliverProgress(state, onProgress, 0.5f);
            DeliverDone(state, onDone, WebResponse{200, "body of " + url, ""});
        });
        return WebRequest(state);
    }
    WebRequest Post(const std::string& url, const std::string&, const std::string&, WebDone onDone) override {
        return Get(url, nullptr, std::move(onDone));
    }
    void SetTimeout(std::chrono::milliseconds) override {}
    void Finish() {
        for (auto& worker : workers) worker.join();
        workers.clear();
    }

private:
    std::vector<std::thread> workers;
};

TEST(WebDelivery, CallbacksRunOnTheDrainingThreadAndNeverAfterCancel) {
    MainThreadQueue queue;
    WorkerClient client;
    client.AttachMainThread(&queue);
    std::vector<std::string> events;
    const auto mainThread = std::this_thread::get_id();
    WebRequest kept = client.Get(
        "a", [&](float f) { events.push_back("progress " + std::to_string(f).substr(0, 3)); },
        [&](const WebResponse& r) {
            EXPECT_EQ(std::this_thread::get_id(), mainThread);
            events.push_back(r.body);
        });
    WebRequest cancelled = client.Get(
        "b", [&](float) { events.push_back("progress of b"); },
        [&](const WebResponse&) { events.push_back("done of b"); });
    client.Finish();  // both replies are waiting in the queue now
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(kept.Active());
    cancelled.Cancel();
    EXPECT_FALSE(cancelled.Active());
    queue.Drain();
    EXPECT_EQ(events, (std::vector<std::string>{"progress 0.5", "body of a"}));
    EXPECT_FALSE(kept.Active());
    EXPECT_FALSE(kept.Cancelled());
}

TEST(WebDelivery, ResultsFinishingWhileDetachedAreDropped) {
    MainThreadQueue queue;
    WorkerClient client;
    client.AttachMainThread(&queue);
    client.AttachMainThread(nullptr);
    int calls = 0;
    client.Get(
        "a", [&](float) { ++calls; }, [&](const WebResponse&) { ++calls; });
    client.Finish();
    EXPECT_EQ(queue.Drain(), 0);
    EXPECT_EQ(calls, 0);
}

TEST(OfflineWebClient, EveryRequestFailsAtTheNextDrain) {
    MainThreadQueue queue;
    OfflineWebClient client;
    client.AttachMainThread(&queue);
    std::vector<std::string> errors;
    client.Get(
        "https://content.example/a", [&](float) { errors.push_back("progress"); },
        [&](const WebResponse& r) { errors.push_back(r.error + " " + std::to_string(r.status)); });
    client.Post("https://content.example/b", "{}", "application/json",
                [&](const WebResponse& r) { errors.push_back(r.error); });
    client.Get("https://content.example/c", nullptr, [&](const WebResponse&) { errors.push_back("cancelled"); })
        .Cancel();
    EXPECT_TRUE(errors.empty());
    queue.Drain();
    EXPECT_EQ(errors, (std::vector<std::string>{"offline 0", "offline"}));
}

TEST(WebResponse, OkMeansA2xxResponseWithoutError) {
    struct Case {
        WebResponse response;
        bool ok;
    } cases[] = {{{200, "", ""}, true},   {{204, "", ""}, true},   {{299, "", ""}, true},
                 {{301, "", ""}, false},  {{404, "x", ""}, false}, {{0, "", "timed out"}, false},
                 {{200, "", "x"}, false}, {{199, "", ""}, false}};
    for (const auto& c : cases) EXPECT_EQ(c.response.Ok(), c.ok) << c.response.status << c.response.error;
}

}  // namespace
