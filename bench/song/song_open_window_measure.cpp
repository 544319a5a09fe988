// A big song opening in a real window, as a player opens it: the game starts on the desktop platform
// (a real window, the renderer it picks, the audio device), goes to the home screen, and the song is
// chosen the way the song list chooses one (the current level set, the play screen opened). Every frame
// from the choice until the run waits on its start tile is timed: its work (events, logic, drawing and
// presenting), its logic alone and its whole length (the pace's wait included). Budget: no frame over
// 20 ms. Each round is one session that opens the big song, a shipped song (the yardstick), then the
// big song again; the session's first play screen also loads the theme's art and the play screen's
// glyphs, which later openings find ready. The frames of leaving each song for the home screen (its
// tiles freed) are timed as well, on a line of their own.
//
//   song_open_window_measure [tiles=20000] [rounds=2] [first=big]
//
// first=shipped turns the order round: the shipped song opens first in each session (the theme's art
// and the glyphs loaded by that opening), then the big song, then the shipped song again.
//
// Needs a display (DISPLAY; bench/run.sh starts Xvfb when there is none). The song is a packaged tile
// set of `tiles` tiles written into a copy of the assets folder; a shipped song is opened first as the
// yardstick. One line per song: "<name>: <tiles> tiles, <frames> frames, work max X ms p99 Y ms, frame
// max Z ms, frames over 20 ms N, opened after S s, budget_ratio R" (R = the longest work / 20 ms).

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/game.h"
#include "bench/frame_timing.h"
#include "bench/song/big_tile_set.h"
#include "data/game_manager.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "flow/scene_manager.h"
#include "gameplay/orvane_game_play.h"
#include "platform/audio/native_audio_plugin.h"
#include "platform/sdl/sdl_platform.h"
#include "song/save_binary_song_data_system.h"

namespace {

namespace fs = std::filesystem;
using namespace Kesto::Orvane;
using Bench::Now;
using Bench::Quantile;
using Bench::TempFolder;

constexpr double BUDGET_SECONDS = 0.020;
constexpr double SETTLE_SECONDS = 1.0;   // on the home screen before the song is chosen
constexpr double AFTER_SECONDS = 0.5;    // frames still timed once the run has its tiles
constexpr double CLOSING_SECONDS = 0.8;  // frames timed after leaving for the home screen
constexpr double GIVE_UP_SECONDS = 30.0;

// The assets folder with one more packaged song: every entry linked, the songs folder a real one holding
// links to the shipped songs and the big set itself.
bool MakeAssets(const fs::path& from, const fs::path& to, const std::string& storeID, const SongTileData& set) {
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(from, ec)) {
        if (entry.path().filename() == "songs") continue;
        fs::create_symlink(entry.path(), to / entry.path().filename(), ec);
        if (ec) return false;
    }
    fs::create_directory(to / "songs", ec);
    for (const fs::directory_entry& entry : fs::directory_iterator(from / "songs", ec))
        fs::create_symlink(entry.path(), to / "songs" / entry.path().filename(), ec);
    std::ofstream(to / "songs" / (storeID + ".json"), std::ios::binary) << SaveBinarySongDataSystem::PackagedText(set);
    return !ec;
}

struct Figures {
    std::vector<double> work;   // seconds per frame, pace excluded
    std::vector<double> whole;  // seconds per frame, pace included
    std::vector<double> logic;  // seconds per frame before drawing
    double openedAfter = 0.0;
    std::size_t tiles = 0;
};

// One drawn frame as the desktop frame loop runs it (events, step, the pace's wait with the presses in
// it handled at once), with its work and its whole length.
bool RunFrame(Sdl::Platform& platform, Engine::World& world, double& last, Figures* figures) {
    const double start = Now();
    platform.PumpEvents(world);
    const double clock = world.GetTime().Clock().Realtime();
    const double delta = last < 0.0 ? 0.0 : std::clamp(clock - last, 0.0, 0.25);
    last = clock;
    world.Step(static_cast<float>(delta));
    const double worked = Now();
    if (world.QuitRequested()) return false;
    platform.EndFrame();
    while (platform.WaitForPress()) {
        platform.PumpEvents(world);
        const double now = world.GetTime().Clock().Realtime();
        world.StepWithoutDrawing(static_cast<float>(now - last));
        last = now;
    }
    if (figures) {
        figures->work.push_back(worked - start);
        figures->whole.push_back(Now() - start);
        figures->logic.push_back(world.LastLogicSeconds());
    }
    return !world.QuitRequested();
}

// Runs frames untimed for `seconds`; false when the game quit.
bool Settle(Sdl::Platform& platform, Engine::World& world, double& last, double seconds) {
    for (const double until = Now() + seconds; Now() < until;)
        if (!RunFrame(platform, world, last, nullptr)) return false;
    return true;
}

// Opens `song` from the home screen and times the frames until its run holds its tiles (and a little
// after), then goes back to the home screen. False when the game could not get there.
bool OpenSong(Sdl::Platform& platform, Orvane::Game& game, double& last, const std::shared_ptr<SongDataModel>& song,
              Figures& figures, Figures& closing) {
    Engine::World& world = game.GetWorld();
    auto level = std::make_shared<LevelDataModel>();
    level->songData = song;
    GameManager::Instance().SessionData().currentLevel = level;
    SceneManager::Instance().OpenScene(Scenes::MainGame);
    const double chosen = Now();
    double opened = 0.0;
    while (opened == 0.0 || Now() - opened < AFTER_SECONDS) {
        if (!RunFrame(platform, world, last, &figures) || Now() - chosen > GIVE_UP_SECONDS) return false;
        const OrvaneGamePlay* run = OrvaneGamePlay::Instance();
        if (opened == 0.0 && run && run->listTilesData && run->listTilesData->size() > 0 &&
            run->CurrentGameStage() == GameState::Initialized && run->currentLevelData &&
            run->currentLevelData->songData == song) {
            opened = Now();
            figures.openedAfter = opened - chosen;
            figures.tiles = run->listTilesData->size();
        }
    }
    // Leaving: the play screen and its tiles go, the home screen comes back.
    SceneManager::Instance().OpenScene(Scenes::HomeUI);
    for (const double until = Now() + CLOSING_SECONDS; Now() < until;)
        if (!RunFrame(platform, world, last, &closing)) return false;
    return Settle(platform, world, last, SETTLE_SECONDS);
}

