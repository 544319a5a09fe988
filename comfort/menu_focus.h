#pragma once
// Menus by keyboard and controller: the arrow keys (a controller's d-pad and left stick) move a focus
// highlight between the buttons of the topmost popup, or of the screens when no popup is open; Enter (a
// controller's A) presses the focused button the way a finger does, so it clicks as a tap would. Back
// and Escape stay the screen manager's back key (a controller's B and Start). The highlight comes with
// the first arrow key and goes at the next touch. While a run is being played the arrows belong to the
// columns (a controller's d-pad left and down play), so the menus leave them alone.
//
// One per world, under the persistent root; the game brings it up once at start-up (Instance()).

#include <vector>

#include "engine/service.h"
#include "engine/types.h"

namespace Ui {
class Button;
}

namespace Kesto::Orvane {

class MenuFocus final : public Engine::Service<MenuFocus> {
public:
    // The finger id of the presses it makes.
    static constexpr int FINGER_ID = 900;

    void Update(float deltaTime) override;

    // The focused button, or null (none yet, or it went away).
    Ui::Button* Focused() const;
    // Moves to the nearest button in `direction` (screen pixels, y down) from the focused one; with none
    // focused, focuses the top-left button. False when there is nothing to go to.
    bool Move(Engine::Vec2 direction);
    // Presses the focused button: a finger down on its middle now and up at the next frame.
    bool Press();
    // The buttons focus can go to now.
    std::vector<Ui::Button*> Candidates() const;
    // While held, the arrows and Enter are left to the screen that asked (a key being bound, taps being
    // counted) and the highlight is hidden.
    void SetHeld(bool value);
    bool IsHeld() const { return held; }

private:
    void Show(Ui::Button* button);
    void Hide();
    bool RunInPlay() const;

    Engine::NodeId focused;
    Engine::NodeId highlight;
    bool releasePending = false;
    bool held = false;
    Engine::Vec2 pressedAt;
};

}  // namespace Kesto::Orvane
