#include "platform/net/tcp_reachability.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "tests/platform_net/local_server.h"

namespace {

using namespace std::chrono_literals;
using Net::TcpReachability;
using NetTest::LocalServer;

TEST(TcpReachability, ReachableWhileTheServerListensAndNotAfterTheCacheTime) {
    auto server = std::make_unique<LocalServer>();
    Net::TcpReachabilityOptions options;
    options.cacheFor = 100ms;
    TcpReachability reachability(server->Url("/GameConfig.xml"), options);
    EXPECT_TRUE(reachability.IsReachable());
    server->Stop();
    EXPECT_TRUE(reachability.IsReachable());  // the cached answer
    const auto until = std::chrono::steady_clock::now() + 3s;
    bool sawUnreachable = false;
    while (!sawUnreachable && std::chrono::steady_clock::now() < until) {
        sawUnreachable = !reachability.IsReachable();
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(sawUnreachable);
}

TEST(TcpReachability, NoServerOrAClosedPortIsUnreachable) {
    for (const std::string& url : {std::string(""), std::string("not an address"),
                                   "http://127.0.0.1:" + std::to_string(NetTest::ClosedPort())}) {
        TcpReachability reachability(url);
        EXPECT_FALSE(reachability.IsReachable()) << url;
    }
}

TEST(TcpReachability, ParsesHostAndPort) {
    struct Case {
        const char* url;
        const char* host;
        int port;
    } cases[] = {
        {"http://content.example/Tavik/x.xml", "content.example", 80},
        {"https://content.example", "content.example", 443},
        {"HTTPS://h:8443/p?q", "h", 8443},
        {"http://user@h:81", "h", 81},
        {"http://[::1]:8080/x", "::1", 8080},
        {"http://[::1]", "::1", 80},
    };
    for (const auto& c : cases) {
        const auto parsed = Net::ParseHostPort(c.url);
        ASSERT_TRUE(parsed) << c.url;
        EXPECT_EQ(parsed->host, c.host) << c.url;
        EXPECT_EQ(parsed->port, c.port) << c.url;
    }
    for (const char* bad :
         {"", "ftp://h", "http://", "http://:80", "http://h:0", "http://h:65536", "http://h:8x", "http://[::1"})
        EXPECT_FALSE(Net::ParseHostPort(bad)) << bad;
}

}  // namespace
