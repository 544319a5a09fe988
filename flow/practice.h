#pragma once
// Practice runs: a song played at a chosen share of its own speed, with or without the rises of speed
// along the run. A practice run spends no life and keeps nothing: no best score, stars or crowns, no
// result, no achievement counter, no diamonds from bonus tiles, no continue offer. The play screen and
// the result screen that follows it show a "Practice" label with the speed.
//
// The song chooser calls StartPracticeRun; the play screen takes the armed options when it is shown
// (PracticeMode::TakeArmed), so a start from anywhere else is a normal run.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/service.h"

namespace Kesto::Orvane {

struct PracticeOptions {
    static constexpr int MIN_SPEED_PERCENT = 50;
    static constexpr int MAX_SPEED_PERCENT = 100;
    int speedPercent = 100;  // of the song's own speed; clamped into 50..100
    bool speedRamp = true;   // false: the run keeps its start speed
};

// `options` with speedPercent clamped into [MIN_SPEED_PERCENT, MAX_SPEED_PERCENT].
PracticeOptions ClampPractice(PracticeOptions options);

// The label of a practice run: the localised "practice_label" with the speed in percent in place of {0}.
std::string PracticeLabelText(const PracticeOptions& options);

// Starts a practice run of the catalogue song `storeId`: makes it the current level and opens the play
// screen, as choosing a song does, but needs no life. Answers false and starts nothing when the song is
// not in the catalogue or is still locked (by stars, not bought), or while the play screen is shown.
bool StartPracticeRun(const std::string& storeId, PracticeOptions options);

// What the game knows of practice: the options armed for the next play screen, and those of the run
// being played or just ended (none: a normal run). Main thread only.
class PracticeMode final : public Engine::Service<PracticeMode> {
public:
    // The next showing of the play screen plays a practice run with `options` (clamped).
    void Arm(PracticeOptions options);
    // Called by the play screen when shown: the armed options, now the current run's; the arming ends.
    std::optional<PracticeOptions> TakeArmed();
    // The practice options of the run being played or just ended.
    const std::optional<PracticeOptions>& Current() const { return current; }
    bool IsPracticing() const { return current.has_value(); }

    // True while the current run is a practice run, false when there is no PracticeMode at all.
    static bool Practicing();

private:
    std::optional<PracticeOptions> armed;
    std::optional<PracticeOptions> current;
};

}  // namespace Kesto::Orvane
