#include "app/bot_player.h"

#include <algorithm>

#include "engine/world.h"
#include "gameplay/game_state.h"
#include "gameplay/in_game_ui_controller.h"
#include "gameplay/note_simple.h"
#include "gameplay/orvane_game_play.h"
#include "gameplay/play_scene.h"

namespace Orvane {

namespace {

using Kesto::Orvane::GameState;

// A tile is pressed once its bottom edge is this close above the bottom of the screen (field units; a
// short tile is 480 high and may pass 480 below the bottom untouched).
constexpr float PRESS_ABOVE_BOTTOM = 160.0f;
// A long tile is let go once its top edge is this close above the bottom of the screen.
constexpr float RELEASE_TOP_ABOVE_BOTTOM = 120.0f;
constexpr double START_RETRY_SECONDS = 0.5;

} // namespace

void BotPlayer::Release(Engine::World& world, double now) {
    if (down == Engine::Key::Unknown) return;
    world.GetInput().QueueKey(down, false, now);
    down = Engine::Key::Unknown;
    held = nullptr;
}

void BotPlayer::BeforeStep(Engine::World& world) {
    const double now = world.GetTime().RealtimeSinceStartup();
    Engine::Node* root = world.SceneRoot(Kesto::Orvane::PLAY_SCENE);
    const auto* found = root ? root->GetComponentInChildren<Kesto::Orvane::PlayScreen>() : nullptr;
    if (found != screen) {
        // A new play screen (or none): start over; a key still down is let go.
        Release(world, now);
        screen = found;
        screenSeen = now;
        lastStartPress = -1.0;
    }
    if (!screen || !screen->gameplay || !screen->field) return;
    const Kesto::Orvane::OrvaneGamePlay& run = *screen->gameplay;
    const Kesto::Orvane::InGameUIController& field = *screen->field;
    const float bottom = field.GetBottomPosition().y;

    if (down != Engine::Key::Unknown) {
        // A short tile's key goes up on the next frame; a long tile's once its top came down.
        const bool keep = held && held->isLongNote && !held->GetFinish() && run.CurrentGameStage() == GameState::Playing &&
                          held->Top() > bottom + RELEASE_TOP_ABOVE_BOTTOM;
        if (!keep) Release(world, now);
        return;
    }

    auto press = [&](int column, const Kesto::Orvane::NoteSimple* note) {
        down = Engine::ColumnKey(std::clamp(column, 0, 3));
        held = note;
        world.GetInput().QueueKey(down, true, now);
        ++presses;
    };
    switch (run.CurrentGameStage()) {
    case GameState::Initialized:
        if (now - screenSeen >= START_DELAY_SECONDS &&
            (lastStartPress < 0.0 || now - lastStartPress >= START_RETRY_SECONDS)) {
            lastStartPress = now;
            press(field.startColumn, nullptr);
        }
        break;
    case GameState::Playing:
        if (const Kesto::Orvane::NoteSimple* next = field.GetLastNoteCanTouch();
            next && next->Bottom() <= bottom + PRESS_ABOVE_BOTTOM)
            press(next->indexColumn, next);
        break;
    default:
        break;
    }
}

} // namespace Orvane
