#include "data/asset_downloader.h"

#include <algorithm>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

#include "data/file_utilities.h"
#include "engine/files.h"
#include "engine/log.h"
#include "tests/download/download_fixture.h"

namespace {

using DownloadTest::DownloadFixture;
using DownloadTest::Outcome;
using DownloadTest::SongServer;
using Kesto::Orvane::AssetDownloader;

std::string ReadFile(const std::filesystem::path& path) { return Engine::Files::Read(path).value_or("<missing>"); }

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

class AssetDownloaderTest : public DownloadFixture {
protected:
    std::filesystem::path Database() const { return folder / AssetDownloader::DATABASE_FILE; }
    std::filesystem::path CopyOf(const std::string& url) const {
        return folder / AssetDownloader::CachedFileName(url, true);
    }
};

TEST_F(AssetDownloaderTest, StoredCopyServesTheSameVersionWithoutARequestAlsoAfterARestart) {
    server.SetFile("song.mid", "first body");
    const std::string url = server.Url("/files/song.mid");

    Outcome fetched = Cached(url, 1);
    ASSERT_TRUE(fetched.result) << fetched.failure.value_or("");
    EXPECT_EQ(fetched.result->bytes, "first body");
    EXPECT_FALSE(fetched.result->fromDevice);
    EXPECT_EQ(fetched.result->localPath, CopyOf(url));
    EXPECT_EQ(ReadFile(CopyOf(url)), "first body");

    server.SetFile("song.mid", "changed on the server");
    Outcome again = Cached(url, 1);
    ASSERT_TRUE(again.result);
    EXPECT_TRUE(again.result->fromDevice);
    EXPECT_EQ(again.result->bytes, "first body");
    ASSERT_FALSE(again.progress.empty());
    EXPECT_EQ(again.progress.back(), 1.0f);

    Restart();
    Outcome afterRestart = Cached(url, 1);
    ASSERT_TRUE(afterRestart.result);
    EXPECT_TRUE(afterRestart.result->fromDevice);
    EXPECT_EQ(afterRestart.result->bytes, "first body");
    EXPECT_EQ(server.Hits("song.mid"), 1);

    const auto& item = AssetDownloader::Instance().Database().assets.at(url);
    EXPECT_EQ(item.version, 1);
    EXPECT_EQ(item.localPath, CopyOf(url).string());
    EXPECT_EQ(item.dateCreated.size(), std::string("2026-01-01T00:00:00Z").size());

    // The database file is Base64 cipher text: neither the URL nor the record shows through.
    const std::string stored = ReadFile(Database());
    EXPECT_TRUE(std::all_of(stored.begin(), stored.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '=';
    })) << stored;
    EXPECT_EQ(stored.find("song"), std::string::npos);
    EXPECT_EQ(stored.find("assets"), std::string::npos);
}

TEST_F(AssetDownloaderTest, AnotherVersionReplacesTheStoredCopyAndOneVersionIsKeptPerUrl) {
    const std::string url = server.Url("/files/tune.mid");
    server.SetFile("tune.mid", "version two");
    ASSERT_TRUE(Cached(url, 2).result);

    server.SetFile("tune.mid", "version three");
    Outcome three = Cached(url, 3);
    ASSERT_TRUE(three.result);
    EXPECT_FALSE(three.result->fromDevice);
    EXPECT_EQ(three.result->localPath, CopyOf(url));
    EXPECT_EQ(ReadFile(CopyOf(url)), "version three");
    EXPECT_EQ(server.Hits("tune.mid"), 2);

    // Asking for the old version again fetches it again and replaces the newer copy.
    server.SetFile("tune.mid", "version two again");
    Outcome back = Cached(url, 2);
    ASSERT_TRUE(back.result);
    EXPECT_FALSE(back.result->fromDevice);
    EXPECT_EQ(server.Hits("tune.mid"), 3);
    Restart();
    EXPECT_EQ(AssetDownloader::Instance().Database().assets.at(url).version, 2);
    EXPECT_EQ(ReadFile(CopyOf(url)), "version two again");
}

