// A big song opening in a real window, as a player opens it: the game starts on the desktop platform
// (a real window, the renderer it picks, the audio device), goes to the home screen, and the song is
// chosen the way the song list chooses one (the current level set, the play screen opened). Every frame
// from the choice until the play screen shows (the run waits on its start tile and the loading panel
// is gone), and half a second more, is timed: its work (events, logic, drawing and presenting), its
// logic alone and its whole length (the pace's wait included). Budget: no frame over 20 ms. Each round
// is one session that opens the big song, a shipped song (the yardstick), then the big song again; the
// session's first play screen also loads the play screen's glyphs, which later openings find ready.
// The song opened last is then played once more from the result screen (the run quit, the result
// screen's replay button pressed once its buttons are in), timed the same way from the press. The
// frames of leaving each song for the home screen (its tiles freed) are timed as well, on a line of
// their own. The player has collected today's daily reward, and no popup is open when a song is chosen.
//
//   song_open_window_measure [tiles=20000] [rounds=2] [first=big]
//
// first=shipped turns the order round: the shipped song opens first in each session (the glyphs
// loaded by that opening), then the big song, then the shipped song again.
//
// Needs a display (DISPLAY; bench/run.sh starts Xvfb when there is none). The song is a packaged tile
// set of `tiles` tiles written into a copy of the assets folder; a shipped song is opened first as the
// yardstick. One line per song: "<name>: <tiles> tiles, <frames> frames, work max X ms p99 Y ms, frame
// max Z ms, frames over 20 ms N, opened after S s, shown after T s, budget_ratio R" (R = the longest
// work / 20 ms; S: the run holds its tiles, T: the loading panel is gone, both from the choice or press).

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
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
#include "economy/time_helper.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "flow/main_game_scene_controller.h"
#include "flow/result_scene_controller.h"
#include "flow/scene_manager.h"
#include "gameplay/orvane_game_play.h"
#include "platform/audio/native_audio_plugin.h"
#include "platform/sdl/sdl_platform.h"
#include "song/save_binary_song_data_system.h"
#include "ui/screen_manager.h"

