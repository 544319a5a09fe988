#pragma once
// The start tile: the pink tile in the bottom row that begins a run. The note field places it in a
// random column and hands it the touches that land on it; it draws the theme's start sprite with its
// text (a plain framed tile in the high-contrast look; its breathing glow holds still while flashes are
// calmed) and, during the first second after a run is prepared, a spinner while it refuses touches.
//
// Pressing it while a locked video theme is being previewed only shows the theme-locked label for one
// second: the run does not start and the tile stays clickable.

#include <functional>
#include <string>
#include <string_view>

#include "engine/signal.h"
#include "gameplay/note_simple.h"

namespace Kesto::Orvane {

class NoteStart final : public NoteStartBase {
public:
    static constexpr const char* NODE_NAME = "NoteStart";  // the field finds it by "start" in its name
    static constexpr float LOCKED_LABEL_SECONDS = 1.0f;

    NoteStart() { isNoteSimple = false; }
    void Awake() override;
    void Update(float deltaTime) override;
    void Draw(Engine::DrawContext& context) override;

    // Only while clickable: refuses under a locked preview; otherwise marks the field started, starts
    // the run, becomes unclickable and hidden, and logs the song start.
    void Press(const TouchCover* touch) override;
    void ResetForNewGame() override;
    void SetLoading(bool show) override;
    bool IsLoading() const { return loading; }
    bool IsShown() const { return visible; }

    // Starts the run (the play scene: OrvaneGamePlay::StartGame); without it the field's controller.
    std::function<void()> startGame;
    // Logs the start of the current song (analytics), with its name.
    std::function<void(std::string_view songName)> logSongStart;
    // The text on the tile: the localised "ingame_start", following language changes.
    std::string text = "START";

private:
    Engine::Subscription languageSubscription;
    bool loading = false;
    float clock = 0.0f;  // drives the spinner and the idle glow
};

}  // namespace Kesto::Orvane