// A stored copy that is gone or whose bytes no longer match the checksum kept for it is a cache miss:
// fetched again, stored again, and what the caller gets is the server's file.
TEST_F(AssetDownloaderTest, AStoredCopyThatIsGoneOrChangedIsFetchedAgain) {
    struct Case {
        const char* name;
        std::optional<std::string> copy;  // nullopt: the copy is removed
    } cases[] = {{"gone", std::nullopt}, {"one byte changed", "bytez"}, {"replaced", "<script>"}, {"emptied", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = std::string("tune-") + std::to_string(&c - cases) + ".mid";
        const std::string url = server.Url("/files/" + file);
        server.SetFile(file, "bytes");
        ASSERT_TRUE(Cached(url, 1).result);
        if (c.copy)
            WriteFile(CopyOf(url), *c.copy);
        else
            std::filesystem::remove(CopyOf(url));
        Restart();

        Outcome again = Cached(url, 1);
        ASSERT_TRUE(again.result);
        EXPECT_FALSE(again.result->fromDevice);
        EXPECT_EQ(again.result->bytes, "bytes");
        EXPECT_EQ(server.Hits(file), 2);
        EXPECT_EQ(ReadFile(CopyOf(url)), "bytes");
        EXPECT_TRUE(Cached(url, 1).result->fromDevice) << "the new copy is trusted again";
    }
}

TEST_F(AssetDownloaderTest, FailedOrRefusedDownloadsReportTheirErrorAndStoreNothing) {
    server.SetFile("page.html", "<html>not what was asked for</html>");
    struct Case {
        std::string name;
        std::string url;
        std::string error;
        Kesto::Orvane::DownloadCheck check;
    };
    const std::vector<Case> cases = {
        {"not found", server.Url("/files/none.mid"), "HTTP status 404", nullptr},
        {"connection refused", "http://127.0.0.1:" + std::to_string(DownloadTest::ClosedPort()) + "/a.mid", "",
         nullptr},
        {"not a web address", "file:///etc/hostname", "unsupported address", nullptr},
        {"refused by the caller", server.Url("/files/page.html"), "not a song",
         [](const std::string&) { return std::optional<std::string>("not a song"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::LogCapture log;
        Outcome outcome = Cached(c.url, 1, c.check);
        ASSERT_TRUE(outcome.failure);
        EXPECT_FALSE(outcome.result);
        if (!c.error.empty()) {
            EXPECT_EQ(*outcome.failure, c.error);
        }
        EXPECT_FALSE(outcome.failure->empty());
        EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, *outcome.failure));
        EXPECT_TRUE(AssetDownloader::Instance().Database().assets.empty());
        EXPECT_EQ(DataFiles(), std::vector<std::string>{});
    }
    // A refused body is asked for again next time, not served from the device.
    EXPECT_TRUE(Cached(server.Url("/files/page.html"), 1).result);
    EXPECT_EQ(server.Hits("page.html"), 2);
}

TEST_F(AssetDownloaderTest, UncachedDownloadAsksTheServerEveryTimeAndStoresNothing) {
    server.SetFile("list.json", "[1,2,3]");
    for (int round = 1; round <= 2; ++round) {
        Outcome outcome;
        AssetDownloader::Instance().DownloadAsset(
            server.Url("/files/list.json"), [&](float f) { outcome.progress.push_back(f); },
            [&](const std::string& error) { outcome.failure = error; },
            [&](const Kesto::Orvane::DownloadResult& result) { outcome.result = result; });
        EXPECT_FALSE(outcome.Ended());  // never inside the call
        ASSERT_TRUE(RunUntil([&] { return outcome.Ended(); }));
        ASSERT_TRUE(outcome.result) << outcome.failure.value_or("");
        EXPECT_EQ(outcome.result->bytes, "[1,2,3]");
        EXPECT_TRUE(outcome.result->localPath.empty());
        EXPECT_EQ(outcome.progress.back(), 1.0f);
        EXPECT_EQ(server.Hits("list.json"), round);
    }
    EXPECT_EQ(DataFiles(), std::vector<std::string>{});
}

TEST_F(AssetDownloaderTest, DownloadRunningWhenTheGameShutsDownIsDropped) {
    std::shared_ptr<Outcome> outcome = StartCached(server.Url("/stall"), 1);
    ASSERT_TRUE(RunUntil([&] { return server.stallRequests == 1; }));
    Restart();
    server.Stop();  // the answer arrives now, for a request nobody waits for
    Advance(1.0);
    EXPECT_FALSE(outcome->Ended());
}

TEST_F(AssetDownloaderTest, RequestThatReceivesNothingTimesOutAfterFifteenSecondsOfGameTime) {
    std::shared_ptr<Outcome> outcome = StartCached(server.Url("/stall"), 1);
    ASSERT_TRUE(RunUntil([&] { return server.stallRequests == 1; }));
    Advance(14.0);
    EXPECT_FALSE(outcome->Ended());
    Advance(1.5);
    ASSERT_TRUE(outcome->failure);
    EXPECT_EQ(*outcome->failure, AssetDownloader::TIMED_OUT);
    EXPECT_FALSE(outcome->result);
    server.Stop();  // the abandoned request gets its answer now and must not call back
    Advance(0.5);
    EXPECT_FALSE(outcome->result);
    EXPECT_TRUE(AssetDownloader::Instance().Database().assets.empty());
}

TEST_F(AssetDownloaderTest, StallIsMeasuredFromTheLastProgressNotFromTheStart) {
    // With a length and without one (a chunked reply): a download of unknown size shows progress too.
    for (const char* path : {"/drip", "/drip-unsized"}) {
        SCOPED_TRACE(path);
        server.ReleasePieces(0);
        std::shared_ptr<Outcome> outcome = StartCached(server.Url(path), 1);
        // Each piece comes 10 s of game time after the one before: 50 s in all without a stall.
        for (int piece = 1; piece <= SongServer::DRIP_PIECES; ++piece) {
            const float before = outcome->progress.empty() ? 0.0f : outcome->progress.back();
            server.ReleasePieces(piece);
            ASSERT_TRUE(RunUntil(
                [&] { return outcome->Ended() || (!outcome->progress.empty() && outcome->progress.back() > before); }));
            if (outcome->Ended()) break;
            EXPECT_LT(outcome->progress.back(), 1.0f);
            Advance(10.0);
            ASSERT_FALSE(outcome->failure) << "piece " << piece;
        }
        ASSERT_TRUE(RunUntil([&] { return outcome->Ended(); }));
        ASSERT_TRUE(outcome->result) << outcome->failure.value_or("");
        EXPECT_EQ(outcome->result->bytes, SongServer::DripBody());
        EXPECT_TRUE(std::is_sorted(outcome->progress.begin(), outcome->progress.end()));
        EXPECT_EQ(outcome->progress.back(), 1.0f);
    }
}

TEST_F(AssetDownloaderTest, ProgressComesInFractionsFinerThanAPercent) {
    std::shared_ptr<Outcome> outcome = StartCached(server.Url("/drip-fine"), 1);
    for (int piece = 1; piece <= 3; ++piece) {
        server.ReleasePieces(piece);
        const float expected = static_cast<float>(piece) / SongServer::FINE_PIECES;
        ASSERT_TRUE(RunUntil([&] { return !outcome->progress.empty() && outcome->progress.back() >= expected; }))
            << "piece " << piece;
        EXPECT_FLOAT_EQ(outcome->progress.back(), expected);
    }
    server.ReleasePieces(SongServer::FINE_PIECES);
    ASSERT_TRUE(RunUntil([&] { return outcome->Ended(); }));
    ASSERT_TRUE(outcome->result);
    EXPECT_EQ(outcome->progress.back(), 1.0f);
}

TEST_F(AssetDownloaderTest, TransferThatStopsHalfwayTimesOutFifteenSecondsAfterItsLastProgress) {
    std::shared_ptr<Outcome> outcome = StartCached(server.Url("/drip"), 1);
    Advance(10.0);  // no answer for a while, but less than the limit
    server.ReleasePieces(2);
    ASSERT_TRUE(RunUntil([&] { return !outcome->progress.empty() && outcome->progress.back() > 0.0f; }));
    Advance(14.0);
    EXPECT_FALSE(outcome->Ended());
    Advance(1.5);
    ASSERT_TRUE(outcome->failure);
    EXPECT_EQ(*outcome->failure, AssetDownloader::TIMED_OUT);
}

TEST_F(AssetDownloaderTest, UnreadableDatabaseIsSetAsideAndDownloadsCarryOn) {
    const std::string password(AssetDownloader::DatabasePassword());
    server.SetFile("a.mid", "song a");
    ASSERT_TRUE(Cached(server.Url("/files/a.mid"), 1).result);
    const std::string good = ReadFile(Database());
    std::string flipped = good;
    flipped[flipped.size() / 2] = flipped[flipped.size() / 2] == 'A' ? 'B' : 'A';
    const std::string record = R"({"assets":{}})";

    struct Case {
        std::string name;
        std::string content;
    };
    const std::vector<Case> cases = {
        {"one character changed", flipped},
        {"cut short", good.substr(0, good.size() - 8)},
        {"plain text", record},
        {"another password", Kesto::Orvane::FileUtilities::Encrypt(record, "abc0000")},
        {"not JSON", Kesto::Orvane::FileUtilities::Encrypt("{\"assets\":", password)},
        {"not the record", Kesto::Orvane::FileUtilities::Encrypt(R"({"assets":[1,2]})", password)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(folder / (std::string(AssetDownloader::DATABASE_FILE) + ".bad"));
        WriteFile(Database(), c.content);
        Restart();
        Engine::LogCapture log;
        AssetDownloader::Initialize();
        EXPECT_TRUE(AssetDownloader::Instance().Database().assets.empty());
        EXPECT_GE(log.Count(Engine::LogLevel::Error), 1);
        EXPECT_EQ(ReadFile(folder / (std::string(AssetDownloader::DATABASE_FILE) + ".bad")), c.content);
        EXPECT_FALSE(std::filesystem::exists(Database()));

        Outcome outcome = Cached(server.Url("/files/a.mid"), 1);
        ASSERT_TRUE(outcome.result);
        EXPECT_FALSE(outcome.result->fromDevice);
        Restart();
        EXPECT_EQ(AssetDownloader::Instance().Database().assets.size(), 1u);
    }
}

TEST_F(AssetDownloaderTest, EntriesNamingFilesOutsideTheDataFolderAreIgnored) {
    const std::filesystem::path outside = folder.parent_path() / (folder.filename().string() + "-outside");
    std::filesystem::create_directories(outside);
    WriteFile(outside / "keep.txt", "not the game's");
    const std::string url = server.Url("/files/x.mid");
    const std::string record = R"({"assets":{")" + url + R"(":{"url":")" + url + R"(","localPath":")" +
                               (outside / "keep.txt").string() + R"(","version":1,"dateCreated":""}}})";
    WriteFile(Database(), Kesto::Orvane::FileUtilities::Encrypt(record, AssetDownloader::DatabasePassword()));
    Restart();
    server.SetFile("x.mid", "x");

    Outcome outcome = Cached(url, 2);  // another version would delete the stored copy
    ASSERT_TRUE(outcome.result);
    EXPECT_EQ(ReadFile(outside / "keep.txt"), "not the game's");
    EXPECT_EQ(outcome.result->localPath, CopyOf(url));
    std::filesystem::remove_all(outside);
}

