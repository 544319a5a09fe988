#pragma once
// The practice chooser: a panel over the song list or the home screen, opened by a row's "Practice"
// button, that sets the start speed (50 % to 100 % of the song's own speed, in steps of ten) and
// whether the speed rises along the run, and starts the practice run (flow/practice.h). A practice run
// needs no life; it is still one song start of the screen's visit.

#include <functional>
#include <array>
#include <memory>
#include <vector>

#include "engine/node.h"
#include "engine/signal.h"
#include "flow/practice.h"
#include "song/song_data_model.h"

namespace Ui {
class Button;
class Label;
}  // namespace Ui

namespace Kesto::Orvane {

class PracticeChooser final : public Engine::Component {
public:
    static constexpr int SPEED_STEP = 10;

    // Builds the panel (hidden) under `parent`.
    static PracticeChooser& Build(Engine::Node& parent);

    void Open(std::shared_ptr<SongDataModel> song);
    void Close();
    bool IsOpen() const;
    void StepSpeed(int steps);
    void ToggleRamp();
    // Starts the practice run when the screen still allows a song start; the panel closes either way.
    void StartPractice();

    const PracticeOptions& Options() const { return options; }
    const std::shared_ptr<SongDataModel>& Song() const { return song; }

    // Asked before starting: true takes the screen's one song start of the visit.
    std::function<bool()> takeStart;

    Engine::Node* panel = nullptr;
    Ui::Label* lbSong = nullptr;
    Ui::Label* lbSpeed = nullptr;
    Ui::Button* btnSlower = nullptr;
    Ui::Button* btnFaster = nullptr;
    Ui::Button* btnRamp = nullptr;
    std::array<Engine::Node*, 2> rampLook{};  // [0] off, [1] on
    Ui::Button* btnStart = nullptr;
    Ui::Button* btnCancel = nullptr;

private:
    void Show();
    std::shared_ptr<SongDataModel> song;
    PracticeOptions options;
    std::vector<Engine::Subscription> subscriptions;
};

}  // namespace Kesto::Orvane
