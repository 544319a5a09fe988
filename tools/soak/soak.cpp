// orvane_soak: plays the whole game headless on the fake clock for a long stretch of game time, the way a
// player who never stops would: menus, a song in the listening mode, then home, a played song that
// fails, is continued for diamonds and fails again, its result, and back home; again and again through
// the catalogue. It samples the process's resident memory as it goes and, after every cycle, reads the
// data folder's saves back and compares them with the game's live records.
//
//   orvane_soak --data-dir DIR [--minutes 60] [--sample-seconds 300] [--max-growth-kib N]
//   orvane_soak --check DIR     the saves in DIR load (after a run was killed, say), in the game too
//
// Output: one JSON line per sample and per cycle, one at the end. Exit 0 when every save check passed
// (and the memory grew less than --max-growth-kib from the end of the first cycle, when given).

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/game.h"
#include "audio/capturing_audio_plugin.h"
#include "data/game_manager.h"
#include "data/profile_helper.h"
#include "engine/clock.h"
#include "engine/files.h"
#include "engine/input.h"
#include "engine/json.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "flow/continue_popup.h"
#include "flow/main_game_scene_controller.h"
#include "ui/project_constants.h"
#include "flow/result_scene_controller.h"
#include "flow/scene_manager.h"
#include "gameplay/in_game_ui_controller.h"
#include "gameplay/note_simple.h"
#include "gameplay/orvane_game_play.h"
#include "platform/headless/headless_graphics.h"
#include "services/adverts.h"
#include "services/house_ads.h"
#include "ui/button.h"
#include "ui/screen_manager.h"

namespace {

namespace fs = std::filesystem;
using Kesto::Orvane::GameState;
using ProjectConstants::Scenes;

constexpr double FRAME_SECONDS = 1.0 / 60.0;
const Engine::Key COLUMN_KEYS[4] = {Engine::Key::D, Engine::Key::F, Engine::Key::J, Engine::Key::K};

// Resident memory of this process in KiB (from /proc/self/statm).
long ResidentKiB() {
    std::FILE* file = std::fopen("/proc/self/statm", "r");
    if (!file) return -1;
    long size = 0, resident = 0;
    const int read = std::fscanf(file, "%ld %ld", &size, &resident);
    std::fclose(file);
    return read == 2 ? resident * 4 : -1;
}

struct Figures {
    int cycles = 0;
    int listeningRuns = 0;
    int playedRuns = 0;
    int continues = 0;
    int results = 0;
    int firstRunEndings = 0;
    int saveChecks = 0;
    std::vector<std::string> faults;
    long rssStart = 0;
    long rssAfterFirstCycle = 0;
    long rssMax = 0;
};

// ---- saves ----------------------------------------------------------------------------------------

struct Saves {
    std::optional<Kesto::Orvane::UserDataModel> profile;
    std::optional<Kesto::Orvane::GameDataModel> state;
    bool settingsRead = false;
};

// Reads the profile, the game state and the stored settings of `folder`; what is missing or does not
// parse goes into `faults`.
Saves ReadSaves(const fs::path& folder, std::vector<std::string>& faults) {
    Saves saves;
    const std::optional<std::string> profile = Engine::Files::Read(folder / Kesto::Orvane::GameManager::USER_DATA_FILE);
    if (!profile)
        faults.push_back("the profile file is missing");
    else if (!(saves.profile = Kesto::Orvane::ProfileHelper::ParseUserDataModel(*profile)))
        faults.push_back("the profile file does not parse");
    const std::optional<std::string> state =
        Engine::Files::Read(folder / Kesto::Orvane::GameManager::GAME_STATE_DATA_FILE);
    if (!state)
        faults.push_back("the game state file is missing");
    else if (!(saves.state = Engine::Json::ReadRecord<Kesto::Orvane::GameDataModel>(*state)))
        faults.push_back("the game state file does not parse");
    const std::optional<std::string> settings = Engine::Files::Read(folder / "settings.json");
    if (settings) {
        const std::optional<Engine::Json::Value> parsed = Engine::Json::Parse(*settings);
        saves.settingsRead = parsed && parsed->is_object();
        if (!saves.settingsRead) faults.push_back("the stored settings do not parse");
    }
    return saves;
}

std::string ScoresText(const std::vector<Kesto::Orvane::ScoreItemModel>& scores) {
    Engine::Json::Value list = Engine::Json::Value::array();
    for (const auto& item : scores) list.push_back(Engine::Json::WriteRecord(item));
    return Engine::Json::Dump(list, true);
}

// The saves against the live records: best results, bought songs and diamonds must be on disk as the
// game holds them. Returns the faults found.
std::vector<std::string> CompareSaves(const fs::path& folder) {
    std::vector<std::string> faults;
    const Saves saves = ReadSaves(folder, faults);
    const Kesto::Orvane::UserDataModel* live = Kesto::Orvane::ProfileHelper::Instance().RawUserData();
    if (saves.profile && live) {
        if (ScoresText(saves.profile->listHighscore) != ScoresText(live->listHighscore))
            faults.push_back("the saved best results differ from the game's");
        if (saves.profile->listBoughtSongs != live->listBoughtSongs)
            faults.push_back("the saved bought songs differ from the game's");
        if (saves.profile->diamond != live->diamond)
            faults.push_back("the saved diamonds (" + std::to_string(saves.profile->diamond) +
                             ") differ from the game's (" + std::to_string(live->diamond) + ")");
    }
    if (saves.state && saves.state->lastPlaySongID != Kesto::Orvane::GameManager::Instance().GameData().lastPlaySongID)
        faults.push_back("the saved last played song differs from the game's");
    return faults;
}

// ---- the player -----------------------------------------------------------------------------------

class Player {
public:
    Player(Orvane::Game& playedGame, Engine::FakeClock& gameClock, Figures& out, fs::path folder, double seconds,
           double sampleEvery)
        : game(playedGame),
          clock(gameClock),
          figures(out),
          dataFolder(std::move(folder)),
          totalSeconds(seconds),
          sampleSeconds(sampleEvery) {}

