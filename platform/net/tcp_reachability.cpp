#include "platform/net/tcp_reachability.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Net {

std::optional<HostPort> ParseHostPort(std::string_view url) {
    std::string lower(url.substr(0, 8));
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    HostPort result;
    std::string_view rest;
    if (lower.starts_with("http://")) {
        rest = url.substr(7);
        result.port = 80;
    } else if (lower.starts_with("https://")) {
        rest = url.substr(8);
        result.port = 443;
    } else {
        return std::nullopt;
    }
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (const auto at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
    std::string_view host = rest;
    std::string_view port;
    if (rest.starts_with('[')) {
        const auto close = rest.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = rest.substr(1, close - 1);
        if (close + 1 < rest.size()) {
            if (rest[close + 1] != ':') return std::nullopt;
            port = rest.substr(close + 2);
        }
    } else if (const auto colon = rest.find(':'); colon != std::string_view::npos) {
        host = rest.substr(0, colon);
        port = rest.substr(colon + 1);
    }
    if (host.empty()) return std::nullopt;
    if (!port.empty()) {
        int value = 0;
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
        if (error != std::errc() || end != port.data() + port.size() || value < 1 || value > 65535) return std::nullopt;
        result.port = value;
    }
    result.host = std::string(host);
    return result;
}

bool CanConnect(const HostPort& target, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* addresses = nullptr;
    const std::string port = std::to_string(target.port);
    if (::getaddrinfo(target.host.c_str(), port.c_str(), &hints, &addresses) != 0) return false;
    bool connected = false;
    for (addrinfo* a = addresses; a && !connected; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
            connected = true;
        } else if (errno == EINPROGRESS) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd waiting{fd, POLLOUT, 0};
            if (left.count() > 0 && ::poll(&waiting, 1, static_cast<int>(left.count())) == 1) {
                int error = 0;
                socklen_t length = sizeof error;
                connected = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
            }
        }
        ::close(fd);
    }
    ::freeaddrinfo(addresses);
    return connected;
}

TcpReachability::TcpReachability(std::string serverUrl, TcpReachabilityOptions reachabilityOptions)
    : target(ParseHostPort(serverUrl)), options(reachabilityOptions) {
    if (!target) return;
    checkWanted = true;
    checker = std::thread([this] { CheckLoop(); });
}

TcpReachability::~TcpReachability() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    if (checker.joinable()) checker.join();
}

bool TcpReachability::IsReachable() {
    if (!target) return false;
    std::unique_lock lock(mutex);
    if (!haveAnswer) {
        changed.wait_for(lock, options.firstAnswerWait, [this] { return haveAnswer; });
        return reachable;
    }
    if (!checkWanted && std::chrono::steady_clock::now() - answeredAt >= options.cacheFor) {
        checkWanted = true;
        changed.notify_all();
    }
    return reachable;
}

void TcpReachability::CheckLoop() {
    std::unique_lock lock(mutex);
    for (;;) {
        changed.wait(lock, [this] { return stopping || checkWanted; });
        if (stopping) return;
        lock.unlock();
        const bool result = CanConnect(*target, options.connectTimeout);
        lock.lock();
        reachable = result;
        haveAnswer = true;
        answeredAt = std::chrono::steady_clock::now();
        checkWanted = false;
        changed.notify_all();
    }
}

}  // namespace Net
