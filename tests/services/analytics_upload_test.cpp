// Uploads end to end: the game's analytics through the real web client to an HTTP endpoint on this
// machine that answers slowly, while the frames go on.
#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/stored_settings.h"
#include "engine/world.h"
#include "platform/net/curl_web_client.h"
#include "services/analytics_helper.h"

namespace Kesto::Utils {
namespace {

using namespace std::chrono_literals;

TEST(AnalyticsUpload, BatchesReachASlowEndpointWithoutHoldingUpFrames) {
    httplib::Server server;
    std::mutex mutex;
    std::vector<std::string> bodies;
    std::string contentType;
    server.Post("/collect", [&](const httplib::Request& request, httplib::Response& response) {
        std::this_thread::sleep_for(700ms);
        std::lock_guard lock(mutex);
        bodies.push_back(request.body);
        contentType = request.get_header_value("Content-Type");
        response.status = 204;
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { server.listen_after_bind(); });

    Net::CurlWebClient client;
    std::chrono::steady_clock::duration slowestFrame{};
    bool arrived = false;
    {
        Engine::WorldOptions options;
        options.web = &client;
        Engine::World world(options);
        world.Settings().SetString(AnalyticsHelper::ENDPOINT_SETTING,
                                   "http://127.0.0.1:" + std::to_string(port) + "/collect");
        AnalyticsHelper& analytics = AnalyticsHelper::Instance();
        analytics.LogOpenScene("Home");
        analytics.LogClickItem("Play song in HOME");

        const auto deadline = std::chrono::steady_clock::now() + 20s;
        auto frame = [&](auto&& body) {
            const auto start = std::chrono::steady_clock::now();
            body();
            slowestFrame = std::max(slowestFrame, std::chrono::steady_clock::now() - start);
        };
        // The quit flush starts the upload. It also waits until the events are in the local file, which
        // a busy disk may stretch; the frames after it are the ones that must not wait for the network.
        world.RequestQuit();
        while (!arrived && std::chrono::steady_clock::now() < deadline) {
            frame([&] { world.Step(); });
            std::this_thread::sleep_for(2ms);
            std::lock_guard lock(mutex);
            arrived = !bodies.empty();
        }
    }
    server.stop();
    serving.join();

    ASSERT_TRUE(arrived) << "no upload reached the endpoint";
    // The endpoint takes 700 ms to answer: a frame that waited for it would take at least that long,
    // while a busy machine may still stretch an ordinary frame to a few hundred.
    EXPECT_LT(slowestFrame, 600ms) << "a frame waited for the network";
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(contentType, "application/x-ndjson");
    EXPECT_EQ(
        bodies[0],
        "{\"time\":\"2026-01-01T00:00:00Z\",\"name\":\"Open Scene\",\"parameters\":{\"Scene name\":\"Home\"}}\n"
        "{\"time\":\"2026-01-01T00:00:00Z\",\"name\":\"Click\",\"parameters\":{\"item\":\"Play song in HOME\"}}\n");
}

}  // namespace
}  // namespace Kesto::Utils
