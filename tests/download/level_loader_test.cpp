#include "data/level_loader.h"

#include <fstream>

#include <gtest/gtest.h>

#include "data/asset_downloader.h"
#include "tests/download/download_fixture.h"

namespace {

using DownloadTest::DownloadFixture;
using DownloadTest::MidiFile;
using Kesto::Orvane::AssetDownloader;
using Kesto::Orvane::LevelDataModel;
using Kesto::Orvane::LevelLoader;
using Kesto::Orvane::SongDataModel;

// Everything one load announced.
struct Announced {
    std::vector<float> progress;
    std::vector<std::string> errors;
    int parsedCount = 0;
    bool parsedOk = false;
    std::shared_ptr<LevelDataModel> level;
    bool Ended() const { return parsedCount > 0 || !errors.empty(); }
};

class LevelLoaderTest : public DownloadFixture {
protected:
    std::shared_ptr<SongDataModel> Song(const std::string& file, int version = 1) {
        auto song = std::make_shared<SongDataModel>();
        song->storeID = "s1";
        song->songURL = server.Url("/files/" + file);
        song->version = version;
        return song;
    }

    Announced Load(LevelLoader& target, std::shared_ptr<SongDataModel> song) {
        Announced seen;
        Engine::Subscription a = target.OnDownloadSongProgress.Subscribe([&](float f) { seen.progress.push_back(f); });
        Engine::Subscription b =
            target.OnDownloadSongError.Subscribe([&](const std::string& e) { seen.errors.push_back(e); });
        Engine::Subscription c = target.OnSongParsed.Subscribe([&](bool ok, std::shared_ptr<LevelDataModel> level) {
            ++seen.parsedCount;
            seen.parsedOk = ok;
            seen.level = std::move(level);
        });
        target.DownLoadAndCacheSongData(std::move(song));
        EXPECT_TRUE(RunUntil([&] { return seen.Ended(); }));
        Advance(0.5);  // nothing more may follow
        return seen;
    }

    static std::vector<int> NoteNumbers(const NoteList& notes) {
        std::vector<int> numbers;
        for (const NoteData& note : notes) numbers.push_back(note.nodeID);
        return numbers;
    }

    LevelLoader loader;
};

TEST_F(LevelLoaderTest, DownloadedSongIsReadIntoTheLevelAndLaterServedFromTheDevice) {
    server.SetFile("song.mid", MidiFile(true));
    const auto song = Song("song.mid");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "downloaded" : "stored copy");
        const Announced seen = Load(loader, song);
        ASSERT_TRUE(seen.errors.empty()) << seen.errors.front();
        ASSERT_EQ(seen.parsedCount, 1);
        ASSERT_TRUE(seen.parsedOk);
        ASSERT_TRUE(seen.level);
        EXPECT_EQ(seen.level, loader.m_levelData);
        EXPECT_EQ(seen.level->songData, song);
        EXPECT_FLOAT_EQ(seen.level->BPM, 120.0f);
        EXPECT_EQ(seen.level->tickPerQuarterNote, 480);
        EXPECT_EQ(seen.level->denominator, 2);
        ASSERT_TRUE(seen.level->noteData && seen.level->playbackData);
        EXPECT_EQ(NoteNumbers(*seen.level->noteData), (std::vector<int>{64, 67}));
        EXPECT_EQ(NoteNumbers(*seen.level->playbackData), (std::vector<int>{60}));
        EXPECT_EQ(seen.level->noteData->at(1).tickAppear, 240);
        EXPECT_FLOAT_EQ(seen.level->noteData->at(1).duration, 0.25f);
        ASSERT_FALSE(seen.progress.empty());
        EXPECT_EQ(seen.progress.back(), 1.0f);
    }
    EXPECT_EQ(server.Hits("song.mid"), 1);
}

TEST_F(LevelLoaderTest, FileThatIsNotMidiIsReportedAndNeverKept) {
    server.SetFile("song.mid", "<html><body>Service unavailable</body></html>");
    for (int attempt = 1; attempt <= 2; ++attempt) {
        const Announced seen = Load(loader, Song("song.mid"));
        ASSERT_EQ(seen.errors.size(), 1u);
        EXPECT_NE(seen.errors[0].find("Song file cannot be read"), std::string::npos) << seen.errors[0];
        EXPECT_EQ(seen.parsedCount, 0);
        EXPECT_EQ(server.Hits("song.mid"), attempt);
    }
    EXPECT_TRUE(AssetDownloader::Instance().Database().assets.empty());
    EXPECT_FALSE(std::filesystem::exists(folder / AssetDownloader::CachedFileName(Song("song.mid")->songURL, true)));
}

TEST_F(LevelLoaderTest, StoredCopyThatWasDamagedIsFetchedAgainAtOnce) {
    server.SetFile("song.mid", MidiFile(true));
    const auto song = Song("song.mid");
    ASSERT_TRUE(Load(loader, song).parsedOk);
    std::ofstream(folder / AssetDownloader::CachedFileName(song->songURL, true), std::ios::binary) << "MThd broken";

    // The copy no longer matches its checksum: a cache miss, not a broken song.
    const Announced again = Load(loader, song);
    EXPECT_TRUE(again.errors.empty());
    EXPECT_TRUE(again.parsedOk);
    EXPECT_EQ(server.Hits("song.mid"), 2);
}

TEST_F(LevelLoaderTest, SongWithoutItsNoteTrackIsParsedAsAFailure) {
    server.SetFile("one-track.mid", MidiFile(false));
    const Announced seen = Load(loader, Song("one-track.mid"));
    EXPECT_TRUE(seen.errors.empty());
    ASSERT_EQ(seen.parsedCount, 1);
    EXPECT_FALSE(seen.parsedOk);
    EXPECT_FALSE(seen.level);
}

TEST_F(LevelLoaderTest, DownloadErrorReachesTheScreen) {
    const Announced seen = Load(loader, Song("missing.mid"));
    ASSERT_EQ(seen.errors.size(), 1u);
    EXPECT_EQ(seen.errors[0], "HTTP status 404");
    EXPECT_EQ(seen.parsedCount, 0);
}

TEST_F(LevelLoaderTest, LoaderDestroyedDuringTheDownloadAnnouncesNothing) {
    server.SetFile("song.mid", MidiFile(true));
    bool announced = false;
    {
        LevelLoader shortLived;
        Engine::Subscription s =
            shortLived.OnSongParsed.Subscribe([&](bool, std::shared_ptr<LevelDataModel>) { announced = true; });
        shortLived.DownLoadAndCacheSongData(Song("song.mid"));
    }
    ASSERT_TRUE(RunUntil([&] { return AssetDownloader::Instance().Database().assets.size() == 1; }));
    Advance(0.5);
    EXPECT_FALSE(announced);
}

}  // namespace
