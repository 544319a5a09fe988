#pragma once
// A world with a real web client, a test server on 127.0.0.1 and a data folder that outlives the world,
// so a test can restart the game on the same folder. The world's fake clock moves only when the test
// steps it: RunUntil keeps it behind real time (so a reply is never late in game time), Advance moves
// game time on without waiting.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/asset_downloader.h"
#include "engine/world.h"
#include "platform/net/curl_web_client.h"
#include "tests/download/song_server.h"

namespace DownloadTest {

// What one download reported.
struct Outcome {
    std::vector<float> progress;
    std::optional<std::string> failure;
    std::optional<Kesto::Orvane::DownloadResult> result;
    bool Ended() const { return failure || result; }
};

class DownloadFixture : public ::testing::Test {
protected:
    DownloadFixture();
    ~DownloadFixture() override;

    // Tears the world down and builds a new one on the same data folder (a restart of the game).
    void Restart();
    // Steps short frames until `done` holds; false when `limit` of real time passed first.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Moves game time on by `seconds` in frames of 0.05 s.
    void Advance(double seconds);

    // Starts a cached download; the returned outcome fills as the callbacks arrive.
    std::shared_ptr<Outcome> StartCached(const std::string& url, int version,
                                         Kesto::Orvane::DownloadCheck check = nullptr);
    // A cached download run to its end.
    Outcome Cached(const std::string& url, int version, Kesto::Orvane::DownloadCheck check = nullptr);
    // Regular files in the data folder.
    std::vector<std::string> DataFiles() const;

    SongServer server;
    Net::CurlWebClient client;
    std::filesystem::path folder;
    std::unique_ptr<Engine::World> world;
};

}  // namespace DownloadTest