void Print(const std::string& name, const Figures& f) {
    const double workMax = f.work.empty() ? 0.0 : *std::max_element(f.work.begin(), f.work.end());
    const double wholeMax = f.whole.empty() ? 0.0 : *std::max_element(f.whole.begin(), f.whole.end());
    const double logicMax = f.logic.empty() ? 0.0 : *std::max_element(f.logic.begin(), f.logic.end());
    const auto over = std::count_if(f.work.begin(), f.work.end(), [](double s) { return s > BUDGET_SECONDS; });
    std::printf(
        "%s: %zu tiles, %zu frames, work max %.2f ms p99 %.2f ms median %.2f ms (logic max %.2f ms), frame max "
        "%.2f ms, frames over 20 ms %ld, opened after %.2f s, budget_ratio %.3f\n",
        name.c_str(), f.tiles, f.work.size(), workMax * 1e3, Quantile(f.work, 0.99) * 1e3, Quantile(f.work, 0.5) * 1e3,
        logicMax * 1e3, wholeMax * 1e3, static_cast<long>(over), f.openedAfter, workMax / BUDGET_SECONDS);
}

}  // namespace

int main(int argc, char** argv) {
    const int tileCount = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 2;
    const std::string first = argc > 3 ? argv[3] : "big";
    if (tileCount <= 0 || rounds <= 0 || (first != "big" && first != "shipped")) {
        std::cerr << "usage: song_open_window_measure [tiles=20000] [rounds=2] [first=big|shipped]\n";
        return 2;
    }
    Engine::Log::SetSink([](Engine::LogLevel level, std::string_view line) {
        if (level == Engine::LogLevel::Error) std::cerr << line << '\n';
    });
    const fs::path shipped = Engine::FindAssetsRoot(argv[0]);
    TempFolder assets("orvane_song_open_assets");
    const std::string bigID = "big_" + std::to_string(tileCount);
    SongTileData set = Kesto::Orvane::Bench::BigTileSet(tileCount, bigID, 1);
    if (assets.path.empty() || !MakeAssets(shipped, assets.path, bigID, set)) {
        std::cerr << "song_open_window_measure: the assets folder could not be made\n";
        return 1;
    }
    auto big = std::make_shared<SongDataModel>(*set.songDataModel);
    set = {};
    auto yardstick = std::make_shared<SongDataModel>();
    {
        Engine::Resources resources(shipped);
        auto fur = SaveBinarySongDataSystem::LoadTileDataFromResource(
            "fur_elise", [&resources](const std::string& path) { return resources.LoadText(path); });
        if (!fur) {
            std::cerr << "song_open_window_measure: no shipped song fur_elise\n";
            return 1;
        }
        *yardstick = *fur->songDataModel;
    }

    // Each round one session: the big song first (the session's first play screen), then the shipped
    // song, then the big song again.
    for (int round = 0; round < rounds; ++round) {
        TempFolder data("orvane_song_open_data");
        std::ofstream(data.path / "settings.json") << R"({"Language":"English","WelcomePanel":1})";
        std::string error;
        auto platform = Sdl::Platform::Create(Sdl::PlatformOptions{}, error);
        if (!platform) {
            std::cerr << "song_open_window_measure: " << error << '\n';
            return 1;
        }
        if (round == 0) std::printf("renderer %s\n", platform->RendererName().c_str());
        Engine::SteadyClock clock;
        Orvane::Game game({.clock = &clock,
                           .graphics = &platform->GetGraphics(),
                           .dataFolder = data.path,
                           .assetsRoot = assets.path,
                           .audio = std::make_unique<Orvane::Audio::NativeAudioPlugin>()});
        double last = -1.0;
        const double begun = Now();
        while (!game.StartupDone()) {
            if (!RunFrame(*platform, game.GetWorld(), last, nullptr) || Now() - begun > GIVE_UP_SECONDS) {
                std::cerr << "song_open_window_measure: the game did not start\n";
                return 1;
            }
        }
        if (!Settle(*platform, game.GetWorld(), last, SETTLE_SECONDS)) return 1;
        const struct {
            const char* label;
            std::shared_ptr<SongDataModel> song;
        } bigFirst[] = {{"first opening", big}, {"after it", yardstick}, {"again", big}},
          shippedFirst[] = {{"first opening", yardstick}, {"after it", big}, {"again", yardstick}};
        const auto& openings = first == "big" ? bigFirst : shippedFirst;
        for (const auto& opening : openings) {
            Figures figures;
            Figures closing;
            if (!OpenSong(*platform, game, last, opening.song, figures, closing)) {
                std::cerr << "song_open_window_measure: " << opening.song->storeID << " did not open\n";
                return 1;
            }
            Print(opening.song->storeID + " (" + opening.label + ")", figures);
            closing.tiles = figures.tiles;
            Print(opening.song->storeID + " (" + opening.label + ", leaving)", closing);
            std::fflush(stdout);
        }
        game.RequestQuit();
    }
    return 0;
}
