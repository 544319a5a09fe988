#pragma once
// MainGameSceneController: the controller of the play screen (MainGame). Each showing takes the current
// level, reads its packaged tile set, takes a life and starts a run; when the run ends it opens the
// continue offer, the result screen or, on a new player's very first run, saves the results and goes
// home. It also shows the song import's download and preparation progress on its loading panel.
//
// The run itself belongs to OrvaneGamePlay (gamelogic); this controller only sequences the screen.
//
// A practice run (practice.h) takes no life, offers no continue and keeps no result: its end always
// opens the result screen, which stores nothing either. Its speed is the song's times speedPercent/100,
// and without speedRamp the speed table is flattened so the run keeps its start speed.

#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/level_loader.h"
#include "data/message.h"
#include "engine/node.h"
#include "engine/routine.h"
#include "engine/service.h"
#include "engine/signal.h"
#include "flow/practice.h"
#include "gameplay/run_summary.h"
#include "song/song_data_model.h"
#include "ui/scene_controller.h"

namespace Ui {
class Label;
class ProgressBar;
class Button;
}  // namespace Ui

namespace Kesto::Orvane {

class OrvaneGamePlay;
class InGameUIController;
class Banner;

// The tile set of the song played last, kept while the player stays on the play screen and the result
// screen (popups over them included). The run controller belongs to the play screen and is made anew
// with each showing; a replay's takes these tiles, still in place, instead of reading the set again.
// They go as soon as another screen shows.
class PlayedSongTiles final : public Engine::Service<PlayedSongTiles> {
public:
    void Awake() override;
    void Keep(std::shared_ptr<const SongDataModel> song, std::shared_ptr<SongTileData> tiles);
    // The kept tiles when they are those of `song` (the same name, and the version it asks for), else null.
    std::shared_ptr<SongTileData> TilesOf(const SongDataModel& song) const;
    void Release();

private:
    std::shared_ptr<const SongDataModel> kept;
    std::shared_ptr<SongTileData> tiles;
    Engine::Subscription activated;
};

class MainGameSceneController final : public Ui::SceneController {
public:
    enum class UIState : std::int32_t {
        Initialized = 0,
        Downloading = 1,
        DownloadError = 2,
        ParsingLevelData = 3,
        ParseError = 4,
        TransitioningToGamePlay = 5,
    };

    static constexpr const char* SCENE_NAME = "MainGame";
    static constexpr float HIDE_LIST_DELAY = 0.1f;
    static constexpr float START_DELAY = 0.1f;
    static constexpr float MISSING_SONG_DELAY = 2.0f;
    static constexpr float TILES_READY_DELAY = 0.25f;
    static constexpr double LOAD_BUDGET_SECONDS = 0.004;  // reading the song's tile set, per frame
    static constexpr float HIDE_LOADING_DELAY = 1.0f;
    // A song that cannot be downloaded or read: its message shows this long, then the song list.
    static constexpr float ERROR_SHOWN_SECONDS = 3.0f;
    // The how-to-play panel's first rule: black tiles on the themes' fields, white on the high-contrast one.
    static constexpr const char* HOWTO_TAP = "howto_tap";
    static constexpr const char* HOWTO_TAP_CONTRAST = "howto_tap_contrast";
    static constexpr int THEME_CAROUSEL_ORDER = 30;  // above the displays and the loading panel

    MainGameSceneController();
    ~MainGameSceneController() override;

    // A single run asked for by store id (RegisterSingleRunScene): its end, and leaving it, call this
    // instead of the continue offer, the result screen or the song list; nor is how to play shown.
    std::function<void()> onSingleRunOver;
    // The screen was built for the listening mode: each run plays itself once it is ready.
    bool autoplay = false;

    void OnShown() override;
    // A text containing "replay" counts a replay; one containing "continue" resumes as after a pause.
    void OnSet(const Ui::SceneData& data) override;
    void OnHidden() override;

