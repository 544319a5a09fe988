#pragma once
// The play screen for one packaged song: the theme background, the note field and run controller, the
// start tile and every display, wired together. `orvane --play STOREID [--autoplay]` uses it:
//
//   Kesto::Orvane::PlaySceneOptions options;
//   options.storeID = "123";          // the packaged tile set "songs/123"
//   options.autoplay = true;          // the listening mode plays the song by itself
//   Kesto::Orvane::RegisterPlayScene(world, options);
//   world.LoadScene(Kesto::Orvane::PLAY_SCENE);
//
// Cameras: the background draws on BACKGROUND_LAYER (a copy of the UI camera drawn first), the note
// field on its own layer above it, and the displays on the UI layer (0) on top, where UI input reaches
// the listening mode's buttons: "Listen" under the song card before the run, the stop button during it. A song that is not packaged logs one error and leaves the screen with its start tile
// and an empty field.
//
// Sections: PlaySceneOptions · PlayDisplay · PlayScreen · RegisterPlayScene.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/node.h"
#include "engine/signal.h"
#include "engine/world.h"
#include "gameplay/play_display.h"
#include "song/song_data_model.h"

namespace Kesto::Orvane {

class OrvaneGamePlay;
class InGameUIController;
class NoteStart;
class PlayBackground;
class ParticleField;
class RecordView;
class InfoTile;
class ScoreDisplay;
class DiamondEffectController;
class Banner;
class EndlessLabel;
class ListenButton;
class StopAutoPlayButton;
class TouchBot;

inline constexpr const char* PLAY_SCENE = "MainGame";
inline constexpr int BACKGROUND_LAYER = 3;

struct PlaySceneOptions {
    std::string storeID;
    // False: the caller brings the song's tiles (a song downloaded or of the player's own), so no
    // packaged tile set is looked for.
    bool packaged = true;
    bool autoplay = false;
    // The touch bot plays the run (gameplay/touch_bot.h); botMissAfter is the tile it lets pass.
    bool bot = false;
    std::int32_t botMissAfter = 0;
    // Best score shown on the song card (the profile's, when the caller knows it).
    std::int32_t highScore = 0;
    // Profile, best scores, achievements and analytics of the run (none: nothing is told).
    RunLinks links;
    // Analytics of a song start, with the song's name (none: not logged).
    std::function<void(std::string_view songName)> logSongStart;
};

// What the run controller shows, on the play screen's displays.
class PlayDisplay final : public Engine::Component, public IPlayDisplay {
public:
    static constexpr float RECORD_FADE_SECONDS = 0.25f;
    static constexpr float RECORD_SHOWN_SECONDS = 1.25f;

    void ShowScore(std::int32_t total, bool pop) override;
    void HideRecords() override;
    // Stars 1 to 3 on the star display, crowns (k - 3) on the crown display; each fades in, and both fade
    // out 1.25 s later.
    void ShowRecordProgress(std::int32_t k) override;
    void SetBackground(int index) override;
    void SetBubbles(bool on, int limit) override;
    void SetSnow(bool on) override;
    void SetSongInfo(const std::string& title, std::int32_t highScore) override;
    // The banners, the song card and the listening button: shown before the run, hidden once it starts.
    void ShowBanners(bool shown) override;
    void ShowStopAutoPlay(bool shown) override;
    void ShowEndlessLabel(float seconds) override;
    void PlayDiamondEffect(Engine::Vec2 scenePosition) override;

    ScoreDisplay* score = nullptr;
    RecordView* recordviewStars = nullptr;
    RecordView* recordviewCrowns = nullptr;
    InfoTile* infoTile = nullptr;
    PlayBackground* background = nullptr;
    ParticleField* particleBubble = nullptr;
    ParticleField* particleSnow = nullptr;
    Banner* bannerStart = nullptr;
    Banner* bannerThemes = nullptr;
    EndlessLabel* endlessLabel = nullptr;
    ListenButton* btnListen = nullptr;
    StopAutoPlayButton* btnStopAutoPlay = nullptr;
    DiamondEffectController* diamonds = nullptr;

private:
    Engine::Routine HideRecordsLater(float seconds);
    Engine::RoutineHandle hideRecords;
};

// The built screen's parts, on the scene root's "PlayScreen" node.
class PlayScreen final : public Engine::Component {
public:
    void Start() override;

    PlaySceneOptions options;
    std::shared_ptr<LevelDataModel> level;  // null when the song is not packaged
    std::shared_ptr<SongTileData> tileSet;
    OrvaneGamePlay* gameplay = nullptr;
    InGameUIController* field = nullptr;
    NoteStart* startTile = nullptr;
    PlayDisplay* display = nullptr;
    TouchBot* bot = nullptr;                  // with PlaySceneOptions::bot
    Engine::Subscription stopSubscription;    // the stop button stops the listening mode
    Engine::Subscription listenSubscription;  // the listening button starts it
};

// Builds the play screen under `root` (a scene root) for `options`.
PlayScreen& BuildPlayScreen(Engine::Node& root, const PlaySceneOptions& options);
// Registers PLAY_SCENE building the play screen for `options`.
void RegisterPlayScene(Engine::World& world, PlaySceneOptions options);

}  // namespace Kesto::Orvane
