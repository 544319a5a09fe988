#pragma once
// MainGameSceneController: the controller of the play screen (MainGame). Each showing takes the current
// level, reads its packaged tile set, takes a life and starts a run; when the run ends it opens the
// continue offer, the result screen or, on a new player's very first run, saves the results and goes
// home. It also shows the song import's download and preparation progress on its loading panel.
//
// The run itself belongs to OrvaneGamePlay (gamelogic); this controller only sequences the screen.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/level_loader.h"
#include "data/message.h"
#include "engine/node.h"
#include "engine/routine.h"
#include "engine/signal.h"
#include "song/song_data_model.h"
#include "ui/scene_controller.h"

namespace Ui {
class Label;
class ProgressBar;
class Button;
}

namespace Kesto::Orvane {

class OrvaneGamePlay;
class InGameUIController;
class Banner;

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
    static constexpr float HIDE_LOADING_DELAY = 1.0f;

    MainGameSceneController();
    ~MainGameSceneController() override;

    void OnShown() override;
    // A text containing "replay" counts a replay; one containing "continue" resumes as after a pause.
    void OnSet(const Ui::SceneData& data) override;
    void OnHidden() override;

    void ContinueGame(bool afterPause);
    // Ends the run for good: the result screen, or the first-run ending while "WelcomePanel" is unset.
    void EndGame();
    void OnHomeButtonClicked();
    void ShowThemes();
    void HideThemes();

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

    UIState currentState = UIState::Initialized;
    std::unique_ptr<LevelLoader> levelLoader;
    std::shared_ptr<LevelDataModel> levelData;
    OrvaneGamePlay* gamelogic = nullptr;      // not owned: a component of the same scene
    Engine::NodeId loadingPanel;
    Ui::ProgressBar* progressbar = nullptr;
    Ui::Label* lbMessage = nullptr;
    Ui::Button* backButton = nullptr;
    std::vector<Engine::NodeId> listToDisable;
    std::string command;
    Banner* bannerStart = nullptr;
    Banner* bannerThemes = nullptr;

private:
    Engine::Routine HideListLater();
    Engine::Routine C_StartRoutine();
    Engine::Routine HideLoadingLater();
    void LoadLevel();
    void FirstRunEnding();

    std::shared_ptr<Utils::Message> saveUserDataMessage;
    std::shared_ptr<Utils::Message> gameDataChangedMessage;
    std::vector<Engine::Subscription> subscriptions;
    std::shared_ptr<SongTileData> tileSet;
};

} // namespace Kesto::Orvane