    void Run() {
        figures.rssStart = ResidentKiB();
        Sample();
        if (!StepUntil([this] { return game.StartupDone() && Screens().CurrentScreen() != ""; }, 30.0)) {
            figures.faults.push_back("the start-up did not reach the menus");
            return;
        }
        std::size_t song = 0;
        while (!TimeIsUp()) {
            Menus();
            if (TimeIsUp()) break;
            ListeningRun(NextSong(song));
            if (TimeIsUp()) break;
            PlayedRun(NextSong(song));
            if (TimeIsUp()) break;
            ++figures.cycles;
            CheckSaves("cycle " + std::to_string(figures.cycles));
            if (figures.cycles == 1) figures.rssAfterFirstCycle = ResidentKiB();
            std::cout << "{\"event\":\"cycle\",\"cycle\":" << figures.cycles
                      << ",\"gameSeconds\":" << static_cast<long>(Now()) << ",\"rssKiB\":" << ResidentKiB() << "}"
                      << std::endl;
        }
    }

private:
    double Now() const { return static_cast<double>(frames) * FRAME_SECONDS; }
    bool TimeIsUp() const { return Now() >= totalSeconds || game.QuitRequested(); }
    Ui::ScreenManager& Screens() { return Ui::ScreenManager::Instance(); }
    Engine::World& World() { return game.GetWorld(); }

    void Sample() {
        const long rss = ResidentKiB();
        figures.rssMax = std::max(figures.rssMax, rss);
        std::cout << "{\"event\":\"sample\",\"gameSeconds\":" << static_cast<long>(Now()) << ",\"rssKiB\":" << rss
                  << ",\"cycles\":" << figures.cycles << "}" << std::endl;
        nextSample += sampleSeconds;
    }

