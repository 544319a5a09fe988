#pragma once
// The welcome panel (scene WelcomPanel): a new player's first screen. It plays a timed intro with
// music, names the first song (configs.idsongfirst) and, on the player's tap, fades the music out
// over a second and starts that song. When the catalogue has no song with that ID the panel offers
// the catalogue's first song; with an empty catalogue there is nothing to play and the play button is
// hidden. Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "audio/note_schedule.h"
#include "engine/routine.h"
#include "engine/signal.h"
#include "engine/tween.h"
#include "song/song_data_model.h"
#include "ui/scene_controller.h"

namespace Ui {
class Label;
class Button;
}  // namespace Ui

// The panel's music: the menu's background song played chord by chord at `volume` (0..1).
class WelcomeMusic final : public Engine::Component {
public:
    static constexpr float CHORD_SECONDS = 0.42f;
    // Its chords follow each other closely and ring on, so at the menu piano's note volume they would
    // stand out from the songs' own playing; at this share of it they sound as loud as a run does.
    static constexpr float LEVEL = 0.88f;

    void Play();
    void Stop() { playing = false; }
    bool IsPlaying() const { return playing; }
    float volume = 1.0f;

    void Update(float deltaTime) override;

private:
    void PlayChord();
    Kesto::Utils::ChordQueue chords;
    float untilNext = 0.0f;
    bool playing = false;
};

class WelcomPanel final : public Ui::SceneController {
public:
    static constexpr const char* SCENE_NAME = "WelcomPanel";
    static constexpr const char* SHOW_STATE = "ShowWellcomePanel";
    static constexpr float MUSIC_FADE_SECONDS = 1.0f;

    // Builds the panel under `sceneRoot` (the world's scene builder for WelcomPanel).
    static void Build(Engine::Node& sceneRoot);

    void OnShown() override;
    void OnHidden() override;
    // The back key asks whether to leave the game, as on the home screen.
    void OnKeyBack() override;

    // The play button: fades the decorations and the music, then starts the song (once per panel).
    void PlaySong();
    void OnSongItemClicked(std::shared_ptr<Kesto::Orvane::SongDataModel> song);

    // The last intro step carried out (-1 before the first); the intro runs steps 0 to 8.
    int IntroStep() const { return introStep; }
    // The state the welcome animation last played ("" before).
    const std::string& WellcomeState() const { return wellcomeState; }
    bool CanPlay() const { return canPlay; }
    const std::shared_ptr<Kesto::Orvane::SongDataModel>& Song() const { return song; }

    Engine::Node* hello = nullptr;        // the greeting
    Engine::Node* wellcomeAnm = nullptr;  // the welcome card, disabled until the intro enables it
    Engine::Node* wcElement = nullptr;    // the welcome message
    Engine::Node* pcElement = nullptr;    // the tap hint
    Engine::Node* decor = nullptr;        // the decorations
    Engine::Node* diskCover = nullptr;
    Ui::Label* lbNameSong = nullptr;
    Ui::Button* btnPlay = nullptr;
    WelcomeMusic* au = nullptr;

    Engine::Tween helloScale, helloPos, helloAlpha, wcAlpha, pcAlpha, decorAlpha, decorScale;

private:
    Engine::Routine TweenIcon();
    void PlayWellcomeState();
    void MakeTweens();

    std::shared_ptr<Kesto::Orvane::SongDataModel> song;
    Engine::RoutineHandle intro;
    Engine::Tween musicFade;
    Engine::Tween wellcomeTween;
    std::string wellcomeState;
    int introStep = -1;
    bool canPlay = true;
    Engine::Subscription playSubscription;
};