namespace {

namespace fs = std::filesystem;
using namespace Kesto::Orvane;
using Bench::Now;
using Bench::Quantile;
using Bench::TempFolder;

constexpr double BUDGET_SECONDS = 0.020;
constexpr double SETTLE_SECONDS = 1.0;   // on the home screen before the song is chosen
constexpr double AFTER_SECONDS = 0.5;    // frames still timed once the play screen shows
constexpr double CLOSING_SECONDS = 0.8;  // frames timed after leaving for the home screen
constexpr double GIVE_UP_SECONDS = 30.0;
constexpr double POPUP_CLOSED_SECONDS = 0.5;  // a popup's closing fade and the frames after it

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
    double openedAfter = 0.0;   // the run holds its tiles
    double shownAfter = 0.0;    // the loading panel is gone: the field and its start tile show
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

// Whether the play screen's loading panel is on screen (true while the play screen is not up yet).
bool LoadingPanelShown(Engine::World& world) {
    const auto* screen = dynamic_cast<const MainGameSceneController*>(Ui::ScreenManager::Instance().TopController());
    if (!screen) return true;
    const Engine::Node* panel = world.Find(screen->loadingPanel);
    return panel && panel->IsActiveSelf();
}

// Runs frames untimed for `seconds`; false when the game quit.
bool Settle(Sdl::Platform& platform, Engine::World& world, double& last, double seconds) {
    for (const double until = Now() + seconds; Now() < until;)
        if (!RunFrame(platform, world, last, nullptr)) return false;
    return true;
}

// Times the frames from `chosen` until the play screen of `song` shows (its run holds the tiles and the
// loading panel is gone) and AFTER_SECONDS more. False when it did not get there.
bool TimeOpening(Sdl::Platform& platform, Engine::World& world, double& last,
                 const std::shared_ptr<SongDataModel>& song, double chosen, Figures& figures) {
    double opened = 0.0;
    double shown = 0.0;
    while (shown == 0.0 || Now() - shown < AFTER_SECONDS) {
        if (!RunFrame(platform, world, last, &figures) || Now() - chosen > GIVE_UP_SECONDS) return false;
        const OrvaneGamePlay* run = OrvaneGamePlay::Instance();
        if (opened == 0.0 && run && run->listTilesData && run->listTilesData->size() > 0 &&
            run->CurrentGameStage() == GameState::Initialized && run->currentLevelData &&
            run->currentLevelData->songData == song) {
            opened = Now();
            figures.openedAfter = opened - chosen;
            figures.tiles = run->listTilesData->size();
        }
        if (opened > 0.0 && shown == 0.0 && !LoadingPanelShown(world)) {
            shown = Now();
            figures.shownAfter = shown - chosen;
        }
    }
    return true;
}

// Opens `song` from the home screen and times the frames until its play screen shows (and a little
// after). False when the game could not get there.
bool OpenSong(Sdl::Platform& platform, Engine::World& world, double& last, const std::shared_ptr<SongDataModel>& song,
              Figures& figures) {
    auto level = std::make_shared<LevelDataModel>();
    level->songData = song;
    // A player chooses a song on the home screen with no popup over it (the daily reward, the lucky
    // spin): the ones the home screen opened are closed first.
    for (int closed = 0; !Ui::ScreenManager::Instance().PopupNames().empty() && closed < 8; ++closed) {
        Ui::ScreenManager::Instance().CloseTop();
        if (!Settle(platform, world, last, POPUP_CLOSED_SECONDS)) return false;
    }
    GameManager::Instance().SessionData().currentLevel = level;
    SceneManager::Instance().OpenScene(Scenes::MainGame);
    return TimeOpening(platform, world, last, song, Now(), figures);
}

// From the play screen of `song`: the run is quit (as the pause menu's quit does), the result screen
// comes, and once its buttons are in, its replay button is pressed; the frames from the press until
// the play screen shows again are timed.
bool ReplaySong(Sdl::Platform& platform, Engine::World& world, double& last, const std::shared_ptr<SongDataModel>& song,
                Figures& figures) {
    auto* play = dynamic_cast<MainGameSceneController*>(Ui::ScreenManager::Instance().TopController());
    if (!play) return false;
    play->QuitRun();
    ResultSceneController* result = nullptr;
    for (const double begun = Now(); !result || !result->buttonsShown;) {
        if (!RunFrame(platform, world, last, nullptr) || Now() - begun > GIVE_UP_SECONDS) return false;
        result = dynamic_cast<ResultSceneController*>(Ui::ScreenManager::Instance().TopController());
    }
    if (!Settle(platform, world, last, SETTLE_SECONDS)) return false;
    result->Replay();
    return TimeOpening(platform, world, last, song, Now(), figures);
}

// Leaves the play screen for the home screen (its tiles freed), timing the frames of leaving.
bool LeaveSong(Sdl::Platform& platform, Engine::World& world, double& last, Figures& closing) {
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
        "%.2f ms, frames over 20 ms %ld, opened after %.2f s, shown after %.2f s, budget_ratio %.3f\n",
        name.c_str(), f.tiles, f.work.size(), workMax * 1e3, Quantile(f.work, 0.99) * 1e3, Quantile(f.work, 0.5) * 1e3,
        logicMax * 1e3, wholeMax * 1e3, static_cast<long>(over), f.openedAfter, f.shownAfter, workMax / BUDGET_SECONDS);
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
        // A player who has collected today's gift: the daily reward does not open over the home screen.
        const std::string claimed =
            Kesto::Utils::TimeHelper::FormatIso8601(
                Kesto::Utils::TimeHelper::UnixTimeStampToDateTime(static_cast<double>(std::time(nullptr)))) +
            "_0";
        std::ofstream(data.path / "settings.json")
            << R"({"Language":"English","WelcomePanel":1,"DailyReward":")" << claimed << R"("})";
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
            if (!OpenSong(*platform, game.GetWorld(), last, opening.song, figures)) {
                std::cerr << "song_open_window_measure: " << opening.song->storeID << " did not open\n";
                return 1;
            }
            Print(opening.song->storeID + " (" + opening.label + ")", figures);
            if (&opening == &openings[2]) {
                // The song just played, once more from the result screen.
                Figures replay;
                if (!ReplaySong(*platform, game.GetWorld(), last, opening.song, replay)) {
                    std::cerr << "song_open_window_measure: " << opening.song->storeID << " did not replay\n";
                    return 1;
                }
                Print(opening.song->storeID + " (replay)", replay);
            }
            if (!LeaveSong(*platform, game.GetWorld(), last, closing)) return 1;
            closing.tiles = figures.tiles;
            Print(opening.song->storeID + " (" + opening.label + ", leaving)", closing);
            std::fflush(stdout);
        }
        game.RequestQuit();
    }
    return 0;
}