    void Step() {
        clock.Advance(FRAME_SECONDS);
        game.Step(static_cast<float>(FRAME_SECONDS));
        ++frames;
        // Nobody reads the recorded notes of this run: keep their memory flat.
        if (auto* recorder = dynamic_cast<Kesto::Utils::CapturingAudioPlugin*>(&game.Audio());
            recorder && frames % 600 == 0)
            recorder->calls.clear();
        if (Now() >= nextSample) Sample();
        CloseInterstitial();
    }
    void StepSeconds(double seconds) {
        for (int i = static_cast<int>(seconds * 60.0 + 0.5); i > 0 && !game.QuitRequested(); --i) Step();
    }
    // Steps until `done()` holds or `seconds` of game time have passed; true when it held.
    bool StepUntil(const std::function<bool()>& done, double seconds) {
        for (int i = static_cast<int>(seconds * 60.0 + 0.5); i > 0; --i) {
            if (done()) return true;
            if (game.QuitRequested()) return false;
            Step();
        }
        return done();
    }

    // A house interstitial stays until the player closes it, as soon as it can be closed.
    void CloseInterstitial() {
        Kesto::Utils::HouseAds* house = Kesto::Utils::Advertisements::Instance().House();
        if (house && (house->IsInterstitialOnScreen() || house->IsVideoOnScreen()) && house->CanClosePanel())
            house->ClosePanel();
    }

    void Tap(Engine::Vec2 position) {
        const double t = World().GetTime().RealtimeSinceStartup();
        World().GetInput().QueueTouch(0, Engine::TouchPhase::Began, position, t);
        Step();
        World().GetInput().QueueTouch(0, Engine::TouchPhase::Ended, position, t + FRAME_SECONDS);
        Step();
    }
    void Tap(const Ui::Widget& widget) {
        const Engine::Rect r = widget.WorldRect();
        Tap({r.x + r.w * 0.5f, r.y + r.h * 0.5f});
    }
    void Press(Engine::Key key) {
        const double t = World().GetTime().RealtimeSinceStartup();
        World().GetInput().QueueKey(key, true, t);
        Step();
        World().GetInput().QueueKey(key, false, t + FRAME_SECONDS);
        Step();
    }

    template <typename T>
    T* ControllerIn(std::string_view scene) {
        Engine::Node* root = World().SceneRoot(scene);
        return root ? root->GetComponentInChildren<T>() : nullptr;
    }

    std::shared_ptr<Kesto::Orvane::SongDataModel> NextSong(std::size_t& index) {
        const auto& songs = Kesto::Orvane::GameManager::Instance().StoreData().listAllSongs;
        if (songs.empty()) return nullptr;
        return songs[index++ % songs.size()];
    }

    // Any popup left over (unlocked songs, rating prompt, lives) goes with the back key, as a player
    // would dismiss it, until the home screen is the only thing on screen.
    bool BackHome() {
        auto& navigation = Kesto::Orvane::SceneManager::Instance();
        for (int attempt = 0; attempt < 8; ++attempt) {
            if (!Screens().PopupNames().empty()) {
                Press(Engine::Key::Escape);
                StepSeconds(0.6);
                continue;
            }
            if (Screens().CurrentScreen() == "HomeUI") return true;
            navigation.OpenScene(Scenes::HomeUI);
            StepSeconds(1.0);
        }
        figures.faults.push_back("the home screen did not come back at " + std::to_string(static_cast<long>(Now())) +
                                 " s");
        return false;
    }

    void Menus() {
        auto& navigation = Kesto::Orvane::SceneManager::Instance();
        for (Scenes scene : {Scenes::SongList, Scenes::SettingUI, Scenes::AchievementListUI, Scenes::HomeUI}) {
            navigation.OpenScene(scene);
            StepSeconds(1.5);
        }
        BackHome();
    }

    // Opens the play screen for `song` with lives and diamonds enough for the run and its continues,
    // and waits until its run is ready; null when it never got there.
    Kesto::Orvane::MainGameSceneController* OpenSong(const std::shared_ptr<Kesto::Orvane::SongDataModel>& song) {
        if (!song || !BackHome()) return nullptr;
        auto& profile = Kesto::Orvane::ProfileHelper::Instance();
        profile.SetCurrentLife(std::max(profile.CurrentLife(), 5));
        profile.SetCurrentDiamond(std::max(profile.CurrentDiamond(), 500));
        auto level = std::make_shared<Kesto::Orvane::LevelDataModel>();
        level->songData = song;
        Kesto::Orvane::GameManager::Instance().SessionData().currentLevel = level;
        Kesto::Orvane::SceneManager::Instance().OpenScene(Scenes::MainGame);
        Kesto::Orvane::MainGameSceneController* screen = nullptr;
        const bool ready = StepUntil(
            [&] {
                screen = ControllerIn<Kesto::Orvane::MainGameSceneController>("MainGame");
                return screen &&
                       screen->currentState ==
                           Kesto::Orvane::MainGameSceneController::UIState::TransitioningToGamePlay &&
                       screen->gamelogic && screen->NoteField() && !Screens().IsLoadingVisible();
            },
            10.0);
        if (!ready) {
            figures.faults.push_back("the song " + song->storeID + " did not get ready to play");
            return nullptr;
        }
        return screen;
    }

