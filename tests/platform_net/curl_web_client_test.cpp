#include "platform/net/curl_web_client.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "engine/main_thread_queue.h"
#include "tests/platform_net/local_server.h"

namespace {

using namespace std::chrono_literals;
using Engine::MainThreadQueue;
using Engine::WebResponse;
using Net::CurlWebClient;
using NetTest::LocalServer;

class CurlWebClientTest : public ::testing::Test {
protected:
    explicit CurlWebClientTest(Net::CurlWebClientOptions options = {}) : client(options) {
        client.AttachMainThread(&queue);
    }

    // Frames until `done` holds or `limit` has passed; false on time-out.
    bool RunFramesUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            queue.Drain();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    // One GET to completion.
    WebResponse Fetch(const std::string& url) {
        std::optional<WebResponse> result;
        client.Get(url, nullptr, [&](const WebResponse& response) { result = response; });
        EXPECT_TRUE(RunFramesUntil([&] { return result.has_value(); })) << url;
        return result.value_or(WebResponse{});
    }

    LocalServer server;
    MainThreadQueue queue;
    CurlWebClient client;
};

TEST_F(CurlWebClientTest, DownloadReportsRisingProgressThenTheBodyOnTheMainThread) {
    const auto mainThread = std::this_thread::get_id();
    std::vector<float> progress;
    std::optional<WebResponse> result;
    bool progressAfterDone = false;
    client.Get(
        server.Url("/song"),
        [&](float fraction) {
            EXPECT_EQ(std::this_thread::get_id(), mainThread);
            progressAfterDone |= result.has_value();
            progress.push_back(fraction);
        },
        [&](const WebResponse& response) {
            EXPECT_EQ(std::this_thread::get_id(), mainThread);
            result = response;
        });
    ASSERT_TRUE(RunFramesUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(result->Ok()) << result->error;
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(result->body, LocalServer::SongBody());
    ASSERT_GE(progress.size(), 4u);
    EXPECT_LT(progress.front(), 1.0f);
    EXPECT_EQ(progress.back(), 1.0f);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_GE(progress.front(), 0.0f);
    EXPECT_FALSE(progressAfterDone);
}

TEST_F(CurlWebClientTest, FailuresComeBackAsResponsesWithReasons) {
    struct Case {
        std::string url;
        int status;
        std::string body;
        std::string error;  // empty: no transport error
    } cases[] = {
        {server.Url("/missing"), 404, "no such song", ""},
        {"http://127.0.0.1:" + std::to_string(NetTest::ClosedPort()) + "/song", 0, "", "Couldn't connect"},
        {"file:///etc/hostname", 0, "", "unsupported address"},
        {"ftp://127.0.0.1/x", 0, "", "unsupported address"},
        {"http:///song", 0, "", "unsupported address"},
        {"", 0, "", "unsupported address"},
        {server.Url("/to-file"), 0, "", ""},  // a redirect out of http(s) is not followed
    };
    for (const auto& c : cases) {
        const WebResponse response = Fetch(c.url);
        EXPECT_FALSE(response.Ok()) << c.url;
        if (c.url.find("/to-file") != std::string::npos) {
            EXPECT_FALSE(response.error.empty()) << c.url;
            EXPECT_EQ(response.body.find("localhost"), std::string::npos);
            continue;
        }
        EXPECT_EQ(response.status, c.status) << c.url;
        EXPECT_EQ(response.body, c.body) << c.url;
        if (c.error.empty())
            EXPECT_EQ(response.error, "") << c.url;
        else
            EXPECT_NE(response.error.find(c.error), std::string::npos) << c.url << ": " << response.error;
    }
    const WebResponse redirected = Fetch(server.Url("/to-song"));
    EXPECT_TRUE(redirected.Ok());
    EXPECT_EQ(redirected.body.size(), LocalServer::SongBody().size());
}

TEST_F(CurlWebClientTest, PostSendsTheBodyAndItsContentType) {
    std::optional<WebResponse> result;
    client.Post(server.Url("/echo"), std::string("{\"a\":1}\0z", 9), "application/json",
                [&](const WebResponse& response) { result = response; });
    ASSERT_TRUE(RunFramesUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(result->Ok()) << result->error;
    EXPECT_EQ(result->body, std::string("application/json\n{\"a\":1}\0z", 26));
}

TEST_F(CurlWebClientTest, ASlowServerTimesOut) {
    client.SetTimeout(300ms);
    const auto start = std::chrono::steady_clock::now();
    const WebResponse response = Fetch(server.Url("/slow"));
    EXPECT_EQ(response.error, "timed out");
    EXPECT_EQ(response.status, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
}

TEST_F(CurlWebClientTest, ARequestsOwnTimeLimitAppliesToItAlone) {
    std::optional<WebResponse> limited;
    client.Get(
        server.Url("/slow"), nullptr, [&](const WebResponse& response) { limited = response; }, 300ms);
    ASSERT_TRUE(RunFramesUntil([&] { return limited.has_value(); }));
    EXPECT_EQ(limited->error, "timed out");

    // The client-wide limit is untouched: the next request without its own limit is served.
    const WebResponse plain = Fetch(server.Url("/song"));
    EXPECT_TRUE(plain.Ok()) << plain.error;
}

TEST_F(CurlWebClientTest, ACancelledRequestNeverCallsBackAndFreesItsWorker) {
    int calls = 0;
    auto request = client.Get(
        server.Url("/slow"), [&](float) { ++calls; }, [&](const WebResponse&) { ++calls; });
    ASSERT_TRUE(RunFramesUntil([&] { return server.slowRequests.load() == 1; }));
    EXPECT_TRUE(request.Active());
    request.Cancel();
    EXPECT_FALSE(request.Active());
    // A cancelled request whose reply is already queued stays silent too.
    auto finished = client.Get(server.Url("/missing"), nullptr, [&](const WebResponse&) { ++calls; });
    ASSERT_TRUE(RunFramesUntil([&] { return queue.Pending() > 0; }));
    finished.Cancel();
    // The two workers are free again: two more requests complete long before the slow route would answer.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Fetch(server.Url("/missing")).status, 404);
    EXPECT_EQ(Fetch(server.Url("/missing")).status, 404);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    queue.Drain();
    EXPECT_EQ(calls, 0);
}

class SmallLimitClientTest : public CurlWebClientTest {
protected:
    static Net::CurlWebClientOptions Small() {
        Net::CurlWebClientOptions options;
        options.maxBodyBytes = 1024 * 1024 + 10;
        return options;
    }
    SmallLimitClientTest() : CurlWebClientTest(Small()) {}
};

TEST_F(SmallLimitClientTest, BodiesOverTheSizeLimitFail) {
    const WebResponse big = Fetch(server.Url("/big"));
    EXPECT_EQ(big.error, "response too large");
    EXPECT_TRUE(big.body.empty());
    EXPECT_TRUE(Fetch(server.Url("/song")).Ok());  // just under the limit
}

// An https server on 127.0.0.1 with a certificate of its own (made with the openssl tool) that the
// client is told to trust: /down redirects to plain http, /up to https, /ok answers "fine".
class LocalTlsServer {
public:
    explicit LocalTlsServer(const std::string& plainTarget) {
        folder = std::filesystem::temp_directory_path() / ("orvane-tls-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        const std::string command =
            "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
            "-addext subjectAltName=IP:127.0.0.1 -keyout " +
            (folder / "key.pem").string() + " -out " + CertFile() + " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) return;
        server = std::make_unique<httplib::SSLServer>(CertFile().c_str(), (folder / "key.pem").c_str());
        server->Get("/down",
                    [plainTarget](const httplib::Request&, httplib::Response& r) { r.set_redirect(plainTarget); });
        server->Get("/up", [this](const httplib::Request&, httplib::Response& r) { r.set_redirect(Url("/ok")); });
        server->Get("/ok", [](const httplib::Request&, httplib::Response& r) { r.set_content("fine", "text/plain"); });
        port = server->bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server->listen_after_bind(); });
    }
    ~LocalTlsServer() {
        if (server) server->stop();
        if (thread.joinable()) thread.join();
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
    bool Ready() const { return server && port > 0; }
    std::string CertFile() const { return (folder / "cert.pem").string(); }
    std::string Url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(port) + path; }

private:
    std::filesystem::path folder;
    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    int port = 0;
};

// A request made over https never follows a redirect down to plain http; one to https it follows.
TEST(CurlWebClient, AnHttpsRequestIsNotRedirectedToHttp) {
    LocalServer plain;
    LocalTlsServer secure(plain.Url("/song"));
    ASSERT_TRUE(secure.Ready());
    Net::CurlWebClientOptions options;
    options.caFile = secure.CertFile();
    CurlWebClient client(options);
    MainThreadQueue queue;
    client.AttachMainThread(&queue);
    const auto fetch = [&](const std::string& url) {
        std::optional<WebResponse> result;
        client.Get(url, nullptr, [&](const WebResponse& response) { result = response; });
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (!result && std::chrono::steady_clock::now() < until) {
            queue.Drain();
            std::this_thread::sleep_for(1ms);
        }
        return result.value_or(WebResponse{});
    };
    const WebResponse up = fetch(secure.Url("/up"));
    EXPECT_TRUE(up.Ok()) << up.error;
    EXPECT_EQ(up.body, "fine");
    const WebResponse down = fetch(secure.Url("/down"));
    EXPECT_FALSE(down.Ok());
    EXPECT_TRUE(down.body.empty());
    EXPECT_TRUE(fetch(plain.Url("/to-song")).Ok()) << "plain http still follows its redirects";
}

TEST(CurlWebClient, DestroyingTheClientAbandonsRunningRequests) {
    LocalServer server;
    MainThreadQueue queue;
    int calls = 0;
    const auto start = std::chrono::steady_clock::now();
    {
        CurlWebClient client;
        client.AttachMainThread(&queue);
        client.Get(server.Url("/slow"), nullptr, [&](const WebResponse&) { ++calls; });
        while (server.slowRequests.load() == 0) std::this_thread::sleep_for(1ms);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    queue.Drain();
    EXPECT_EQ(calls, 0);
}

TEST(WebAddress, OnlyHttpAndHttpsWithAHost) {
    struct Case {
        const char* url;
        bool ok;
    } cases[] = {{"http://a/b", true},  {"HTTPS://host:8443/x?y", true}, {"https://a", true},
                 {"http://", false},    {"https:///x", false},           {"file:///etc/passwd", false},
                 {"gopher://a", false}, {"http://a b", false},           {"javascript:alert(1)", false},
                 {" http://a", false}};
    for (const auto& c : cases) EXPECT_EQ(Net::IsWebAddress(c.url), c.ok) << c.url;
}

}  // namespace
