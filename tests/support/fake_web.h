#pragma once
// A web client and a reachability switch whose replies the test gives by hand; replies arrive on the
// main thread at the next frame, as real ones do.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/web.h"

namespace Testing {

class FakeWeb final : public Engine::IWebClient {
public:
    struct Pending {
        std::string url;
        std::shared_ptr<Engine::WebRequestState> state;
        Engine::WebDone onDone;
    };
    Engine::WebRequest Get(const std::string& url, Engine::WebProgress, Engine::WebDone onDone) override {
        auto state = std::make_shared<Engine::WebRequestState>();
        requests.push_back({url, state, std::move(onDone)});
        return Engine::WebRequest(state);
    }
    Engine::WebRequest Get(const std::string& url, Engine::WebProgress onProgress, Engine::WebDone onDone,
                           std::chrono::milliseconds limit) override {
        timeout = limit;
        return Get(url, std::move(onProgress), std::move(onDone));
    }
    Engine::WebRequest Post(const std::string&, const std::string&, const std::string&, Engine::WebDone) override {
        return Engine::WebRequest(std::make_shared<Engine::WebRequestState>());
    }
    // A client-wide limit would also cut the game's song downloads short: the game must not set one.
    void SetTimeout(std::chrono::milliseconds) override { clientWideLimitSet = true; }

    // Answers the oldest unanswered request.
    void Reply(int status, std::string body, std::string error = {}) {
        Pending pending = std::move(requests.at(answered++));
        Engine::WebResponse response;
        response.status = status;
        response.body = std::move(body);
        response.error = std::move(error);
        DeliverDone(pending.state, std::move(pending.onDone), std::move(response));
    }
    int Unanswered() const { return static_cast<int>(requests.size()) - answered; }

    std::vector<Pending> requests;
    int answered = 0;
    std::chrono::milliseconds timeout{0};  // the limit of the last request that brought its own
    bool clientWideLimitSet = false;
};

class FakeReachability final : public Engine::IReachability {
public:
    bool IsReachable() override { return reachable; }
    bool reachable = true;
};

}  // namespace Testing