    bool WaitForResult() {
        const bool shown = StepUntil(
            [this] { return Screens().CurrentScreen() == "ResultUI" || Screens().CurrentScreen() == "HomeUI"; }, 15.0);
        // A new player's very first run saves its results and goes straight home.
        if (shown && Screens().CurrentScreen() == "HomeUI") {
            ++figures.firstRunEndings;
            return BackHome();
        }
        if (!shown) {
            std::string popups;
            for (const std::string& name : Screens().PopupNames()) popups += " " + name;
            figures.faults.push_back("no result screen at " + std::to_string(static_cast<long>(Now())) + " s (" +
                                     Screens().CurrentScreen() + " shown;" + popups + ")");
            return false;
        }
        ++figures.results;
        // The score counts up and the buttons slide in; then home.
        auto* result = ControllerIn<Kesto::Orvane::ResultSceneController>("ResultUI");
        StepUntil(
            [&] {
                return result && result->homeBtn && result->homeBtn->GetNode().IsActiveInHierarchy() &&
                       Screens().PopupNames().empty();
            },
            12.0);
        StepSeconds(1.0);
        if (result && result->homeBtn && Screens().PopupNames().empty()) Tap(*result->homeBtn);
        StepUntil([this] { return Screens().CurrentScreen() == "HomeUI"; }, 5.0);
        return BackHome();
    }

    void ListeningRun(const std::shared_ptr<Kesto::Orvane::SongDataModel>& song) {
        Kesto::Orvane::MainGameSceneController* screen = OpenSong(song);
        if (!screen) return BackHome(), void();
        screen->NoteField()->PlayAutoGame();
        ++figures.listeningRuns;
        // The listening mode plays until the player stops it; it records nothing, and the song then waits
        // on its start tile.
        StepUntil([&] { return Screens().CurrentScreen() != "MainGame"; }, 45.0);
        if (Screens().CurrentScreen() != "MainGame" || !screen->gamelogic) {
            figures.faults.push_back("the listening mode left the play screen at " +
                                     std::to_string(static_cast<long>(Now())) + " s");
            return BackHome(), void();
        }
        screen->gamelogic->StopAutoPlay();
        StepSeconds(0.5);
        if (Screens().CurrentScreen() != "MainGame" || screen->gamelogic->CurrentGameStage() != GameState::Initialized)
            figures.faults.push_back("no start tile after the listening mode at " +
                                     std::to_string(static_cast<long>(Now())) + " s");
        BackHome();
    }

    // Plays `tiles` tiles with the column keys, then lets the next one pass.
    void PlayTiles(Kesto::Orvane::InGameUIController& field, Kesto::Orvane::OrvaneGamePlay& run, int tiles) {
        for (int n = 0; n < tiles && run.CurrentGameStage() == GameState::Playing; ++n) {
            Kesto::Orvane::NoteSimple* next = field.GetLastNoteCanTouch();
            if (!next) break;
            Press(COLUMN_KEYS[std::clamp(next->indexColumn, 0, 3)]);
        }
    }

