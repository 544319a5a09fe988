#include "tests/download/download_fixture.h"

#include <algorithm>
#include <random>
#include <thread>

namespace DownloadTest {

DownloadFixture::DownloadFixture() {
    std::random_device random;
    folder = std::filesystem::temp_directory_path() / ("orvane-download-" + std::to_string(random()));
    std::filesystem::create_directories(folder);
    Restart();
}

DownloadFixture::~DownloadFixture() {
    server.Stop();
    world.reset();
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}

void DownloadFixture::Restart() {
    world.reset();
    Engine::WorldOptions options;
    options.dataFolder = folder;
    options.web = &client;
    world = std::make_unique<Engine::World>(options);
}

bool DownloadFixture::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
        world->Step(0.004f);
    }
    return true;
}

void DownloadFixture::Advance(double seconds) {
    for (double passed = 0.0; passed < seconds - 1e-9; passed += 0.05) world->Step(0.05f);
}

std::shared_ptr<Outcome> DownloadFixture::StartCached(const std::string& url, int version,
                                                      Kesto::Orvane::DownloadCheck check) {
    auto outcome = std::make_shared<Outcome>();
    Kesto::Orvane::AssetDownloader::Instance().DownloadAndCacheAsset(
        url, version, [outcome](float fraction) { outcome->progress.push_back(fraction); },
        [outcome](const std::string& error) { outcome->failure = error; },
        [outcome](const Kesto::Orvane::DownloadResult& result) { outcome->result = result; }, true, 15.0f,
        std::move(check));
    return outcome;
}

Outcome DownloadFixture::Cached(const std::string& url, int version, Kesto::Orvane::DownloadCheck check) {
    std::shared_ptr<Outcome> outcome = StartCached(url, version, std::move(check));
    EXPECT_TRUE(RunUntil([&] { return outcome->Ended(); })) << url;
    return *outcome;
}

std::vector<std::string> DownloadFixture::DataFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace DownloadTest
