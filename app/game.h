#pragma once
// The game's composition root: one object that owns the long-lived parts of a running game in
// dependency order (the audio plug-in, the world, the game's services after it) and tears them down in
// reverse. It puts the scene navigation under the persistent root, registers the screens, installs the
// data layer and runs the start-up sequence behind the splash screen; when that ends, the menus come
// up on the first screen (the welcome panel on a first start, the home screen afterwards), from which
// the player opens songs. With a store id to play, its play screen comes first instead and the end of
// its run leads to the start-up screen. Closing the game saves the profile and the game state. The platform (desktop window, offscreen renderer or headless recorder) owns the clock, the
// graphics and the web back end and hands them in; the game owns everything else. Tests build a fresh
// Game per test.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "app/startup_screen.h"
#include "audio/audio_plugin.h"
#include "engine/clock.h"
#include "engine/file_chooser.h"
#include "engine/graphics.h"
#include "engine/json.h"
#include "engine/signal.h"
#include "engine/world.h"

namespace Ui {
class IClickSound;
}

namespace Kesto::Orvane {
class FrameTimes;
class OrvaneGamePlay;
}  // namespace Kesto::Orvane

namespace Orvane {

struct GameOptions {
    Engine::IClock* clock = nullptr;        // null: the world's own fake clock
    Engine::IGraphics* graphics = nullptr;  // null: nothing is drawn
    std::filesystem::path dataFolder;       // empty: a fresh temporary folder (tests)
    std::filesystem::path assetsRoot;       // empty: the world's default
    std::uint64_t randomSeed = 0x5EED;
    Engine::IWebClient* web = nullptr;              // null: every request fails as offline
    Engine::IReachability* reachability = nullptr;  // null: never reachable
    Engine::IFileChooser* fileChooser = nullptr;    // null: the platform has no file chooser
    // Store id of a packaged song whose play screen comes first, in place of the start-up screen.
    std::string playStoreID;
    bool autoplay = false;  // with playStoreID: the listening mode
    bool bot = false;       // with playStoreID: the touch bot plays the run
    int botMissAfter = 0;   // with bot: the tile it lets pass (0: none)
    // The piano samples sound the notes instead of the synthesizer (a platform without one).
    bool pianoSamples = false;
    // The sound output, registered in the world's services before anything plays a note; null: a
    // recording plug-in, loaded at once (silent). Destroyed after the world.
    std::unique_ptr<Kesto::Utils::IAudioPlugin> audio;
};

class Game {
public:
    explicit Game(GameOptions options);
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    Engine::World& GetWorld() { return *world; }
    // One frame of `realDelta` seconds; the world renders it at its end. While a play screen's run is
    // open, the frame's logic time (everything before drawing) counts in its figures.
    void Step(float realDelta);
    // Ends the game the way closing the window does: the world announces `quitting` (saves happen
    // there) and the frame loop stops.
    void RequestQuit() { world->RequestQuit(); }
    bool QuitRequested() const { return world->QuitRequested(); }
    // True when, after the closing saves, something is still not on the disk (the profile, the game
    // state or the settings): the data folder is full, gone or cannot be written.
    bool HasUnsavedData() const;
    const StartupArt& Art() const { return startupArt; }
    Kesto::Utils::IAudioPlugin& Audio() const { return *audio; }
    // True once the start-up sequence has finished and the first screen was asked for.
    bool StartupDone() const { return startupDone; }
    // The run of the open play screen as JSON (see gameplay/run_summary.h: the run's figures and the
    // logic time of its frames); once its run has ended and the screen closed, that run's; null when no
    // play screen was opened.
    Engine::Json::Value RunSummary() const;

private:
    // The start-up sequence's end: the first screen.
    void EnterFirstScreen();
    // The start-up screen's Play button: the play screen for the catalogue's first song.
    void PlayFirstSong();
    void OpenPlayScreen(std::string storeID, bool autoplay);

    std::unique_ptr<Kesto::Utils::IAudioPlugin> audio;
    std::unique_ptr<Engine::World> world;
    std::unique_ptr<Ui::IClickSound> clickSound;  // the buttons' click, registered in the world
    StartupArt startupArt;
    std::unique_ptr<Kesto::Orvane::FrameTimes> frameTimes;    // of the frames of the play screen's run
    const Kesto::Orvane::OrvaneGamePlay* timedRun = nullptr;  // the run they are of
    bool startupDone = false;
    std::string playStoreID;
    bool autoplay = false;
    bool bot = false;
    int botMissAfter = 0;
    Engine::Json::Value lastRunSummary;  // of the run that ended last
};

}  // namespace Orvane