TEST(AssetDownloaderNames, CopiesAreNamedByTheUrlsHashAndStayInTheDataFolder) {
    EXPECT_EQ(AssetDownloader::CachedFileName("abc", true),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(AssetDownloader::CachedFileName("http://h/songs/Tune-1.mid", false),
              AssetDownloader::CachedFileName("http://h/songs/Tune-1.mid", true) + "-Tune-1.mid");
    EXPECT_NE(AssetDownloader::CachedFileName("http://h/a/song.mid", false),
              AssetDownloader::CachedFileName("http://h/b/song.mid", false));
    const std::vector<std::string> urls = {"http://h/songs/../../etc/passwd",
                                           "http://h/a%2F..%2F..%2Fb",
                                           "..",
                                           "http://h/",
                                           "http://h/..",
                                           "http://h/\\..\\x",
                                           ""};
    for (const std::string& url : urls) {
        for (bool hide : {true, false}) {
            const std::string name = AssetDownloader::CachedFileName(url, hide);
            SCOPED_TRACE(url + " -> " + name);
            EXPECT_EQ(name.find_first_of("/\\%"), std::string::npos);
            EXPECT_NE(name.front(), '.');
            EXPECT_EQ(name.substr(0, 64).find_first_not_of("0123456789abcdef"), std::string::npos);
            if (hide) {
                EXPECT_EQ(name.size(), 64u);
            }
        }
    }
}

}  // namespace