    void PlayedRun(const std::shared_ptr<Kesto::Orvane::SongDataModel>& song) {
        Kesto::Orvane::MainGameSceneController* screen = OpenSong(song);
        if (!screen) return BackHome(), void();
        Kesto::Orvane::InGameUIController& field = *screen->NoteField();
        Kesto::Orvane::OrvaneGamePlay& run = *screen->gamelogic;
        StepSeconds(1.2);  // the start tile's loading second
        Press(COLUMN_KEYS[std::clamp(field.startColumn, 0, 3)]);
        if (run.CurrentGameStage() != GameState::Playing) {
            figures.faults.push_back("the start tile of " + song->storeID + " did not start the run");
            Kesto::Orvane::SceneManager::Instance().OpenScene(Scenes::HomeUI);
            BackHome();
            return;
        }
        ++figures.playedRuns;
        PlayTiles(field, run, 24);
        for (int offer = 0; offer < 3; ++offer) {
            // The player stops touching: a tile passes, the failure plays and the continue offer opens.
            const bool offered = StepUntil(
                [this] {
                    return ControllerIn<Kesto::Orvane::ContinuePopUpController>("ContinuePopup") != nullptr ||
                           Screens().CurrentScreen() == "ResultUI";
                },
                30.0);
            auto* popup = ControllerIn<Kesto::Orvane::ContinuePopUpController>("ContinuePopup");
            if (!offered || !popup) break;
            StepSeconds(0.8);
            if (offer == 0 && popup->continueByDiamond && popup->continueByDiamond->GetNode().IsActiveInHierarchy()) {
                const int before = run.numContinue;
                Tap(*popup->continueByDiamond);
                StepSeconds(1.0);
                if (run.numContinue == before) {
                    figures.faults.push_back("the continue for diamonds did not continue " + song->storeID);
                    break;
                }
                ++figures.continues;
                // The run resumes on the next touch: the next tile's.
                StepUntil([&] { return run.CurrentGameStage() == GameState::Continue; }, 3.0);
                if (Kesto::Orvane::NoteSimple* next = field.GetLastNoteCanTouch())
                    Press(COLUMN_KEYS[std::clamp(next->indexColumn, 0, 3)]);
                if (run.CurrentGameStage() != GameState::Playing) {
                    figures.faults.push_back("the continued run of " + song->storeID + " did not resume");
                    break;
                }
                PlayTiles(field, run, 12);
                continue;
            }
            if (popup->finishButton) Tap(*popup->finishButton);
            break;
        }
        WaitForResult();
    }

    void CheckSaves(const std::string& when) {
        ++figures.saveChecks;
        for (const std::string& fault : CompareSaves(dataFolder)) figures.faults.push_back(when + ": " + fault);
    }

