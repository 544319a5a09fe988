// The whole game against the sample content server (content/server, served by a small HTTP server
// process on 127.0.0.1): the start-up refreshes the catalogue, the song list shows the served songs, the
// first play downloads the song behind the loading panel's progress bar and keeps it, and after a
// restart with the server gone the song is still listed and plays from the device. Without a server the
// served songs are not listed.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <thread>

#include "app/game.h"
#include "data/asset_downloader.h"
#include "data/game_manager.h"
#include "data/level_loader.h"
#include "engine/clock.h"
#include "engine/world.h"
#include "ui/project_constants.h"
#include "flow/scene_manager.h"
#include "gameplay/orvane_game_play.h"
#include "menus/song_list_scene_controller.h"
#include "platform/headless/headless_graphics.h"
#include "platform/net/curl_web_client.h"
#include "platform/net/tcp_reachability.h"
#include "ui/panel.h"

namespace {

namespace fs = std::filesystem;
using Kesto::Orvane::GameManager;
using Kesto::Orvane::SongDataModel;

constexpr const char* SERVED_SONG = "skaters_waltz";

fs::path SourceDir() {
    const char* dir = std::getenv("ORVANE_SOURCE_DIR");
    return dir ? fs::path(dir) : fs::path(ORVANE_TEST_SOURCE_DIR);
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A port nobody listens on right now.
int FreePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(s);
    return port;
}

bool Accepts(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(s);
    return ok;
}

// The sample server folder served by Python's HTTP server in a process of its own; its request log
// (one line per request) goes to `log`.
class ServerProcess {
public:
    ServerProcess(const fs::path& folder, const fs::path& log) : port(FreePort()) {
        pid = ::fork();
        if (pid == 0) {
            const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
            const std::string portText = std::to_string(port);
            ::execlp("python3", "python3", "-m", "http.server", portText.c_str(), "--bind", "127.0.0.1", "--directory",
                     folder.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (pid > 0 && !Accepts(port) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ready = pid > 0 && Accepts(port);
    }
    ~ServerProcess() { Stop(); }
    void Stop() {
        if (pid <= 0) return;
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port); }

    int port;
    pid_t pid = -1;
    bool ready = false;
};

std::shared_ptr<SongDataModel> Find(const Kesto::Orvane::SongList& songs, const std::string& storeID) {
    auto found =
        std::find_if(songs.begin(), songs.end(), [&](const auto& song) { return song && song->storeID == storeID; });
    return found == songs.end() ? nullptr : *found;
}

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// One start of the game on `folder`, the content server named by `server` (empty: none), with the real
// web client. Frames keep close to real time, so a download's time-out means what it says.
class GameStart {
public:
    GameStart(const fs::path& folder, const std::string& server)
        : reachability(server),
          game({.clock = &clock,
                .graphics = &graphics,
                .dataFolder = folder,
                .web = &web,
                .reachability = &reachability}) {}

    bool RunUntil(const std::function<bool()>& done, double realSeconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
        while (std::chrono::steady_clock::now() < until) {
            if (done()) return true;
            Frame();
        }
        return done();
    }
    void Frame() {
        clock.Advance(1.0 / 60.0);
        game.Step(1.0f / 60.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    // The song list's catalogue, once the screen is open.
    const Kesto::Orvane::SongList* SongList() {
        Kesto::Orvane::SceneManager::Instance().OpenScene(ProjectConstants::Scenes::SongList);
        Kesto::Orvane::SongListView* view = nullptr;
        RunUntil(
            [&] {
                Engine::Node* node = game.GetWorld().FindByName("SongsTab");
                view = node ? node->GetComponent<Kesto::Orvane::SongListView>() : nullptr;
                return view && !view->Catalogue().empty();
            },
            5.0);
        return view ? &view->Catalogue() : nullptr;
    }

    // Plays `song` from the song list as the player's tap does; true once its tiles are ready.
    bool Play(const std::shared_ptr<SongDataModel>& song) {
        Engine::Node* node = game.GetWorld().FindByName("SongsTab");
        if (!node) return false;
        node->GetComponent<Kesto::Orvane::SongListView>()->OnSongItemClicked(song);
        return RunUntil(
            [&] {
                const Kesto::Orvane::OrvaneGamePlay* run = Kesto::Orvane::OrvaneGamePlay::Instance();
                return run && run->CachedLevelData() && run->CachedLevelData()->songData &&
                       run->CachedLevelData()->songData->storeID == song->storeID && run->GetTotalTitles() > 0 &&
                       run->CurrentGameStage() == Kesto::Orvane::GameState::Initialized;
            },
            15.0);
    }

    float LoadingProgress() {
        Engine::Node* panel = game.GetWorld().FindByName("LoadingPanel");
        Engine::Node* bar = panel ? panel->Find("Progress") : nullptr;
        auto* progress = bar ? bar->GetComponent<Ui::ProgressBar>() : nullptr;
        return progress ? progress->Value() : -1.0f;
    }

    Engine::FakeClock clock;
    Headless::Graphics graphics;
    Net::CurlWebClient web;
    Net::TcpReachability reachability;
    Orvane::Game game;
};

class ContentServerGame : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(folder);
        const char* before = std::getenv("ORVANE_CONTENT_SERVER");
        if (before) previous = before;
    }
    void TearDown() override {
        if (previous)
            ::setenv("ORVANE_CONTENT_SERVER", previous->c_str(), 1);
        else
            ::unsetenv("ORVANE_CONTENT_SERVER");
        fs::remove_all(folder);
    }

    fs::path folder = fs::temp_directory_path() / ("orvane_content_server_" + std::to_string(std::random_device{}()));
    std::optional<std::string> previous;
};

TEST_F(ContentServerGame, ServedSongsAreListedDownloadedOnceKeptAndPlayedOffline) {
    const fs::path log = folder / "server.log";
    ServerProcess server(SourceDir() / "content/server", log);
    ASSERT_TRUE(server.ready) << "python3 -m http.server did not start: " << ReadAll(log);
    const std::string url = server.Url();
    ::setenv("ORVANE_CONTENT_SERVER", url.c_str(), 1);
    const fs::path data = folder / "data";
    std::string songFile;

    {
        SCOPED_TRACE("first start, the server up");
        GameStart start(data, url);
        ASSERT_TRUE(start.RunUntil([&] { return start.game.StartupDone(); }, 20.0)) << ReadAll(log);
        // The start-up asked for the data versions, then for the catalogue they announce.
        const std::string requests = ReadAll(log);
        EXPECT_EQ(Count(requests, "GET /Tavik/Lyrastep/version.txt"), 1) << requests;
        EXPECT_EQ(Count(requests, "GET /Tavik/Lyrastep/CSV/store.csv"), 1) << requests;

        const Kesto::Orvane::SongList* listed = start.SongList();
        ASSERT_NE(listed, nullptr);
        const auto served = Find(*listed, SERVED_SONG);
        ASSERT_NE(served, nullptr) << "the song list does not show the served song";
        EXPECT_EQ(served->songURL, std::string("/Tavik/Lyrastep/Songs/") + SERVED_SONG + ".mid");
        EXPECT_NE(Find(*listed, "twinkle"), nullptr) << "the packaged songs stay listed";
        const auto& all = GameManager::Instance().StoreData().listAllSongs;
        EXPECT_GE(std::count_if(all.begin(), all.end(), [](const auto& s) { return !s->songURL.empty(); }), 10);

        ASSERT_TRUE(start.Play(served)) << ReadAll(log);
        EXPECT_FLOAT_EQ(start.LoadingProgress(), 1.0f) << "the loading panel's bar fills";
        songFile = "GET " + served->songURL;
        EXPECT_EQ(Count(ReadAll(log), songFile), 1);
        start.game.RequestQuit();
    }

    {
        SCOPED_TRACE("second start, the server still up");
        GameStart start(data, url);
        ASSERT_TRUE(start.RunUntil([&] { return start.game.StartupDone(); }, 20.0));
        const std::string requests = ReadAll(log);
        EXPECT_EQ(Count(requests, "GET /Tavik/Lyrastep/version.txt"), 2);
        EXPECT_EQ(Count(requests, "GET /Tavik/Lyrastep/CSV/store.csv"), 1)
            << "same catalogue version: not fetched again";
        const Kesto::Orvane::SongList* listed = start.SongList();
        ASSERT_NE(listed, nullptr);
        const auto served = Find(*listed, SERVED_SONG);
        ASSERT_NE(served, nullptr);
        ASSERT_TRUE(start.Play(served));
        EXPECT_EQ(Count(ReadAll(log), songFile), 1) << "the kept copy is played, not downloaded again";
        start.game.RequestQuit();
    }

    server.Stop();
    {
        SCOPED_TRACE("third start, the server gone");
        GameStart start(data, url);
        ASSERT_TRUE(start.RunUntil([&] { return start.game.StartupDone(); }, 20.0));
        const Kesto::Orvane::SongList* listed = start.SongList();
        ASSERT_NE(listed, nullptr);
        const auto served = Find(*listed, SERVED_SONG);
        ASSERT_NE(served, nullptr) << "a served song stays listed offline";
        ASSERT_TRUE(start.Play(served)) << "and plays from the device";
        start.game.RequestQuit();
    }

    ::unsetenv("ORVANE_CONTENT_SERVER");
    {
        SCOPED_TRACE("a start without a content server");
        GameStart start(data, "");
        ASSERT_TRUE(start.RunUntil([&] { return start.game.StartupDone(); }, 20.0));
        const Kesto::Orvane::SongList* listed = start.SongList();
        ASSERT_NE(listed, nullptr);
        EXPECT_EQ(Find(*listed, SERVED_SONG), nullptr);
        EXPECT_NE(Find(*listed, "twinkle"), nullptr);
        start.game.RequestQuit();
    }
}

}  // namespace