    void ContinueGame(bool afterPause);
    // The back key during a run pauses it; the pause menu then opens (OpenPauseMenu). Before the start
    // tile is touched (or while the song loads) it leaves for the song list, as the back button does;
    // with the theme carousel open it closes the carousel.
    void OnKeyBack() override;
    // Opens the pause menu over the frozen field, once, while a run of this showing is paused.
    void OpenPauseMenu();
    // The pause menu's ways out. Resume: the run waits for the next touch. Restart: a new run of the
    // same song, spending a life as a replay does. Quit: the run ends as a failed one, with no offer.
    void ResumeFromPause();
    bool CanRestart() const;
    // This showing plays a practice run (no life spent, nothing recorded).
    bool IsPracticeRun() const { return practice.has_value(); }
    void SuggestLives();
    void RestartRun();
    void QuitRun();
    // Ends the run for good: the result screen, or the first-run ending while "WelcomePanel" is unset.
    void EndGame();
    void OnHomeButtonClicked();
    // Show / hide the start banner and the theme banner.
    void ShowThemes();
    void HideThemes();
    // The theme banner's tap: opens the theme carousel over the play screen (once; its close button
    // removes it). While it previews a locked theme the start tile refuses to start.
    void OpenThemes();
    bool IsThemeCarouselOpen() const;
    // Watches the theme carousel: closed on a locked theme it only previewed, the play field goes back
    // to the theme the player applied (a closed carousel no longer holds the start tile back).
    void Update(float deltaTime) override;

    void OnSongDownloading(float progress);
    void OnSongDownloadError(const std::string& message);
    void OnSongParsed(bool isSucceed, std::shared_ptr<LevelDataModel> parsed);
    void OnGameOver();

    // Starts the prepared run unless one was started during this showing.
    void StartNewGame();
    // Shows the progress bar and message of `currentState`.
    void RefreshDisplay();
    // The note field the run drives, or null.
    InGameUIController* NoteField() const;
    // The judgements of the run since it was started on this screen.
    JudgementCounts RunJudgements() const;

    UIState currentState = UIState::Initialized;
    std::unique_ptr<LevelLoader> levelLoader;
    std::shared_ptr<LevelDataModel> levelData;
    OrvaneGamePlay* gamelogic = nullptr;  // not owned: a component of the same scene
    Engine::NodeId loadingPanel;
    Ui::ProgressBar* progressbar = nullptr;
    Ui::Label* lbMessage = nullptr;
    Ui::Button* backButton = nullptr;
    std::vector<Engine::NodeId> listToDisable;
    std::string command;
    Banner* bannerStart = nullptr;
    Banner* bannerThemes = nullptr;
    Ui::Button* themesButton = nullptr;  // the theme banner's tap area
    Engine::NodeId themeCarousel;
    Ui::Label* tapToContinue = nullptr;  // shown while the run waits for the touch that resumes it
    // How to play, over the field before a new player's first run; a tap anywhere dismisses it.
    Engine::NodeId howToPlay;
    Ui::Button* howToPlayButton = nullptr;
    std::vector<Ui::Label*> howToSteps;  // its rules, written at one size (Ui::LabelsAtOneSize on the panel)
    bool IsHowToPlayShown() const;
    void DismissHowToPlay();
    void WordHowToPlay();
    Ui::Label* practiceLabel = nullptr;       // "Practice" with the speed, shown during a practice run
    std::optional<PracticeOptions> practice;  // this showing's practice options; none: a normal run

private:
    // PrepareNewGame at the run's speed: the song's, or its practice share with or without the rises.
    void PrepareRun();
    Engine::Routine HideListLater();
    Engine::Routine C_StartRoutine();
    Engine::Routine HideLoadingLater();
    Engine::Routine BackToListLater();
    void LoadLevel();
    void FirstRunEnding();

    std::shared_ptr<Utils::Message> saveUserDataMessage;
    std::shared_ptr<Utils::Message> gameDataChangedMessage;
    std::vector<Engine::Subscription> subscriptions;
    std::shared_ptr<SongTileData> tileSet;
    JudgementCounts judgedAtStart;
    bool carouselWasOpen = false;
    bool pauseMenuOpen = false;
};

}  // namespace Kesto::Orvane