    Orvane::Game& game;
    Engine::FakeClock& clock;
    Figures& figures;
    fs::path dataFolder;
    double totalSeconds;
    double sampleSeconds;
    double nextSample = 0.0;
    std::uint64_t frames = 0;
};

std::unique_ptr<Kesto::Utils::IAudioPlugin> SilentAudio(const Engine::IClock& clock) {
    auto plugin = std::make_unique<Kesto::Utils::CapturingAudioPlugin>();
    plugin->loaded = true;
    plugin->clock = [&clock] { return clock.Realtime(); };
    return plugin;
}

int Soak(const fs::path& folder, const fs::path& assets, double minutes, double sampleSeconds, long maxGrowthKiB) {
    Figures figures;
    {
        Engine::FakeClock clock;
        Headless::Graphics graphics;
        Orvane::Game game({.clock = &clock,
                           .graphics = &graphics,
                           .dataFolder = folder,
                           .assetsRoot = assets,
                           .audio = SilentAudio(clock)});
        Player player(game, clock, figures, folder, minutes * 60.0, sampleSeconds);
        player.Run();
        // Closing the game saves; what it saved must be what it held.
        game.RequestQuit();
        game.Step(static_cast<float>(FRAME_SECONDS));
        for (const std::string& fault : CompareSaves(folder)) figures.faults.push_back("at the end: " + fault);
        ++figures.saveChecks;
    }
    const long rssEnd = ResidentKiB();
    const long growth = figures.rssAfterFirstCycle > 0 ? rssEnd - figures.rssAfterFirstCycle : 0;
    Engine::Json::Value end = {{"event", "end"},
                               {"cycles", figures.cycles},
                               {"listeningRuns", figures.listeningRuns},
                               {"playedRuns", figures.playedRuns},
                               {"continues", figures.continues},
                               {"results", figures.results},
                               {"firstRunEndings", figures.firstRunEndings},
                               {"saveChecks", figures.saveChecks},
                               {"rssStartKiB", figures.rssStart},
                               {"rssAfterFirstCycleKiB", figures.rssAfterFirstCycle},
                               {"rssMaxKiB", std::max(figures.rssMax, rssEnd)},
                               {"rssEndKiB", rssEnd},
                               {"faults", figures.faults}};
    std::cout << Engine::Json::Dump(end, true) << std::endl;
    for (const std::string& fault : figures.faults) std::cerr << "orvane_soak: " << fault << '\n';
    if (!figures.faults.empty() || figures.cycles == 0) return 1;
    if (maxGrowthKiB > 0 && growth > maxGrowthKiB) {
        std::cerr << "orvane_soak: resident memory grew by " << growth << " KiB after the first cycle\n";
        return 1;
    }
    return 0;
}

// The saves of `folder` parse, and the game started on them runs with the profile they hold.
int Check(const fs::path& folder, const fs::path& assets) {
    std::vector<std::string> faults;
    const Saves saves = ReadSaves(folder, faults);
    if (saves.profile) {
        Engine::FakeClock clock;
        Orvane::Game game({.clock = &clock, .dataFolder = folder, .assetsRoot = assets, .audio = SilentAudio(clock)});
        for (int i = 0; i < 300 && !game.StartupDone(); ++i) {
            clock.Advance(FRAME_SECONDS);
            game.Step(static_cast<float>(FRAME_SECONDS));
        }
        const Kesto::Orvane::UserDataModel* live = Kesto::Orvane::ProfileHelper::Instance().RawUserData();
        if (!game.StartupDone())
            faults.push_back("the game did not start on these saves");
        else if (!live || ScoresText(live->listHighscore) != ScoresText(saves.profile->listHighscore) ||
                 live->diamond != saves.profile->diamond)
            faults.push_back("the game did not load the saved profile");
        game.RequestQuit();
    }
    Engine::Json::Value report = {{"event", "check"},
                                  {"profile", saves.profile.has_value()},
                                  {"gameState", saves.state.has_value()},
                                  {"settings", saves.settingsRead},
                                  {"bestResults", saves.profile ? saves.profile->listHighscore.size() : 0},
                                  {"faults", faults}};
    std::cout << Engine::Json::Dump(report, true) << std::endl;
    for (const std::string& fault : faults) std::cerr << "orvane_soak: " << fault << '\n';
    return faults.empty() ? 0 : 1;
}

int Usage() {
    std::cerr << "usage: orvane_soak --data-dir DIR [--minutes M] [--sample-seconds S] [--max-growth-kib N]\n"
                 "       orvane_soak --check DIR\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path folder;
    bool check = false;
    double minutes = 60.0;
    double sampleSeconds = 300.0;
    long maxGrowthKiB = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        const bool hasValue = i + 1 < argc;
        try {
            if (argument == "--data-dir" && hasValue)
                folder = argv[++i];
            else if (argument == "--check" && hasValue)
                folder = argv[++i], check = true;
            else if (argument == "--minutes" && hasValue)
                minutes = std::stod(argv[++i]);
            else if (argument == "--sample-seconds" && hasValue)
                sampleSeconds = std::stod(argv[++i]);
            else if (argument == "--max-growth-kib" && hasValue)
                maxGrowthKiB = std::stol(argv[++i]);
            else
                return Usage();
        } catch (const std::exception&) {
            return Usage();
        }
    }
    if (folder.empty() || !(minutes > 0.0) || !(sampleSeconds > 0.0)) return Usage();
    if (!Engine::Files::EnsureFolder(folder)) {
        std::cerr << "orvane_soak: the data folder " << folder << " cannot be created\n";
        return 1;
    }
    // The game's own log lines would drown the figures; warnings and errors still go to stderr.
    Engine::Log::SetSink([](Engine::LogLevel level, std::string_view message) {
        if (level != Engine::LogLevel::Info) std::cerr << message << '\n';
    });
    const fs::path assets = Engine::FindAssetsRoot(argc > 0 ? argv[0] : "");
    return check ? Check(folder, assets) : Soak(folder, assets, minutes, sampleSeconds, maxGrowthKiB);
}
