#pragma once
// Reachability of the content server, checked by opening a TCP connection to its host and port.
// The check runs on a thread of its own; IsReachable answers from the last result and asks for a new
// check once that result is older than the cache time. Until the first check has finished, IsReachable
// waits for it, at most `firstAnswerWait`, so the start-up sequence sees a real answer.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "engine/web.h"

namespace Net {

struct TcpReachabilityOptions {
    std::chrono::milliseconds cacheFor{5000};
    std::chrono::milliseconds connectTimeout{2000};
    std::chrono::milliseconds firstAnswerWait{2500};
};

// Host and port of an http(s) address ("https://host:8443/path" -> host, 8443; default 80 or 443);
// nullopt when the address has no host or another scheme.
struct HostPort {
    std::string host;
    int port = 0;
};
std::optional<HostPort> ParseHostPort(std::string_view url);

class TcpReachability : public Engine::IReachability {
public:
    // `serverUrl` empty or unusable: never reachable, and no check is made.
    explicit TcpReachability(std::string serverUrl, TcpReachabilityOptions options = {});
    ~TcpReachability() override;
    TcpReachability(const TcpReachability&) = delete;
    TcpReachability& operator=(const TcpReachability&) = delete;

    bool IsReachable() override;

private:
    void CheckLoop();

    std::optional<HostPort> target;
    TcpReachabilityOptions options;
    std::mutex mutex;
    std::condition_variable changed;
    bool checkWanted = false;
    bool stopping = false;
    bool haveAnswer = false;
    bool reachable = false;
    std::chrono::steady_clock::time_point answeredAt;
    std::thread checker;
};

// One connection attempt to host:port within `timeout` (every address of the host is tried).
bool CanConnect(const HostPort& target, std::chrono::milliseconds timeout);

}  // namespace Net
