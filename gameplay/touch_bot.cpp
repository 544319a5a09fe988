#include "gameplay/touch_bot.h"

#include <algorithm>

#include "engine/input.h"
#include "engine/world.h"
#include "gameplay/in_game_ui_controller.h"
#include "gameplay/note_effects.h"
#include "gameplay/note_simple.h"
#include "gameplay/orvane_game_play.h"

namespace Kesto::Orvane {

namespace {

// Keeps a touch this far inside the tile it is meant for (field units).
constexpr float INSET = 40.0f;

}  // namespace

float TouchBot::LineY() const {
    const Engine::Vec2 screen{540.0f, 1920.0f - PerfectSystem::yLine};
    return field->LineRoot().WorldToLocal(field->ScreenToScene(screen)).y;
}

std::optional<int> TouchBot::FreeFinger() const {
    for (int i = 0; i < FINGERS; ++i)
        if (!fingers[static_cast<std::size_t>(i)].down) return i;
    return std::nullopt;
}

void TouchBot::Touch(NoteSimple& note, bool hold) {
    const std::optional<int> free = FreeFinger();
    if (!free) return;
    Finger& finger = fingers[static_cast<std::size_t>(*free)];
    const float y = std::clamp(LineY(), note.Bottom() + INSET, std::max(note.Bottom() + INSET, note.Top() - INSET));
    const float x = note.Left() + InGameUIController::tileWidth * 0.5f;
    finger.down = true;
    finger.queuedThisFrame = true;
    finger.note = &note;
    finger.tileIndex = note.tileIndex;
    finger.holding = hold;
    finger.position = field->FieldToScreen({x, y});
    GetWorld().GetInput().QueueTouch(FIRST_FINGER + *free, Engine::TouchPhase::Began, finger.position,
                                     GetWorld().GetTime().RealtimeSinceStartup());
}

bool TouchBot::Pending(const NoteSimple& note) const {
    for (const Finger& finger : fingers)
        if (finger.down && finger.queuedThisFrame && finger.note == &note && finger.tileIndex == note.tileIndex)
            return true;
    return false;
}

void TouchBot::ReleaseDone() {
    Engine::Input& input = GetWorld().GetInput();
    const bool playing = gameplay->CurrentGameStage() == GameState::Playing;
    for (std::size_t i = 0; i < fingers.size(); ++i) {
        Finger& finger = fingers[i];
        finger.queuedThisFrame = false;
        if (!finger.down) continue;
        bool release = !finger.holding || !playing;
        if (!release) {
            const auto* multi = dynamic_cast<const NoteMulti*>(finger.note);
            release = !multi || multi->tileIndex != finger.tileIndex || multi->IsMoveCompleted() ||
                      !multi->GetNode().IsActiveInHierarchy();
        }
        if (!release) continue;
        input.QueueTouch(FIRST_FINGER + static_cast<int>(i), Engine::TouchPhase::Ended, finger.position,
                         GetWorld().GetTime().RealtimeSinceStartup());
        finger = Finger{};
    }
}

void TouchBot::Update(float) {
    if (!gameplay || !field) return;
    ReleaseDone();
    const GameState state = gameplay->CurrentGameStage();

    if (state == GameState::Initialized) {
        NoteStartBase* start = field->StartTile();
        if (!startTouched && start && start->GetNode().IsActiveInHierarchy() && start->IsClickable()) {
            Touch(*start, false);
            startTouched = true;
        }
        return;
    }
    if (state != GameState::Playing || missed) return;
    startTouched = false;

    const float line = LineY();
    // Tiles in their order of play: each one at the line is touched; the first one above it ends the look.
    for (NoteSimple* note : field->ActiveNotes()) {
        if (!note->IsClickable() || note->GetFinish() || Pending(*note)) continue;
        if (note->Bottom() > line) break;
        if (missAfter > 0 && touched + 1 == missAfter) {
            missed = true;
            return;
        }
        touched += 1;
        Touch(*note, note->isLongNote);
    }
    for (NoteBonus* bonus : field->BonusTiles())
        if (bonus->IsClickable() && !Pending(*bonus) && bonus->Bottom() <= line) Touch(*bonus, false);
}

}  // namespace Kesto::Orvane
